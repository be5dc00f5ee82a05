// SPDX-License-Identifier: GPL-3.0-or-later
// The handlers' Bq/kg figures against numbers worked out by hand from the
// formulas, for two sample/background pairs (pinned_spectra.h). The expected
// values never come from the program's own arithmetic, so a wrong change in a
// shared function cannot move them along with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/activity_evaluation.h"
#include "analysis/bq_calic.h"
#include "analysis/re_calic.h"
#include "analysis/result_details.h"
#include "analysis_fixture.h"
#include "display/plot.h"
#include "display/readout.h"
#include "display/result_block.h"
#include "pinned_figures.h"
#include "pinned_spectra.h"
#include "platform/format.h"
#include "spectra/file_handlers.h"

namespace detkit {
namespace {

namespace pinned = test::pinned;
using namespace test::pinned;

class PinnedResults : public test::AnalysisFixture {
  protected:
    // "ReadSpec" (3600 s), "BG File" (1800 s), "  Bq. Calic".
    void calculate(int (*sample)(int))
    {
        const std::string samplePath = dir.filePath("sample.dat").toStdString();
        const std::string backgroundPath = dir.filePath("bg.dat").toStdString();
        ASSERT_TRUE(writeSpectrumFile(samplePath, pinned::pinnedHeader(36000), pinned::loaded(sample)).ok);
        ASSERT_TRUE(
            writeSpectrumFile(backgroundPath, pinned::pinnedHeader(18000), pinned::loaded(pinned::background)).ok);
        dialogs.openAnswers = {samplePath, backgroundPath};
        ReadSpecClick(s, f);
        BGfileClick(s, f);
        BqCalicClick(s, f);
        ASSERT_EQ(s.ResultsShown, 1) << f.Edit1.text;
    }
    void expectSums(const WindowSums& grossNet)
    {
        for (std::size_t w = 0; w < 3; ++w) {
            EXPECT_EQ(s.ActivityCounts[w].grossCounts, grossNet[w][0]) << "window " << w;
            EXPECT_EQ(s.ActivityCounts[w].netCounts, grossNet[w][1]) << "window " << w;
        }
    }
    // The rows of the result block: the evaluation behind it, and what the
    // plot shows. The block's aqua (figures, units, "+/-") must be exactly what
    // the hand figures, written in the same places, give.
    void expectBlock(const Block& rows)
    {
        const ActivityEvaluation e =
            evaluateActivities(activityWindowSums(s), s.mem(1).header.realTime, s.CoefficientSet, s.SampleMassKg);
        ASSERT_TRUE(e.results) << e.reason;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_STREQ((*e.results)[i].name, rows[i].name);
            EXPECT_NEAR((*e.results)[i].activity, rows[i].activity, 0.002) << rows[i].name;
            EXPECT_NEAR((*e.results)[i].uncertainty, rows[i].uncertainty, 0.002) << rows[i].name;
        }
        PaintBox1Paint(s, f);
        const Canvas& shown = s.surfaces.PlotImage;
        // Where the block's layout puts each figure, drawn afresh on a cleared block.
        Canvas expected = shown;
        ActivityResults want{};
        for (std::size_t i = 0; i < 4; ++i)
            want[i] = {rows[i].name, static_cast<float>(rows[i].activity), static_cast<float>(rows[i].uncertainty)};
        const std::vector<BlockText> texts =
            layoutResultBlock(shown, want, {clTeal, clFuchsia, clTeal, clGreen}, std::nullopt, clWhite);
        Rect block{shown.width(), shown.height(), 0, 0};
        for (const BlockText& text : texts) {
            const Rect r = text.rect();
            block = {std::min(block.left, r.left), std::min(block.top, r.top), std::max(block.right, r.right),
                     std::max(block.bottom, r.bottom)};
        }
        expected.setBrushColor(clBlack);
        expected.FillRect(block);
        expected.setFontColor(clAqua);
        for (const BlockText& text : texts) {
            expected.FillRect(text.rect()); // each text on its patch, as the plot draws it
            if (text.color == clAqua)
                expected.TextOut(text.x, text.y, text.text);
        }
        int aqua = 0, differing = 0;
        for (int y = block.top; y < block.bottom; ++y)
            for (int x = block.left; x < block.right; ++x) {
                const bool figure = expected.Pixels(x, y) == clAqua;
                aqua += figure;
                differing += figure != (shown.Pixels(x, y) == clAqua);
            }
        EXPECT_GT(aqua, 400);
        EXPECT_EQ(differing, 0) << "the block on the plot shows other figures";
    }
};

// The figures, and how they were worked out: pinned_figures.h.

TEST_F(PinnedResults, BqCalicOfPairA)
{
    calculate(pinned::sampleA);
    EXPECT_EQ(s.CoefficientSet, 0);
    expectSums(kSumsA);
    expectBlock(kBlockA);
    // The net spectrum on display: the peaks, each foot raised by P / 4 (rounded
    // half up) and each top lowered by P / 2 by the smoothing; nothing elsewhere.
    EXPECT_EQ(s.LiveSpectrum[326], 112 - 4);
    EXPECT_EQ(s.LiveSpectrum[312], 2);
    EXPECT_EQ(s.LiveSpectrum[313], 8);
    EXPECT_EQ(s.LiveSpectrum[311], 0);
    EXPECT_EQ(s.LiveSpectrum[396], 60 - 3);
    EXPECT_EQ(s.LiveSpectrum[386], 2);
    EXPECT_EQ(s.LiveSpectrum[406], 2);
    EXPECT_EQ(s.LiveSpectrum[500], 0);
}

TEST_F(PinnedResults, ReCalicOfPairAKeepsSetZero)
{
    calculate(pinned::sampleA);
    EXPECT_EQ(s.RoiTable[1].gross, 2368);
    EXPECT_EQ(s.RoiTable[1].net, 2368);
    ExpertModeClick(s, f);
    EXPECT_EQ(s.CoefficientSet, 0);
    expectSums(kSumsA);
    expectBlock(kBlockA);
}

TEST_F(PinnedResults, BqCalicOfPairB)
{
    calculate(pinned::sampleB);
    EXPECT_EQ(s.CoefficientSet, 0);
    expectSums(kSumsB);
    expectBlock(kBlockB);
}

TEST_F(PinnedResults, ReCalicOfPairBTakesTheBaselineOff)
{
    calculate(pinned::sampleB);
    EXPECT_EQ(s.RoiTable[1].gross, 83210);
    EXPECT_EQ(s.RoiTable[1].net, 83210 - kBaselineB);
    ExpertModeClick(s, f);
    EXPECT_EQ(s.CoefficientSet, 1);
    expectSums(kRecalculatedSumsB);
    expectBlock(kRecalculatedBlockB);
}

void expectDetail(const ResultDetailRow& row, const LimitRow& e)
{
    const auto near = [](double x, double expected) { return std::abs(x - expected) <= 1e-8 * std::abs(expected); };
    EXPECT_EQ(row.name, e.name);
    const CharacteristicLimits& l = row.limits;
    EXPECT_TRUE(near(l.activity, e.activity)) << e.name << " " << l.activity;
    EXPECT_TRUE(near(l.uncertainty, e.uncertainty)) << e.name << " " << l.uncertainty;
    EXPECT_TRUE(near(l.decisionThreshold, e.threshold)) << e.name << " " << l.decisionThreshold;
    ASSERT_TRUE(l.detectionLimit) << e.name;
    EXPECT_TRUE(near(*l.detectionLimit, e.detectionLimit)) << e.name << " " << *l.detectionLimit;
    EXPECT_EQ(l.detected, e.detected) << e.name;
    ASSERT_EQ(l.interval.has_value(), e.detected) << e.name;
    if (l.interval) {
        EXPECT_TRUE(near((*l.interval)[0], e.low)) << e.name << " " << (*l.interval)[0];
        EXPECT_TRUE(near((*l.interval)[1], e.high)) << e.name << " " << (*l.interval)[1];
    }
}

TEST_F(PinnedResults, ResultDetailsOfPairA)
{
    calculate(pinned::sampleA);
    const ResultDetails d = resultDetails(s, {});
    ASSERT_TRUE(d.ok) << d.reason;
    const double counts[3][2] = {{296852, 147242}, {158184, 78792}, {139236, 68018}};
    const std::size_t rowOfWindow[3] = {0, 1, 3};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.rows[rowOfWindow[i]].grossCounts, counts[i][0]);
        EXPECT_EQ(d.rows[rowOfWindow[i]].backgroundCounts, counts[i][1]);
    }
    EXPECT_EQ(d.rows[0].window, (std::array<int, 2>{544, 709}));
    for (std::size_t i = 0; i < 4; ++i)
        expectDetail(d.rows[i], kDetailsA[i]);
}

} // namespace
} // namespace detkit
