// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/spectrum_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace detkit {

namespace {

// Clamps n into 0..size, with size capped at INT_MAX so the cast to int cannot overflow.
int heldTo(int n, std::size_t size)
{
    return std::clamp(n, 0, static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max())));
}

// Saturates a 64-bit sum to the int32 range instead of wrapping.
std::int32_t heldSum(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The count at c, or at the nearest channel inside 0 .. n-1 (n > 0).
std::int32_t countNear(std::span<const std::int32_t> s, int n, int c)
{
    return s[static_cast<std::size_t>(std::clamp(c, 0, n - 1))];
}

} // namespace

// Truncates toward zero (2.9 gives 2, -2.9 gives -2), maps NaN to 0 and saturates values outside
// the int32 range.
std::int32_t truncToInt32(long double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0L)
        return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0L)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

void levelSpikes(std::span<std::int32_t> w, std::span<std::int32_t> scratch, int n)
{
    // n is held to both spans, so every index from i-3 to i+3 in the loop lies inside them.
    n = heldTo(heldTo(n, w.size()), scratch.size());
    auto W = [&](int i) -> std::int32_t& { return w[static_cast<std::size_t>(i)]; };
    auto S = [&](int i) -> std::int32_t& { return scratch[static_cast<std::size_t>(i)]; };
    // In increasing order: later channels see the levelled ones.
    for (int i = 10; i <= n - 6; ++i) {
        float a = static_cast<float>(W(i - 1));
        a += static_cast<float>(W(i - 2));
        a += static_cast<float>(W(i - 3));
        float b = static_cast<float>(W(i + 1));
        b += static_cast<float>(W(i + 2));
        b += static_cast<float>(W(i + 3));
        // A weighted mean: the channel counts twice and its six neighbours once, divided by 8.
        const float t = 2.0f * static_cast<float>(W(i)) + a + b;
        // Adding 0.5 before truncation rounds half up: a 100 count with neighbours of 10 gives t =
        // 260 and s = 33.
        const float s = t * 0.125f + 0.5f;
        S(i) = truncToInt32(s);
        // Means of 1 or less, and NaN, are never levelled.
        if (!(s > 1.0f))
            continue;
        // The tolerance is the floor of sqrt(mean): s = 33 gives d = 5. A count within d of the
        // mean is kept, while |100 - 33| = 67 exceeds 5 and is levelled.
        const auto d = static_cast<std::int64_t>(std::sqrt(static_cast<double>(s)));
        if (std::llabs(std::int64_t{W(i)} - S(i)) <= d)
            continue;
        const std::int64_t dl = std::int64_t{W(i)} - W(i - 1);
        const std::int64_t dr = std::int64_t{W(i)} - W(i + 1);
        // The neighbour that differs more from channel i is chosen; on a tie the right one is
        // taken.
        const int nb = std::llabs(dr) < std::llabs(dl) ? i - 1 : i + 1;
        const std::int64_t dn = std::int64_t{W(i)} - W(nb);
        // h is half the difference, rounded half up. With W(i) = 100 and W(nb) = 10, dn = 90 and h
        // = 45, so both channels become 55.
        const auto h = static_cast<std::int64_t>(static_cast<float>(std::llabs(dn)) * 0.5f + 0.5f);
        W(i) = heldSum(dn > 0 ? std::int64_t{W(i)} - h : std::int64_t{W(i)} + h);
        // When nb is i-1, that channel has already been passed and is not examined again.
        W(nb) = W(i);
    }
}

void smoothSpectrum(std::span<std::int32_t> w, std::span<std::int32_t> scratch, int n)
{
    // n is held to both spans before indexing.
    n = heldTo(heldTo(n, w.size()), scratch.size());
    auto W = [&](int i) -> std::int32_t& { return w[static_cast<std::size_t>(i)]; };
    auto S = [&](int i) -> std::int32_t& { return scratch[static_cast<std::size_t>(i)]; };

    // 1. Spikes.
    levelSpikes(w, scratch, n);
    // 2. The (1, 2, 1) / 4 mean of the levelled spectrum, rounded half up.
    for (int i = 10; i <= n - 6; ++i) {
        // The mean reads the levelled spectrum, and each result goes to scratch so later means
        // still read unsmoothed neighbours: counts of 10, 20 and 30 give (40 + 10 + 30) / 4 = 20.
        const std::int64_t sum = 2 * std::int64_t{W(i)} + W(i - 1) + W(i + 1);
        // Channels below 10 are never smoothed either.
        S(i) = truncToInt32(static_cast<float>(sum) * 0.25f + 0.5f);
    }
    // 3. Back into the spectrum; the five highest channels have no smoothed
    //    value and keep their counts.
    for (int i = 10; i <= n - 6; ++i)
        W(i) = S(i);
}

