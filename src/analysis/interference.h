// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <vector>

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
// Ac-228's 911.2 and 969.0 keV lines (channels 896.7 and 953.6) with about
// half a NaI FWHM (35 keV) on each side: 880-1001 keV. Tl-208's 2614.5 keV
// line lies beyond the 2080 keV range; 583.2 keV sits inside Cs-All.
inline constexpr ChannelWindow kThSeriesWindow = {866, 985}; // 880-1001 keV
static_assert(kThSeriesWindow[0] > kCs134Window[1] && kThSeriesWindow[1] < kK40Window[0],
              "the Th-series window must lie between the Cs-134 and K-40 windows");
static_assert(kThSeriesWindow[1] < 2048 && kUSeriesWindow[1] < 2048, "the windows must lie inside the spectrum");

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

// Cs-137 = Cs-All - Cs-134, both corrected, by the model of differenceLimits,
// the two taken as independent. The analysis uses correctedCaesium below,
// which adds the covariance of the shared stripping.
std::optional<CharacteristicLimits> correctedDifferenceLimits(const WindowMeasurement& total,
                                                              std::span<const InterferenceTerm> totalTerms,
                                                              const WindowMeasurement& part,
                                                              std::span<const InterferenceTerm> partTerms,
                                                              const LimitSettings& k);

// Stripping with the full matrix of ratios (the stripping-ratio method of
// window gamma spectrometry). Each interferer i's reference gives its
// spill-over S[i][j] = r_n,j / r_n,i into every interferer window j (S[i][i]
// = 1) and k_i,c into each caesium window c. The sample's net rates r_j in
// the interferer windows are r_j = sum_i a_i S[i][j]; the own-window rates a
// solve that 1x1, 2x2 or 3x3 system and the caesium windows lose
//   s_c = sum_i a_i k_i,c = g_c . r,  with S g_c = k_c.
// First-order uncertainty, the sample's window rates, the ratios and the
// caesium windows being independent of each other except that the ratios of
// one reference share its denominator r_n,i (relative uncertainty rho_i):
//   ds_c/dr_j = g_c,j, ds_c/dk_i,c = a_i, ds_c/dS[i][j] = -g_c,j a_i,
//   cov(R_e, R_f) = R_e R_f rho_i^2 for two ratios e != f of reference i.
// The two caesium windows share the r_j and the ratios, so their shifts are
// correlated; `covariance` carries that into Cs-137 = Cs-All - Cs-134.
struct ReferenceRatios {
    std::vector<SpillRatio> into;      // S[i][j] for every interferer j, in the set's order ({1, 0} at j = i)
    std::array<SpillRatio, 2> caesium; // k_i into Cs-All, Cs-134
    double ownRateUrel = 0;            // rho_i: u(r_n,i)/r_n,i on the reference; 0 when unknown
};

struct Stripping {
    std::vector<double> rates;     // a_i, count/s
    std::array<double, 2> shift{}; // s_c for Cs-All, Cs-134, count/s
    std::array<double, 2> variance{};
    double covariance = 0; // cov(s_Cs-All, s_Cs-134), (count/s)^2
};

// Nothing when the numbers of references and windows differ, a figure is not
// finite, or the ratios make the system singular (two references of one material).
std::optional<Stripping> solveStripping(std::span<const ReferenceRatios> references,
                                        std::span<const WindowCounts> sampleWindows, double grossTime,
                                        double backgroundTime);

// The corrected caesium rows: Cs-All and Cs-134 by windowEstimate with the
// stripping's shift and variance, Cs-137 their difference with the
// covariance term:
//   u^2(Cs-137) = u^2(Cs-All) + u^2(Cs-134) - 2 w_All w_134 cov(s_All, s_134)
// also in the model u~^2(y~) its limits are found from.
struct CorrectedCaesium {
    RowEstimate all;
    RowEstimate part;
    RowEstimate difference;
};
CorrectedCaesium correctedCaesium(const WindowMeasurement& all, const WindowMeasurement& part, const Stripping& s);

} // namespace detkit
