// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two-point energy calibration of the "Eng.Calib" page: two channels and
// the energies of the lines found there give a slope and an offset.

#include <optional>
#include <string>
#include <string_view>

namespace detkit {

struct EnergyCalibration;
struct Form;
struct SharedState;

inline constexpr std::size_t kUnitNameMax = 7;

// The line through (lowCh, loEng) and (hiCh, hiEng), anchored on the second
// point, in single precision as stored: nothing when the channels are equal or
// the numbers give no finite slope and offset.
struct CalibrationLine {
    float slope = 0;
    float offset = 0;
};
std::optional<CalibrationLine> CalibrationLineOf(float lowCh, float hiCh, float loEng, float hiEng);

// At most kUnitNameMax bytes of a unit text, cut at a character boundary.
std::string UnitNameOf(std::string_view text);

// "L_Ch." / "H_Ch.": the cursor channel into LowCh / HiCh, or the Snap Peak
// centroid with two decimals while the cursor still stands where Snap Peak
// put it; the box is clear again afterwards.
void LengChClick(SharedState& s, Form& f);
void HengChClick(SharedState& s, Form& f);

// "Exec Calib": converts the four numbers in order (the first bad one is
// reported and nothing is stored), then installs unit, points, slope, offset.
// Equal channels are refused with a message and leave the record as it was.
void EngCalibClick(SharedState& s, Form& f);

// Typing in LowCh / HiCh: a text that is not a number is reported.
void LowChChange(SharedState& s, Form& f);
void HiChChange(SharedState& s, Form& f);

} // namespace detkit