void compressSpectrum(std::span<std::int32_t> w, int n)
{
    // n is held to the span size before indexing.
    n = heldTo(n, w.size());
    const int h = n / 2;
    // Writing in place works because w[j] is written only after w[2j] and w[2j+1] are read, and
    // later reads use indices above j.
    for (int j = 0; j < h; ++j)
        w[static_cast<std::size_t>(j)] =
            heldSum(std::int64_t{w[static_cast<std::size_t>(2 * j)]} + w[static_cast<std::size_t>(2 * j + 1)]);
    // The upper half is zeroed. With an odd n, the last channel belongs to no pair and is zeroed
    // too, so n = 5 keeps only w0+w1 and w2+w3.
    for (int j = h; j < n; ++j)
        w[static_cast<std::size_t>(j)] = 0;
}

std::optional<float> backgroundScale(std::int32_t sampleRealTime, std::int32_t backgroundRealTime)
{
    // A background time of zero or less gives no scale, which avoids division by zero; a sample
    // time of 0 gives a scale of 0.
    if (backgroundRealTime <= 0 || sampleRealTime < 0)
        return std::nullopt;
    // The scale is the sample time over the background time: 3600 s against 36000 s gives 0.1.
    return static_cast<float>(static_cast<long double>(sampleRealTime) / static_cast<long double>(backgroundRealTime));
}

void subtractBackground(std::span<const std::int32_t> sample, std::span<std::int32_t> background,
                        std::span<std::int32_t> net, float r, int n)
{
    // n is held to all three spans.
    n = heldTo(heldTo(heldTo(n, sample.size()), background.size()), net.size());
    for (std::size_t c = 0; c < static_cast<std::size_t>(n); ++c) {
        // int32 x float is exact in extended precision; a double could round it up to the next integer.
        const std::int32_t s = truncToInt32(static_cast<long double>(background[c]) * static_cast<long double>(r));
        // net becomes sample minus scaled background, saturated, and background is overwritten
        // with its scaled value, so a second call would scale it again.
        net[c] = heldSum(std::int64_t{sample[c]} - s);
        background[c] = s;
    }
}

WindowSum windowSum(std::span<const std::int32_t> sample, std::span<const std::int32_t> net, int n, int lo, int hi,
                    bool subtractBaseline)
{
    n = heldTo(heldTo(n, sample.size()), net.size());
    // Sums are accumulated in float and truncated only at the end.
    float gross = 0;
    float netSum = 0;
    // Channels lo..hi are inclusive and clipped to 0..n-1; lo > hi sums nothing.
    for (int c = std::max(lo, 0); c <= std::min(hi, n - 1); ++c) {
        gross += static_cast<float>(sample[static_cast<std::size_t>(c)]);
        netSum += static_cast<float>(net[static_cast<std::size_t>(c)]);
    }
    // The baseline is subtracted from the net sum only; the gross sum is never changed.
    if (subtractBaseline)
        netSum = netSum - trapezoidBaseline(net, n, lo, hi);
    return {truncToInt32(gross), truncToInt32(netSum)};
}

float trapezoidBaseline(std::span<const std::int32_t> spectrum, int n, int lo, int hi)
{
    n = heldTo(n, spectrum.size());
    // This return also stops countNear from clamping to 0..-1.
    if (n == 0)
        return 0;
    // Each side averages three channels next to the window, using the nearest channel in range
    // where the window touches either end of the spectrum.
    float left = static_cast<float>(countNear(spectrum, n, lo - 1));
    left += static_cast<float>(countNear(spectrum, n, lo - 2));
    left += static_cast<float>(countNear(spectrum, n, lo - 3));
    float right = static_cast<float>(countNear(spectrum, n, hi + 1));
    right += static_cast<float>(countNear(spectrum, n, hi + 2));
    right += static_cast<float>(countNear(spectrum, n, hi + 3));
    const auto L = static_cast<float>(static_cast<long double>(left) * (1.0L / 3.0L));
    const auto R = static_cast<float>(static_cast<long double>(right) * (1.0L / 3.0L));
    // The trapezoid uses width hi − lo: L = 10, R = 20, lo = 100 and hi = 110 give 15 × 10 = 150.
    return static_cast<float>(static_cast<double>(L + R) * (static_cast<double>(hi) - lo) * 0.5);
}

} // namespace detkit
