// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Spectra whose analysis can be worked out by hand, for the tests that pin
// the Bq/kg figures to numbers found without the program's own functions.
//
// Every spectrum is given per channel j of the compressed 1024-channel
// spectrum, C(j), and written as a 2048-channel file whose channels 2j and
// 2j + 1 both hold C(j) / 2 (every C(j) is even), so compression gives C(j)
// back. Each C(j) is a straight line plus triangular peaks T(j) = P (w - |j - J|)
// that rise by P counts a channel; a peak's area is P w^2.
//
// What the smoothing does to them: on a straight line the seven-channel mean
// of the spike pass is the channel itself (nothing is levelled) and
// (1, 2, 1) / 4 gives the line back. Only the kinks move: the top of a peak
// falls by P / 2, each foot rises by P / 4, rounded half up. For P = 8 that is
// -4 and +2, +2: the area stays. For P = 6 it is -3 and 1.5 rounded to 2 on
// each foot: the area grows by 1. The spike pass never levels a kink: its
// deviation from the seven-channel mean is at most 1.5 P = 12, below the
// square root (over 40) of any count near it.
//
// The peaks (J, w, P): Cs-134 604 keV (297, 10, 8), Cs-137 (326, 14, 8), both
// inside the Cs-All window 272-354; Cs-134 796 keV (396, 10, 6) inside the
// Cs-134 window 372-420; K-40 (719, 20, 8) inside the K-40 window 686-756.
// Areas as loaded: 800, 1568, 600, 3200; smoothed: 800, 1568, 601, 3200.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "state/spectrum_header.h"

namespace detkit::test::pinned {

inline int peak(int j, int centre, int halfWidth, int rise)
{
    const int d = std::abs(j - centre);
    return d < halfWidth ? rise * (halfWidth - d) : 0;
}

inline int caesiumPeaks(int j)
{
    return peak(j, 297, 10, 8) + peak(j, 326, 14, 8) + peak(j, 396, 10, 6);
}

inline int allPeaks(int j)
{
    return caesiumPeaks(j) + peak(j, 719, 20, 8);
}

// Background, 1800 s: C(j) = 2400 - 2 j.
inline int background(int j)
{
    return 2400 - 2 * j;
}

// Sample A, 3600 s: twice the background's continuum (so the background,
// scaled by 3600 / 1800, takes it off exactly) and the four peaks.
inline int sampleA(int j)
{
    return 4800 - 4 * j + allPeaks(j);
}

// Sample B, 3600 s: a denser matrix, 1600 - 2 j more continuum than twice the
// background's, under the same peaks.
inline int sampleB(int j)
{
    return 6400 - 6 * j + allPeaks(j);
}

// What reagent KCl adds to a sample: its Compton continuum, 50 a channel up
// to the Compton edge (channel 611), and the K-40 photopeak (719, 20, rise 80:
// 80 * 20^2 = 32000 counts).
inline int kclExtra(int j)
{
    return (j <= 611 ? 50 : 0) + peak(j, 719, 20, 80);
}

// The KCl reference, 3600 s, over twice the background's continuum.
inline int kclReference(int j)
{
    return 2 * background(j) + kclExtra(j);
}

// A potassium-rich sample, 3600 s: sample A's caesium peaks and a fifth of
// the reference's potassium (10 a channel under caesium, a K-40 peak of 6400).
inline int potassiumRichSample(int j)
{
    return 2 * background(j) + caesiumPeaks(j) + kclExtra(j) / 5;
}

// A header with the real time given and 2.5 % less live time: the analysis
// takes the real times.
inline SpectrumHeader pinnedHeader(std::int32_t realTime)
{
    SpectrumHeader h;
    h.channels = 2048;
    h.realTime = realTime;
    h.liveTime = realTime - realTime / 40;
    h.presetTime = realTime;
    return h;
}

// The 2048 counts of the file.
inline std::vector<std::int32_t> loaded(const std::function<int(int)>& compressed)
{
    std::vector<std::int32_t> c(2048);
    for (int j = 0; j < 1024; ++j)
        c[static_cast<std::size_t>(2 * j)] = c[static_cast<std::size_t>(2 * j + 1)] = compressed(j) / 2;
    return c;
}

} // namespace detkit::test::pinned
