#pragma once
// Interference correction of the caesium windows by stripping. With a NaI
// detector the Compton continuum of K-40 (1460.8 keV) lies under both caesium
// windows and Bi-214 (609.3 keV, radon and uranium daughters) inside the
// Cs-All window; background subtraction removes them only when sample and
// background hold the same amount. A pure reference of each interferer,
// counted in the sample's geometry against its background, gives the
// spill-over ratio k of the interferer's own window into a caesium window;
// the sample's caesium net rate then loses k times the sample's net rate in
// the interferer's window. Double precision throughout; these figures go
// beside the result block, never into it.

#include <array>
#include <optional>
#include <span>

#include "analysis/characteristic_limits.h"

namespace detkit {

// Channels (inclusive) of the uncompressed 2048-channel spectrum, about
// 1.0156 keV per channel (E = 1.015625 (c + 0.5) keV).
using ChannelWindow = std::array<int, 2>;

// The analysis windows as the result block sums them: compressed channels
// 686-756, 272-354, 372-420 are these channels of the loaded spectrum.
inline constexpr ChannelWindow kK40Window = {1372, 1513}; // 1394-1538 keV
inline constexpr ChannelWindow kCsAllWindow = {544, 709}; // 553-721 keV
inline constexpr ChannelWindow kCs134Window = {744, 841}; // 756-855 keV
// Bi-214's 1764.5 keV line is at channel 1736.9; the window is 96 channels
// (97.5 keV) wide, about 1.2 times a NaI detector's FWHM there, holds the weak
// 1729.6 keV line too, and lies clear of the K-40 window (176 channels above
// its end), into which K-40 spills nothing (no K-40 line above 1461 keV).
inline constexpr ChannelWindow kUSeriesWindow = {1690, 1785}; // 1716-1814 keV
static_assert(kUSeriesWindow[0] > kK40Window[1], "the U-series window must not overlap the K-40 window");

// A spill-over ratio and its standard uncertainty (Poisson counting of the
// reference and its background).
struct SpillRatio {
    double k = 0;
    double u = 0;
};

// Counts of one window: in the measurement (gross) and in its background.
struct WindowCounts {
    double gross = 0;
    double background = 0;
};

// k = r_n,Cs / r_n,I with r_n = n_g/t_g - n_0/t_0 over the reference (t_g)
// and its background (t_0), and, the windows being disjoint,
//   u^2(k) = (u^2(r_n,Cs) + k^2 u^2(r_n,I)) / r_n,I^2, u^2(r_n) = n_g/t_g^2 + n_0/t_0^2.
// Nothing when a time is not positive, a count negative or not finite, or the
// interferer's net rate is not above 3 u(r_n,I) (no reference to take a ratio from).
std::optional<SpillRatio> spillOverRatio(const WindowCounts& caesium, const WindowCounts& interferer,
                                         double referenceTime, double backgroundTime);

// One interferer as the sample's measurement sees it: its ratio into the
// caesium window being corrected, and the counts of the interferer's own
// window in the sample and its background (same times as the caesium window).
struct InterferenceTerm {
    SpillRatio ratio;
    WindowCounts counts;
};

// Stripping: r_n,Cs,corr = r_n,Cs - sum k_i r_n,i. The interferers' counts and
// u(k) stay fixed when the true value varies, so with s = sum k_i r_n,i and
// v = sum k_i^2 (n_g,i/t_g^2 + n_0,i/t_0^2) + r_n,i^2 u^2(k_i):
//   u^2(y)   = w^2 (n_g/t_g^2 + n_0/t_0^2 + v) + y^2 u_rel^2(w)
//   u~^2(y~) = w^2 ((y~/w + r_0 + s)/t_g + r_0/t_0 + v) + y~^2 u_rel^2(w)
// With every k = 0 this is windowEstimate(caesium) exactly.
RowEstimate correctedEstimate(const WindowMeasurement& caesium, std::span<const InterferenceTerm> terms);

// The same as limits; nothing when a window or a term is unusable.
std::optional<CharacteristicLimits> correctedWindowLimits(const WindowMeasurement& caesium,
                                                          std::span<const InterferenceTerm> terms,
                                                          const LimitSettings& k);

// Cs-137 = Cs-All - Cs-134, both corrected, by the model of differenceLimits.
// The shared interferer counts make the two positively correlated; adding
// their variances as if independent overstates u, the cautious side.
std::optional<CharacteristicLimits> correctedDifferenceLimits(const WindowMeasurement& total,
                                                              std::span<const InterferenceTerm> totalTerms,
                                                              const WindowMeasurement& part,
                                                              std::span<const InterferenceTerm> partTerms,
                                                              const LimitSettings& k);

} // namespace detkit
