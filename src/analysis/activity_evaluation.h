// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// From the three window sums of the activity calculation to the four result
// rows in Bq/kg: "Cs-All", "Cs-134", "Cs-137" (by difference) and "K-40"
// (less Cs-134, never below 0), each with the Poisson error of the sample's
// gross counts. Single precision where a value is stored, as the results have
// always been computed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/spectrum_arithmetic.h"

namespace detkit {

// Kilograms of sample in the standard beaker.
inline constexpr float SampleMass = 0.748f;

// The analysis windows, in channels of the spectrum compressed to 1024
// channels, limits inclusive: 0 potassium, 1 caesium ("Cs-All"), 2 Cs-134.
struct AnalysisWindow {
    std::int32_t lowCh;
    std::int32_t highCh;
    std::int32_t color; // 0x00BBGGRR
};
inline constexpr std::array<AnalysisWindow, 3> AnalysisWindows = {{
    {686, 756, 0x008000}, // clGreen
    {272, 354, 0x808000}, // clTeal
    {372, 420, 0xFF00FF}, // clFuchsia
}};

// Bq per (count per second) before the division by the sample mass, per
// window (0 K-40, 1 Cs-All, 2 Cs-134); set 1 goes with baseline-corrected sums.
inline constexpr std::array<std::array<double, 3>, 2> ActivityCoefficients = {{
    {1900.0, 106.73, 160.12},
    {2000.0, 134.92, 205.64},
}};

// K = single(coefficient / mass), divided in extended precision; the mass is
// the operator's figure, SampleMass when none was typed.
float effectiveFactor(int coefficientSet, int window, float mass = SampleMass);

struct ActivityRow {
    const char* name;
    float activity = 0;    // Bq/kg
    float uncertainty = 0; // Bq/kg
};

// Rows in display order: Cs-All, Cs-134, Cs-137, K-40.
using ActivityResults = std::array<ActivityRow, 4>;

struct ActivityEvaluation {
    std::optional<ActivityResults> results;
    std::string reason; // a message for Edit1 when there are no results
};

// `sums` indexed by window; `realTime` of the sample in 0.1 s; coefficient set
// 1 selects set 1, anything else set 0. With t = realTime x 0.1 s:
// activity = single(single(net / t) x K), uncertainty = single(single(sqrt(gross) / t) x K).
// No results for a real time of 0 or less, a negative gross count or any
// figure that is not finite: the reason says which.
// A mass that is not above 0 gives no results.
ActivityEvaluation evaluateActivities(const std::array<WindowSum, 3>& sums, std::int32_t realTime,
                                      std::int32_t coefficientSet, float mass = SampleMass);

// The same with a container's own coefficients (Bq per count/s, windows 0
// K-40, 1 Cs-All, 2 Cs-134) in place of a factory set, with the same
// arithmetic: the factory set given here gives the very same figures.
ActivityEvaluation evaluateActivities(const std::array<WindowSum, 3>& sums, std::int32_t realTime,
                                      const std::array<double, 3>& coefficients, float mass);

// One row as the plot and --analyze show it: name, "%12.1f", "Bq/Kg", "+/-", "%12.1f", "Bq/Kg".
std::string activityRowText(const ActivityRow& row);

// Whether "Re Calic" takes the baseline off: the baseline share (gross - net) / gross
// of the caesium window's last drawn areas is above 0.35. A gross of 0 says no.
bool baselineCalledFor(std::int32_t gross, std::int32_t net);

} // namespace detkit
