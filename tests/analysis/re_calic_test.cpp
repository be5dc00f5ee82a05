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

// "Re Calic" calls for a baseline when the drawn net area of Cs-All is less
// than 65 % of its gross area, that is when (gross - net) / gross > 0.35.
TEST(ReCalicThreshold, BaselineShare)
{
    struct Case {
        std::int32_t gross, net;
        bool baseline;
    };
    const Case cases[] = {
        {1000, 700, false}, // fraction 0.30 keeps set 0
        {1000, 600, true},  // 0.40 switches to set 1
        // 0.35 in extended precision lies above the double 0.35: switches.
        {1000, 650, true},
        {1000, 649, true},
        {1000, 651, false}, // 0.349
        {0, 0, false},      // nothing drawn there: no division, set 0
        {0, -50, false},
        {1000, 1000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(baselineCalledFor(c.gross, c.net), c.baseline) << c.gross << " " << c.net;
}

// The press after a calculation, for drawn areas on either side of the
// threshold: set 0 keeps every sum; set 1 takes from each window's net sum its
// trapezoid, counted here channel by channel: the means of the three channels
// beyond each end, times (hi - lo) / 2. The gross sums never change.
TEST_F(ReCalic, TheDrawnShareDecidesTheSetAndTheSums)
{
    struct Case {
        std::int32_t gross, net;
        int set;
    };
    for (const Case c : {Case{1000, 700, 0}, Case{1000, 600, 1}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "drawn " << c.gross << " / " << c.net);
        calculate();
        const auto sums = s.ActivityCounts;
        drawnAreas(c.gross, c.net);
        ExpertModeClick(s, f);
        EXPECT_EQ(s.CoefficientSet, c.set);
        const int bounds[3][2] = {{686, 756}, {272, 354}, {372, 420}};
        for (std::size_t w = 0; w < 3; ++w) {
            const int lo = bounds[w][0], hi = bounds[w][1];
            const auto at = [&](int ch) { return static_cast<double>(s.LiveSpectrum[static_cast<std::size_t>(ch)]); };
            double net = 0;
            for (int ch = lo; ch <= hi; ++ch)
                net += at(ch);
            const double left = (at(lo - 1) + at(lo - 2) + at(lo - 3)) / 3;
            const double right = (at(hi + 1) + at(hi + 2) + at(hi + 3)) / 3;
            const double baseline = (left + right) * (hi - lo) / 2;
            EXPECT_GT(baseline, 0.0);
            EXPECT_EQ(net, sums[w].netCounts) << w;
            EXPECT_EQ(s.ActivityCounts[w].grossCounts, sums[w].grossCounts) << w;
            if (c.set == 1) {
                EXPECT_NEAR(s.ActivityCounts[w].netCounts, net - baseline, 1.0) << w;
                EXPECT_LT(s.ActivityCounts[w].netCounts, sums[w].netCounts) << w;
            } else {
                EXPECT_EQ(s.ActivityCounts[w].netCounts, sums[w].netCounts) << w;
            }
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
