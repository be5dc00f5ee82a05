// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "formats/rebin.h"
#include "formats/spectrum_record.h"

namespace detkit {
namespace {

// A peak of `area` counts at `energy` keV (Gaussian, FWHM 7 % at 662 keV) on
// a falling continuum, in `channels` channels of the calibration `c`.
std::vector<std::int32_t> peakSpectrum(std::size_t channels, const std::vector<double>& c, double energy, double area)
{
    std::vector<std::int32_t> counts(channels);
    const double sigma = 0.07 * 662.0 / 2.3548;
    for (std::size_t i = 0; i < channels; ++i) {
        const double lo = calibrationEnergy(c, static_cast<double>(i) - 0.5);
        const double hi = calibrationEnergy(c, static_cast<double>(i) + 0.5);
        const double peak =
            area * 0.5 *
            (std::erf((hi - energy) / (sigma * std::sqrt(2.0))) - std::erf((lo - energy) / (sigma * std::sqrt(2.0))));
        const double continuum = 40000.0 * std::exp(-std::max(lo, 0.0) / 300.0) * (hi - lo) / 10.0;
        counts[i] = static_cast<std::int32_t>(std::lround(peak + continuum));
    }
    return counts;
}

// The centroid of the target channels within ±60 keV of `energy`, in keV on
// the analyser's scale (channel j's middle is (j + 0.5) g).
double centroidKeV(const std::vector<std::int32_t>& counts, double energy)
{
    const double g = kAnalyserKeVPerChannel;
    double sum = 0, weighted = 0;
    const int lo = static_cast<int>((energy - 60) / g), hi = static_cast<int>((energy + 60) / g);
    // Subtract the straight line under the peak so the continuum does not pull the centroid.
    const double left = counts[static_cast<std::size_t>(lo)], right = counts[static_cast<std::size_t>(hi)];
    for (int j = lo; j <= hi; ++j) {
        const double base = left + (right - left) * (j - lo) / double(hi - lo);
        const double net = counts[static_cast<std::size_t>(j)] - base;
        sum += net;
        weighted += net * (j + 0.5) * g;
    }
    return weighted / sum;
}

TEST(Rebin, KeepsTheTotalCountExactlyAndMovesThePeakToItsEnergy)
{
    struct Row {
        const char* name;
        std::size_t channels;
        std::vector<double> calibration;
    };
    const std::vector<Row> rows{
        {"1024 channels at 3 keV per channel", 1024, {0, 3}},
        {"4096 channels at 0.5 keV, offset -12 keV", 4096, {-12, 0.5}},
        {"2048 channels, a parabola", 2048, {-11.3706, 1.2, 4e-5}},
        {"512 channels at 4.1 keV from 3 keV", 512, {3, 4.1}},
        {"8192 channels at 0.25 keV", 8192, {0.1, 0.25}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto source = peakSpectrum(row.channels, row.calibration, 661.7, 200000);
        const RebinResult r = rebinToAnalyserScale(source, row.calibration);
        ASSERT_TRUE(r.ok) << r.reason;
        ASSERT_EQ(r.counts.size(), 2048u);
        EXPECT_EQ(totalCount(r.counts) + r.below + r.above, totalCount(source));
        EXPECT_NEAR(centroidKeV(r.counts, 661.7), 661.7, kAnalyserKeVPerChannel);
        EXPECT_TRUE(std::all_of(r.counts.begin(), r.counts.end(), [](std::int32_t c) { return c >= 0; }));
    }
}

TEST(Rebin, TheCountsAbove2080KeVOfA3KeVSpectrumAreDroppedAndCounted)
{
    // 1024 channels at 3 keV reach 3072 keV: channels from 2080 keV on are dropped.
    std::vector<std::int32_t> source(1024, 10);
    const RebinResult r = rebinToAnalyserScale(source, std::vector<double>{0, 3});
    ASSERT_TRUE(r.ok);
    // Channel i covers 3i - 1.5 .. 3i + 1.5 keV: half of channel 0 lies below 0 keV,
    // and 2080 keV cuts channel 693 (2077.5 .. 2080.5) at five sixths: 8 of its
    // 10 counts stay, 2 go.
    EXPECT_EQ(r.below, 5);
    EXPECT_EQ(r.above, 10 * (1024 - 694) + 2);
    EXPECT_EQ(totalCount(r.counts), 10240 - 5 - r.above);
}

TEST(Rebin, WindowSumsFollowTheCountsOfTheSameEnergies)
{
    // What an analysis window sums after rebinning equals, to within the one
    // count of rounding at each end, the counts the source holds in that energy range.
    const std::vector<double> c{0, 3};
    const auto source = peakSpectrum(1024, c, 661.7, 200000);
    const RebinResult r = rebinToAnalyserScale(source, c);
    ASSERT_TRUE(r.ok);
    const double g = kAnalyserKeVPerChannel;
    struct Window {
        int low, high; // target channels, inclusive
    };
    for (const Window w : {Window{544, 709}, Window{744, 841}, Window{1372, 1513}}) {
        const double eLow = w.low * g, eHigh = (w.high + 1) * g;
        double exact = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const double lo = 3.0 * i - 1.5, hi = 3.0 * i + 1.5;
            const double overlap = std::max(0.0, std::min(hi, eHigh) - std::max(lo, eLow));
            exact += source[i] * overlap / 3.0;
        }
        const std::int64_t sum =
            std::accumulate(r.counts.begin() + w.low, r.counts.begin() + w.high + 1, std::int64_t{0});
        EXPECT_NEAR(static_cast<double>(sum), exact, 1.0) << w.low << "-" << w.high;
    }
}

TEST(Rebin, OntoItsOwnScaleChangesNothing)
{
    std::mt19937 random(5);
    std::vector<std::int32_t> source(2048);
    for (auto& c : source)
        c = static_cast<std::int32_t>(random() % 100000);
    const RebinResult r =
        rebinToAnalyserScale(source, std::vector<double>{kAnalyserKeVPerChannel / 2, kAnalyserKeVPerChannel});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.counts, source);
    EXPECT_EQ(r.below + r.above, 0);
}

TEST(Rebin, NegativeCountsOfANetSpectrumAreConservedToo)
{
    const std::vector<std::int32_t> source{-5, 7, -3, 0, 11, -1};
    const RebinResult r = rebinByEnergy(source, std::vector<double>{10, 2.5}, 20, 1.0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(totalCount(r.counts) + r.below + r.above, 9);
}

TEST(Rebin, RefusesACalibrationThatIsMissingOrDoesNotRise)
{
    const std::vector<std::int32_t> source(100, 1);
    struct Row {
        std::vector<double> calibration;
        std::string reason;
    };
    const std::vector<Row> rows{
        {{}, "no energy calibration"},
        {{10, 0}, "the calibration does not rise over channel 0"},
        {{100, -1}, "the calibration does not rise over channel 0"},
        {{0, 3, -0.0199}, "the calibration does not rise over channel 76"},
    };
    for (const Row& row : rows) {
        const RebinResult r = rebinToAnalyserScale(source, row.calibration);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, row.reason);
        EXPECT_TRUE(r.counts.empty());
    }
}

} // namespace
} // namespace detkit
