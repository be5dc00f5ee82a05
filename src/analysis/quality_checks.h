// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks that tell the operator when the window method's figures cannot be
// trusted as they stand: the gain has drifted so the fixed windows no longer
// fit, the background is old, a potassium-rich sample is analysed with no
// interference reference, or a Cs-134 that decay since the release does not
// allow. Each gives a warning text; none changes a figure.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/characteristic_limits.h"
#include "state/spectrum_header.h"

namespace detkit {

struct QualitySettings {
    double maxCentroidDrift = 0.02; // relative, of the K-40 peak from its calibrated channel
    int maxBackgroundAgeDays = 30;  // background older than the sample by more: warn; below 0: never
    double k40Excess = 2.0;         // sample's K-40 net rate over the background's rate, with no reference set
    // The release the caesium comes from: its date and Cs-134/Cs-137 activity ratio then.
    std::string releaseDate = "2011-03-11";
    double releaseRatio = 1.0;
};

// K-40's line and where the analyser's 2048-channel scale puts it: the
// windows are fixed on E = 1.015625 (c + 0.5) keV, so this is the channel the
// K-40 window was set around.
inline constexpr double kK40LineKeV = 1460.8;
inline constexpr double kKeVPerChannel = 1.015625;
inline constexpr double kCalibratedK40Channel = kK40LineKeV / kKeVPerChannel - 0.5; // 1437.8

// YYYY-MM-DD of a header's acquisition start, empty when it holds no real date.
std::string acquisitionDateOf(const SpectrumHeader& h);
// later - earlier in days; nothing when a date is not YYYY-MM-DD of a real day.
std::optional<int> daysBetween(const std::string& earlier, const std::string& later);

// The centroid (channel) of the K-40 peak in the net rate spectrum sample/t_g
// - background/t_0, searched within 10 % of its calibrated channel: the
// highest 21-channel sum, then the centroid above a straight baseline over
// +/- 30 channels around it. Nothing when the peak's net counts are not
// clearly above their uncertainty (no potassium to see).
std::optional<double> k40PeakCentroid(std::span<const std::int32_t> sample, double sampleTime,
                                      std::span<const std::int32_t> background, double backgroundTime);

struct QualityInputs {
    std::span<const std::int32_t> sample; // 2048 channels as loaded
    double sampleTime = 0;                // s
    std::string sampleDate;
    std::span<const std::int32_t> background;
    double backgroundTime = 0;
    std::string backgroundDate;
    bool referenceSet = false; // an interference reference is applied
};

std::vector<std::string> qualityWarnings(const QualityInputs& in, const QualitySettings& settings);

inline constexpr double kCs134HalfLifeYears = 2.065;
inline constexpr double kCs137HalfLifeYears = 30.05;
inline constexpr double kDaysPerYear = 365.25;

// The Cs-134/Cs-137 activity ratio `date` (YYYY-MM-DD) a release of
// `releaseRatio` at `releaseDate` leaves: R0 exp(-ln 2 t (1/T_134 - 1/T_137)),
// t in years. Nothing when a date is not a real day or `date` is before the release.
std::optional<double> expectedCs134Ratio(const std::string& releaseDate, double releaseRatio, const std::string& date);

// "Cs-134 above what decay since DATE allows: ..." when Cs-134 is detected and
// the lower end of its interval exceeds the expected ratio times the upper end
// of Cs-137's, or Cs-137 is not detected. Nothing when the sample's date is
// unknown or before the release.
std::optional<std::string> cs134PlausibilityWarning(const CharacteristicLimits& cs134,
                                                    const CharacteristicLimits& cs137, const std::string& sampleDate,
                                                    const QualitySettings& settings);

// Whether a release date and ratio can be used: a real day, a ratio above 0.
bool validRelease(const std::string& date, double ratio);

} // namespace detkit
