// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "analysis/activity_evaluation.h"
#include "analysis/bq_calic.h"
#include "analysis/re_calic.h"
#include "analysis_fixture.h"
#include "pinned_spectra.h"
#include "spectra/file_handlers.h"

namespace detkit {
namespace {

using test::spectrumLike;

class ReCalic : public test::AnalysisFixture {
  protected:
    void calculate()
    {
        dialogs.openAnswers = {write("s.dat", 2048, 36000, spectrumLike(2048, 1.0, 1.0)),
                               write("b.dat", 2048, 36000, spectrumLike(2048, 0.5, 0.0))};
        ReadSpecClick(s, f);
        BGfileClick(s, f);
        ASSERT_TRUE(BqCalic1Click(s, f).ok);
    }
    // The areas the last redraw found in window 1.
    void drawnAreas(std::int32_t gross, std::int32_t net)
    {
        s.RoiTable[1].gross = gross;
        s.RoiTable[1].net = net;
    }
};

TEST_F(ReCalic, ABaselineShareOfThirtyPercentKeepsSetZero)
{
    calculate();
    const auto sums = s.ActivityCounts;
    drawnAreas(1000, 700);
    ExpertModeClick(s, f);
    EXPECT_EQ(s.CoefficientSet, 0);
    for (std::size_t w = 0; w < 3; ++w) {
        EXPECT_EQ(s.ActivityCounts[w].grossCounts, sums[w].grossCounts);
        EXPECT_EQ(s.ActivityCounts[w].netCounts, sums[w].netCounts);
    }
}

TEST_F(ReCalic, FortyPercentTakesTheBaselineOffAndSwitchesToSetOne)
{
    calculate();
    const auto sums = s.ActivityCounts;
    drawnAreas(1000, 600);
    ExpertModeClick(s, f);
    EXPECT_EQ(s.CoefficientSet, 1);
    // Each window's net sum less its trapezoid, counted here channel by channel:
    // the means of the three channels beyond each end, times (hi - lo) / 2.
    const int bounds[3][2] = {{686, 756}, {272, 354}, {372, 420}};
    for (std::size_t w = 0; w < 3; ++w) {
        const int lo = bounds[w][0], hi = bounds[w][1];
        const auto at = [&](int c) { return static_cast<double>(s.LiveSpectrum[static_cast<std::size_t>(c)]); };
        double net = 0;
        for (int c = lo; c <= hi; ++c)
            net += at(c);
        const double left = (at(lo - 1) + at(lo - 2) + at(lo - 3)) / 3;
        const double right = (at(hi + 1) + at(hi + 2) + at(hi + 3)) / 3;
        const double baseline = (left + right) * (hi - lo) / 2;
        EXPECT_GT(baseline, 0.0);
        EXPECT_EQ(net, sums[w].netCounts) << w;
        EXPECT_EQ(s.ActivityCounts[w].grossCounts, sums[w].grossCounts);
        EXPECT_NEAR(s.ActivityCounts[w].netCounts, net - baseline, 1.0) << w;
        EXPECT_LT(s.ActivityCounts[w].netCounts, sums[w].netCounts) << w;
    }
    EXPECT_EQ(s.RoiTable[1].name, "Cs-All");
    EXPECT_EQ(s.RoiTable[2].name, "Cs-134");
    // The ROI limits go with the spectrum on display into a later save.
    EXPECT_EQ(s.WorkingHeader.roiLow[0], 686);
    EXPECT_EQ(s.WorkingHeader.roiHigh[2], 420);

    // The next calculation starts from set 0 again.
    ASSERT_TRUE(BqCalic1Click(s, f).ok);
    EXPECT_EQ(s.CoefficientSet, 0);
}

TEST_F(ReCalic, AnEmptyCaesiumWindowLeavesSetZero)
{
    calculate();
    drawnAreas(0, 0);
    ExpertModeClick(s, f);
    EXPECT_EQ(s.CoefficientSet, 0);
}

TEST_F(ReCalic, BeforeAnyCalculationNoResultIsShown)
{
    drawnAreas(1000, 500);
    s.ChannelCount = 1024;
    s.RoiTable[1] = {1, 1, "Cs-All", 10, 20, 0, 1000, 500};
    s.LiveSpectrum.fill(3);
    s.mem(1).counts.fill(5);
    ExpertModeClick(s, f);
    EXPECT_EQ(s.ResultsShown, 0);
    EXPECT_EQ(s.CoefficientSet, 1);
    EXPECT_EQ(s.ActivityCounts[1].grossCounts, 55);
    // 33 counts less a baseline of (3 + 3) x 10 / 2 = 30.
    EXPECT_EQ(s.ActivityCounts[1].netCounts, 3);
}

// Nothing is touched between the presses: the repaint after the first press
// recomputes the drawn areas of window 1 from the spectrum on display, and the
// second press must find the same baseline share and the same sums.
TEST_F(ReCalic, PressingTwiceGivesTheSameResult)
{
    // Pair B of pinned_spectra.h: a baseline share of 0.96, set 1 (worked out
    // in pinned_results_test.cpp).
    dialogs.openAnswers = {write("s.dat", 2048, 36000, test::pinned::loaded(test::pinned::sampleB)),
                           write("b.dat", 2048, 18000, test::pinned::loaded(test::pinned::background))};
    ReadSpecClick(s, f);
    BGfileClick(s, f);
    ASSERT_TRUE(BqCalic1Click(s, f).ok);
    ExpertModeClick(s, f);
    ASSERT_EQ(s.CoefficientSet, 1);
    const auto once = s.ActivityCounts;
    EXPECT_EQ(once[1].netCounts, 3342);
    EXPECT_EQ(s.RoiTable[1].gross, 83210) << "the repaint's areas of the unchanged net spectrum";
    ExpertModeClick(s, f);
    EXPECT_EQ(s.CoefficientSet, 1);
    for (std::size_t w = 0; w < 3; ++w) {
        EXPECT_EQ(s.ActivityCounts[w].grossCounts, once[w].grossCounts) << w;
        EXPECT_EQ(s.ActivityCounts[w].netCounts, once[w].netCounts) << w;
    }
}

} // namespace
} // namespace detkit
