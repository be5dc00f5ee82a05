// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "analysis/activity_evaluation.h"
#include "analysis/spectrum_arithmetic.h"

namespace detkit {
namespace {

using Counts = std::vector<std::int32_t>;

Counts flat(std::int32_t value, std::size_t n = 4096)
{
    return Counts(n, value);
}

TEST(Smoothing, LevelsALoneSpikeWithItsRightNeighbour)
{
    Counts w = flat(1000);
    Counts scratch(4096, 0);
    w[100] = 1100;
    levelSpikes(w, scratch, 2048);
    // Mean 1025, sqrt(1025.5) -> 32 < 75: levelled with the right neighbour (equal differences).
    EXPECT_EQ(scratch[100], 1025);
    EXPECT_EQ(w[100], 1050);
    EXPECT_EQ(w[101], 1050);
    // The next channel deviates by 31 from its mean of 1019: not more than 31, so left alone.
    EXPECT_EQ(scratch[101], 1019);
    for (int c : {97, 98, 99, 102, 103})
        EXPECT_EQ(w[static_cast<std::size_t>(c)], 1000) << c;

    // The smoothing pass then spreads the pair: (1,2,1)/4 plus 0.5, truncated.
    Counts s = flat(1000);
    s[100] = 1100;
    smoothSpectrum(s, scratch, 2048);
    EXPECT_EQ((std::array{s[98], s[99], s[100], s[101], s[102], s[103]}),
              (std::array<std::int32_t, 6>{1000, 1013, 1038, 1038, 1013, 1000}));
}

TEST(Smoothing, FlatAndEmptySpectraStayAsTheyAre)
{
    for (const std::int32_t v : {0, 1, 7, 1000, 1 << 24}) {
        Counts w = flat(v);
        Counts scratch(4096, 0);
        smoothSpectrum(w, scratch, 2048);
        EXPECT_EQ(w, flat(v)) << v;
    }
}

TEST(Smoothing, ASmallPeakIsNeverLevelled)
{
    // t = 4, s = 1.0: not above 1, so no spike test; only the smoothing.
    Counts w = flat(0);
    Counts scratch(4096, 0);
    w[50] = 2;
    levelSpikes(w, scratch, 2048);
    EXPECT_EQ(w[50], 2);
    EXPECT_EQ(w[51], 0);
    smoothSpectrum(w, scratch, 2048);
    EXPECT_EQ((std::array{w[49], w[50], w[51]}), (std::array<std::int32_t, 3>{1, 1, 1}));
}

TEST(Smoothing, ChannelsOutsideTenToNMinusSixKeepTheirCounts)
{
    Counts w(4096);
    std::iota(w.begin(), w.end(), 0);
    for (std::size_t c = 0; c < w.size(); c += 7)
        w[c] *= 3; // not flat, so the smoothing moves something
    const Counts before = w;
    Counts scratch(4096, 12345); // stale values from an earlier smoothing must not leak in
    smoothSpectrum(w, scratch, 1024);
    for (std::size_t c = 0; c < 9; ++c)
        EXPECT_EQ(w[c], before[c]) << c;
    for (std::size_t c = 1024 - 4; c < 4096; ++c)
        ASSERT_EQ(w[c], before[c]) << c;
    EXPECT_NE(w[500], before[500]);
}

TEST(Smoothing, TooFewChannelsAndOversizedCountsAreSafe)
{
    Counts w = {1, 2, 3};
    Counts scratch(3, 0);
    smoothSpectrum(w, scratch, 4096); // n held to the span: nothing to smooth
    EXPECT_EQ(w, (Counts{1, 2, 3}));

    Counts big = flat(std::numeric_limits<std::int32_t>::max());
    big[200] = std::numeric_limits<std::int32_t>::min();
    Counts s2(4096, 0);
    smoothSpectrum(big, s2, 4096); // no overflow (checked by the sanitizer build)
    EXPECT_GT(big[300], 0);
}

TEST(Compression, SumsPairsIntoTheLowerHalf)
{
    Counts w(4096, 77);
    for (std::size_t c = 0; c < 2048; ++c)
        w[c] = static_cast<std::int32_t>(c + 1);
    compressSpectrum(w, 2048);
    for (std::size_t j = 0; j < 1024; ++j)
        ASSERT_EQ(w[j], static_cast<std::int32_t>(4 * j + 3)) << j; // 3, 7, 11, ...
    for (std::size_t j = 1024; j < 2048; ++j)
        ASSERT_EQ(w[j], 0) << j;
    EXPECT_EQ(w[2048], 77); // beyond the channels in use

    Counts odd = {1, 2, 3, 4, 5};
    compressSpectrum(odd, 5);
    EXPECT_EQ(odd, (Counts{3, 7, 0, 0, 0}));

    Counts huge = {std::numeric_limits<std::int32_t>::max(), 1, -5, -6};
    compressSpectrum(huge, 4);
    EXPECT_EQ(huge, (Counts{std::numeric_limits<std::int32_t>::max(), -11, 0, 0}));
}

TEST(BackgroundSubtraction, ScalesByTheRatioOfRealTimes)
{
    struct Case {
        std::int32_t sampleTime, backgroundTime;
        std::optional<float> ratio;
    };
    const Case cases[] = {
        {36000, 18000, 2.0f}, {18000, 18000, 1.0f},     {10, 30, static_cast<float>(1.0L / 3.0L)},
        {0, 18000, 0.0f},     {36000, 0, std::nullopt}, {36000, -1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backgroundScale(c.sampleTime, c.backgroundTime), c.ratio) << c.sampleTime << "/" << c.backgroundTime;

    Counts sample = {100, 50, 10, 0};
    Counts background = {20, 30, 7, 3};
    Counts net(4, 99);
    subtractBackground(sample, background, net, *backgroundScale(36000, 18000), 4);
    EXPECT_EQ(background, (Counts{40, 60, 14, 6}));
    EXPECT_EQ(net, (Counts{60, -10, -4, -6}));

    // A third of 7 counts truncates toward zero: 2; and -7 to -2.
    Counts b2 = {7, -7};
    Counts n2(2);
    subtractBackground(Counts{0, 0}, b2, n2, *backgroundScale(10, 30), 2);
    EXPECT_EQ(b2, (Counts{2, -2}));
    EXPECT_EQ(n2, (Counts{-2, 2}));

    // 2130706433 x (1 - 2^-24) lies 2^-24 below 2130706306; a double would round it up.
    Counts b3 = {2130706433};
    Counts n3(1);
    subtractBackground(Counts{0}, b3, n3, 1.0f - 0x1p-24f, 1);
    EXPECT_EQ(b3[0], 2130706305);
}

TEST(WindowSums, CompressedWindowsCoverTheirUncompressedChannels)
{
    // Compressed channel j holds uncompressed 2j and 2j + 1.
    struct Case {
        int window;
        int lowInside, highInside; // uncompressed
    };
    const Case cases[] = {{0, 1372, 1513}, {1, 544, 709}, {2, 744, 841}};
    for (const Case& c : cases) {
        const AnalysisWindow& w = AnalysisWindows[static_cast<std::size_t>(c.window)];
        for (int ch : {c.lowInside - 1, c.lowInside, c.highInside, c.highInside + 1}) {
            Counts s(4096, 0);
            s[static_cast<std::size_t>(ch)] = 5;
            compressSpectrum(s, 2048);
            const bool inside = ch >= c.lowInside && ch <= c.highInside;
            const WindowSum sum = windowSum(s, s, 1024, w.lowCh, w.highCh);
            EXPECT_EQ(sum.gross, inside ? 5 : 0) << "window " << c.window << " channel " << ch;
            EXPECT_EQ(sum.net, sum.gross);
        }
    }
}

TEST(WindowSums, ClipToTheSpectrumAndTakeTheBaselineOff)
{
    Counts s(4096, 0);
    for (std::size_t c = 97; c <= 113; ++c)
        s[c] = 10;
    const WindowSum plain = windowSum(s, s, 1024, 100, 110);
    EXPECT_EQ(plain.gross, 110);
    EXPECT_EQ(plain.net, 110);
    // L = R = 10 over 10 channel steps: a baseline of 100 leaves 10.
    EXPECT_FLOAT_EQ(trapezoidBaseline(s, 1024, 100, 110), 100.0f);
    EXPECT_EQ(windowSum(s, s, 1024, 100, 110, true).net, 10);
    EXPECT_EQ(windowSum(s, s, 1024, 100, 110, true).gross, 110);

    // Windows reaching past either end read only the channels in use.
    Counts ones(4096, 1);
    EXPECT_EQ(windowSum(ones, ones, 1024, -50, 5).gross, 6);
    EXPECT_EQ(windowSum(ones, ones, 1024, 1020, 5000).gross, 4);
    EXPECT_EQ(windowSum(ones, ones, 1024, 10, 9).gross, 0);
    EXPECT_FLOAT_EQ(trapezoidBaseline(ones, 1024, 0, 1023), 1023.0f);
    EXPECT_FLOAT_EQ(trapezoidBaseline(ones, 0, 0, 1023), 0.0f);
}

TEST(Truncation, TowardZeroAndHeldToTheRange)
{
    EXPECT_EQ(truncToInt32(1.99), 1);
    EXPECT_EQ(truncToInt32(-1.99), -1);
    EXPECT_EQ(truncToInt32(std::nan("")), 0);
    EXPECT_EQ(truncToInt32(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(truncToInt32(-1e12), std::numeric_limits<std::int32_t>::min());
}

} // namespace
} // namespace detkit
