// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of the "Calic" menu and the activity calculation as plain
// functions over count arrays: smoothing, compression by two, background
// subtraction, window sums and the trapezoid baseline. Counts are int32,
// sums single precision and every float-to-int conversion truncates toward
// zero, as the analyser's own software has always done it, so that figures
// agree with older results to the count.

#include <cstdint>
#include <optional>
#include <span>

namespace detkit {

// x truncated toward zero, held to the int32 range; NaN gives 0. Counts never
// come near the limits; this only keeps a damaged file from undefined behaviour.
std::int32_t truncToInt32(long double x);

// The spike pass of smoothSpectrum alone, in place over channels 10 .. n-6;
// `scratch` receives the seven-channel means.
void levelSpikes(std::span<std::int32_t> w, std::span<std::int32_t> scratch, int n);

// Spike removal, then the (1, 2, 1)/4 smoothing of channels 10 .. n-6 of `w`,
// with `scratch` (same size) as the working row. A channel whose deviation from
// the 1,1,1,2,1,1,1 mean of its seven neighbours exceeds the square root of that
// mean is levelled with its closer neighbour (the right one on a tie): both end
// on their midpoint. Channels below 10 and from n-5 up keep their counts
// (except that levelling at 10 and n-6 may move channel 9 and n-5). `n` is
// held to the size of `w`; fewer than 16 channels are left alone.
void smoothSpectrum(std::span<std::int32_t> w, std::span<std::int32_t> scratch, int n);

// Compression by two in place: channel j := 2j + 2j+1 for j < n/2, zero from
// n/2 to n-1. A sum beyond the int32 range is held at its limit.
void compressSpectrum(std::span<std::int32_t> w, int n);

// The background scale: sample real time / background real time (both in
// 0.1 s), divided in extended precision and kept as a float. Nothing when the
// background's real time is not positive or the sample's is negative.
std::optional<float> backgroundScale(std::int32_t sampleRealTime, std::int32_t backgroundRealTime);

// For channels 0 .. n-1: background[c] := trunc(background[c] x r), then
// net[c] := sample[c] - background[c]. `n` is held to the shortest span.
void subtractBackground(std::span<const std::int32_t> sample, std::span<std::int32_t> background,
                        std::span<std::int32_t> net, float r, int n);

struct WindowSum {
    std::int32_t gross = 0; // of the sample
    std::int32_t net = 0;   // of the net spectrum
};

// Single-precision sums of `sample` and `net` over lo .. hi inclusive, each
// truncated. Channels outside 0 .. n-1 add nothing; lo > hi gives 0. With
// `subtractBaseline` the net sum loses trapezoidBaseline(net, ...) first.
WindowSum windowSum(std::span<const std::int32_t> sample, std::span<const std::int32_t> net, int n, int lo, int hi,
                    bool subtractBaseline = false);

// The linear baseline under lo .. hi: (L + R) x (hi - lo) / 2, where L and R
// are the means of the three channels just below lo and just above hi
// (channels outside 0 .. n-1 read as the nearest one inside).
float trapezoidBaseline(std::span<const std::int32_t> spectrum, int n, int lo, int hi);

} // namespace detkit
