// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures of the spectra of pinned_spectra.h, worked out by hand from the
// formulas (the arithmetic is written out below), for the handler tests and
// the --analyze tests alike.

#include <array>

namespace detkit::test::pinned {

// Gross and net sum of windows 0 (K-40), 1 (Cs-All), 2 (Cs-134).
using WindowSums = std::array<std::array<int, 2>, 3>;

// A row of the result block.
struct BlockRow {
    const char* name;
    double activity, uncertainty;
};
using Block = std::array<BlockRow, 4>;

// A row of the result details.
struct LimitRow {
    const char* name;
    double activity, uncertainty, threshold, detectionLimit;
    bool detected;
    double low, high; // the interval, when detected
};
using Limits = std::array<LimitRow, 4>;

// Pair A, "  Bq. Calic". Window sums of the smoothed C(j) = 4800 - 4 j + peaks
// over lo..hi, n = hi - lo + 1 channels, sum of j = n (lo + hi) / 2:
//   Cs-All 272-354: n 83, sum j 25979: 4800*83 - 4*25979 + 800 + 1568 = 296852
//   Cs-134 372-420: n 49, sum j 19404: 4800*49 - 4*19404 + 601        = 158185
//   K-40   686-756: n 71, sum j 51191: 4800*71 - 4*51191 + 3200       = 139236
// The scaled background 2 (2400 - 2 j) (real times 3600 / 1800 s) takes the
// continuum off exactly: the net sums are the smoothed peaks, 2368, 601, 3200.
// Rows (t = 3600 s, the real time; K = coefficient / 0.748: 142.68716,
// 214.06416, 2540.1069):
//   Cs-All 2368 / 3600 = 0.657778 /s * 142.68716 = 93.8564,
//          +/- sqrt(296852) / 3600 = 544.8413 / 3600 * 142.68716 = 21.5950
//   Cs-134 601 / 3600 * 214.06416 = 35.7368, +/- 397.7248 / 3600 * 214.06416 = 23.6496
//   Cs-137 93.8564 - 35.7368 = 58.1196, +/- the Cs-All 21.5950
//   K-40   3200 / 3600 * 2540.1069 = 2257.8728 - 35.7368 = 2222.1360,
//          +/- 373.1434 / 3600 * 2540.1069 = 263.2845
// "Re Calic": the drawn net area of Cs-All is 2368 with no baseline (the net
// spectrum is 0 in channels 269-271 and 355-357), a share of 0: set 0 stays
// and so do the sums.
inline constexpr WindowSums kSumsA = {{{139236, 3200}, {296852, 2368}, {158185, 601}}};
inline constexpr Block kBlockA = {{{"Cs-All", 93.8564, 21.5950},
                                   {"Cs-134", 35.7368, 23.6496},
                                   {"Cs-137", 58.1196, 21.5950},
                                   {"K-40", 2222.1360, 263.2845}}};

// Pair B, "  Bq. Calic". Gross: C(j) = 6400 - 6 j + peaks; net: 1600 - 2 j + peaks.
//   Cs-All gross 6400*83 - 6*25979 + 2368 = 377694, net 1600*83 - 2*25979 + 2368 = 83210
//   Cs-134 gross 6400*49 - 6*19404 + 601  = 197777, net 1600*49 - 2*19404 + 601  = 40193
//   K-40   gross 6400*71 - 6*51191 + 3200 = 150454, net 1600*71 - 2*51191 + 3200 = 14418
// Rows, set 0: Cs-All 83210 / 3600 * 142.68716 = 3298.0554, +/- sqrt(377694) / 3600
// * 142.68716 = 24.3586; Cs-134 40193 / 3600 * 214.06416 = 2389.9670, +/- sqrt(197777)
// / 3600 * 214.06416 = 26.4441; Cs-137 908.0884; K-40 14418 / 3600 * 2540.1069
// - 2389.9670 = 7783.1621, +/- 273.6852.
inline constexpr WindowSums kSumsB = {{{150454, 14418}, {377694, 83210}, {197777, 40193}}};
inline constexpr Block kBlockB = {{{"Cs-All", 3298.0554, 24.3586},
                                   {"Cs-134", 2389.9670, 26.4441},
                                   {"Cs-137", 908.0884, 24.3586},
                                   {"K-40", 7783.1621, 273.6852}}};

// Pair B, "Re Calic". The drawn Cs-All area is 83210; its baseline, from the
// means of channels 269-271 and 355-357 of the net spectrum (1060 and 888),
// is (1060 + 888) * (354 - 272) / 2 = 79868, a share of 0.96 > 0.35: set 1, and
// every window loses its trapezoid (L, R: the net spectrum at lo - 2, hi + 2):
//   Cs-All 83210 - (1060 + 888) * 82 / 2 = 83210 - 79868 = 3342
//   Cs-134 40193 - ( 860 + 756) * 48 / 2 = 40193 - 38784 = 1409
//   K-40   14418 - ( 232 +  84) * 70 / 2 = 14418 - 11060 = 3358
// Rows with set 1 (K 180.37433, 274.91977, 2673.7966), gross unchanged:
//   Cs-All 3342 / 3600 * 180.37433 = 167.4475, +/- 614.5681 / 3600 * 180.37433 = 30.7923
//   Cs-134 1409 / 3600 * 274.91977 = 107.6005, +/- 444.7213 / 3600 * 274.91977 = 33.9619
//   Cs-137 167.4475 - 107.6005 = 59.8470, +/- 30.7923
//   K-40   3358 / 3600 * 2673.7966 = 2494.0581 - 107.6005 = 2386.4575,
//          +/- 387.8840 / 3600 * 2673.7966 = 288.0897
inline constexpr int kBaselineB = 79868;
inline constexpr WindowSums kRecalculatedSumsB = {{{150454, 3358}, {377694, 3342}, {197777, 1409}}};
inline constexpr Block kRecalculatedBlockB = {{{"Cs-All", 167.4475, 30.7923},
                                               {"Cs-134", 107.6005, 33.9619},
                                               {"Cs-137", 59.8470, 30.7923},
                                               {"K-40", 2386.4575, 288.0897}}};

// The result details of pair A, from the files as loaded (windows 2 lo .. 2 hi + 1
// of the 2048 channels hold the same counts as the compressed windows before
// smoothing: Cs-134 has 600 of its peak, not 601), t_g 3600 s, t_0 1800 s
// (real times), w = coefficient / 0.748 (the mass as a float, 0.74800002575),
// u_rel(w) 0.05, k 1.645, gamma 0.05. Background sums, sum of 2400 - 2 j:
// Cs-All 147242, Cs-134 78792, K-40 68018.
// Cs-All: r_n = 296852 / 3600 - 147242 / 1800 = 82.458889 - 81.801111 = 0.657778,
//   y = 142.687161 * 0.657778 = 93.856444;
//   u^2 = w^2 (296852 / 3600^2 + 147242 / 1800^2) + (0.05 y)^2
//       = 20359.62 * (0.0229052 + 0.0454451) + 22.022 = 1413.61, u = 37.597996;
//   y* = 1.645 w sqrt(r_0 / t_g + r_0 / t_0) = 1.645 * 142.687161 * sqrt(0.0681676) = 61.282966;
//   y# solves y# = y* + k u~(y#), u~^2(y) = w^2 ((y / w + r_0) / t_g + r_0 / t_0) + (0.05 y)^2;
//   squared, with y*^2 = k^2 w^2 (r_0 / t_g + r_0 / t_0), it leaves
//   y# = (2 y* + k^2 w / t_g) / (1 - k^2 0.05^2) = (122.565932 + 0.107254) / 0.993235 = 123.508731;
//   detected (y > y*); the interval with omega = Phi(y / u) = Phi(2.496315) = 0.993725:
//   y - Phi^-1(0.975 omega) u = y - 1.864615 u = 23.750654,
//   y + Phi^-1(1 - 0.025 omega) u = y + 1.962655 u = 167.648339.
// Cs-134 the same way (w 214.064164, r_0 43.773333); Cs-137 = Cs-All - Cs-134 with
// u^2 = u^2(Cs-All) + u^2(Cs-134) and u~^2(y) = u~^2_Cs-All(y + y_Cs-134) + u^2(Cs-134);
// K-40 = its window's activity - Cs-134, likewise.
inline constexpr Limits kDetailsA = {{
    {"Cs-All", 93.85644359, 37.59799586, 61.28296613, 123.5087307, true, 23.75065438, 167.6483391},
    {"Cs-134", 35.67736063, 40.94925957, 67.25491955, 135.5880068, false, 0, 0},
    {"Cs-137", 58.17908296, 55.5918263, 91.13514991, 184.1057601, false, 0, 0},
    {"K-40", 2222.195408, 468.1791555, 744.5910054, 1501.733381, true, 1304.589208, 3139.809898},
}};

// The KCl reference and the potassium-rich sample, both 3600 s over the
// 1800 s background (window sums of 2400 - 2 j: Cs-All 147242, Cs-134 78792,
// K-40 68018).
// The reference: K-40 window 2 * 68018 + 32000 = 168036 counts,
//   r_n,K = 168036 / 3600 - 68018 / 1800 = 32000 / 3600 = 8.888889 /s;
//   Cs-All 2 * 147242 + 50 * 83 = 298634, r_n = 4150 / 3600, k = 4150 / 32000 = 0.1296875;
//   Cs-134 2 *  78792 + 50 * 49 = 160034, r_n = 2450 / 3600, k = 2450 / 32000 = 0.0765625;
//   u(k) = sqrt(n_g / t_g^2 + n_0 / t_0^2 + k^2 (168036 / 3600^2 + 68018 / 1800^2)) / r_n,K:
//   Cs-All sqrt(0.0684878 + 0.0168188 * 0.0339590) / 8.888889 = 0.0295640,
//   Cs-134 sqrt(0.0366668 + 0.0058618 * 0.0339590) / 8.888889 = 0.0216006.
// The sample: K-40 window 2 * 68018 + 6400 = 142436, r_n,K = 6400 / 3600 = 1.777778;
//   Cs-All 2 * 147242 + 2368 + 10 * 83 = 297682. The correction takes
//   k r_n,K = 0.1296875 * 1.777778 = 830 / 3600 off the net rate
//   (297682 - 2 * 147242) / 3600 = 3198 / 3600, leaving the caesium peaks'
//   2368 / 3600: y = 142.687161 * 0.657778 = 93.856444, as for pair A.
//   Its u^2 and u~^2 gain w^2 (k^2 (142436 / 3600^2 + 68018 / 1800^2) + r_n,K^2 u(k)^2)
//   = w^2 (0.0005379 + 0.0027624) = w^2 * 0.0033003, and u~^2 has r_0 + k r_n,K for r_0 over t_g:
//   u = sqrt(w^2 (0.0229693 + 0.0454451 + 0.0033003) + (0.05 y)^2) = 38.498127,
//   y* = 1.645 w sqrt((81.801111 + 0.230556) / 3600 + 81.801111 / 1800 + 0.0033003) = 62.777027,
//   y# = (2 y* + k^2 w / t_g) / (1 - k^2 0.05^2) = 126.517206 (the same quadratic as before),
//   omega = Phi(93.856444 / 38.498127) = 0.992615: interval 22.658418 .. 169.433385.
// Cs-134 alike. Cs-137 = Cs-All - Cs-134, whose corrections share the sample's
//   r_n,K and the reference's r_n,K: their covariance
//   C = k_All k_134 (u^2(r_n,K sample) + r_n,K^2 u^2(r_n,K ref) / r_n,K ref^2)
//     = 0.0099292 * (0.0319836 + 1.777778^2 * 0.0339590 / 8.888889^2) = 0.00033105936
//   comes off twice: u^2 = u^2(Cs-All) + u^2(Cs-134) - 2 w_All w_134 C
//   = 38.498127^2 + 41.889597^2 - 2 * 142.687161 * 214.064164 * 0.00033105936
//   = 1482.1058 + 1754.7384 - 20.2239, u = 56.715256; u~^2(y) = u~^2_Cs-All(y + y_Cs-134)
//   + u^2(Cs-134) - 20.2239 gives y* = 1.645 u~(0) = 92.989420 and, by iteration, y# = 187.839561.
// K-40 is not corrected: its row stays the plain one,
// the K-40 window's 2540.106864 * 6400 / 3600 = 4515.745536 less the
// uncorrected Cs-134, 214.064164 * (158674 / 3600 - 78792 / 1800) = 64.813872.
// Uncorrected, Cs-All reads the potassium's 830 counts as caesium: 3198 / 3600 * w.
inline constexpr double kRatios[2][2] = {{0.1296875, 0.02956395526}, {0.0765625, 0.0216005514}};
inline constexpr Limits kCorrected = {{
    {"Cs-All", 93.85644359, 38.49812702, 62.7770273, 126.5172056, true, 22.65841796, 169.4333852},
    {"Cs-134", 35.67736063, 41.88959737, 68.80417215, 138.7076164, false, 0, 0},
    {"Cs-137", 58.17908296, 56.71525597, 92.98942042, 187.8395605, false, 0, 0},
    {"K-40", 4450.931665, 508.9487367, 744.6581098, 1502.26541, true, 3453.410471, 5448.452859},
}};
inline constexpr double kUncorrectedCsAll = 126.7537612;

} // namespace detkit::test::pinned
