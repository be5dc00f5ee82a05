// SPDX-License-Identifier: GPL-3.0-or-later
// The result block as laid out and as drawn: every figure "%12.1f" prints
// with up to nine digits stands clear of its label, unit and neighbours, the
// block stays out of the region list, and the detection marks and verdict
// appear only when the limits are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/plot.h"
#include "display/result_block.h"
#include "display/roi.h"
#include "display_fixture.h"

namespace detkit {
namespace {

bool overlap(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ActivityResults rowsOf(float activity, float uncertainty)
{
    ActivityResults rows{{{"Cs-All", activity, uncertainty},
                          {"Cs-134", -activity, uncertainty},
                          {"Cs-137", activity / 3, uncertainty / 2},
                          {"K-40", activity, uncertainty / 7}}};
    return rows;
}

const std::array<Color, 4> kNames = {clTeal, clFuchsia, clTeal, clGreen};

ResultMarks widestMarks()
{
    ResultMarks m;
    m.rows = {"detected", std::string("n.d. < 999999.9"), "n.d.", "n.d. < 1.23e+08"};
    m.verdict = "Cs-134 + Cs-137 (General foods 100): Detection limit too high for screening (y# > limit/4)";
    return m;
}

// The rectangles of the region list's texts for entries 0 to 9 with areas
// as wide as the widest figure.
std::vector<Rect> regionListRects(const Canvas& c)
{
    std::vector<Rect> out;
    const int h = c.TextHeight("0");
    const int figureLeft = kRoiListRight - widestFigureWidth([&c](const std::string& t) { return c.TextWidth(t); });
    for (int i = 0; i < kRoiDrawn; ++i) {
        const int y = kRoiListPitch * i;
        out.push_back({kRoiListX, 5 + y, kRoiListX + c.TextWidth("Cs-All"), 5 + y + h});
        out.push_back({figureLeft, 5 + y, kRoiListRight, 5 + y + h});
        out.push_back({figureLeft, 18 + y, kRoiListRight, 18 + y + h});
    }
    return out;
}

TEST(ResultBlockLayout, EveryFigureUpToNineDigitsStandsClear)
{
    const Canvas c(PlotSurfaces::kPlotWidth, PlotSurfaces::kPlotHeight);
    const float figures[][2] = {
        {0.0f, 0.0f},
        {499.4f, 264.2f},
        {2380.8f, 1139.9f},
        {-12.3f, 99999.9f},
        {123456.7f, 0.1f},
        {99999999.0f, 1234567.0f},
        {-987654321.0f, 987654321.0f},
    };
    const std::optional<ResultMarks> markSets[] = {std::nullopt, ResultMarks{}, widestMarks()};
    const std::vector<Rect> list = regionListRects(c);
    for (const auto& f : figures) {
        for (const auto& marks : markSets) {
            SCOPED_TRACE(std::to_string(f[0]) + " +/- " + std::to_string(f[1]) + (marks ? " with marks" : ""));
            const std::vector<BlockText> texts = layoutResultBlock(c, rowsOf(f[0], f[1]), kNames, marks, clWhite);
            ASSERT_GE(texts.size(), 24u);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const Rect r = texts[i].rect();
                EXPECT_EQ(texts[i].width, c.TextWidth(texts[i].text));
                EXPECT_GE(r.left, 0) << texts[i].text;
                EXPECT_LE(r.right, kResultBlockRight) << texts[i].text;
                EXPECT_LE(r.bottom, PlotSurfaces::kPlotHeight) << texts[i].text;
                for (std::size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(overlap(r, texts[j].rect())) << texts[i].text << " / " << texts[j].text;
                for (const Rect& l : list)
                    EXPECT_FALSE(overlap(r, l)) << texts[i].text << " under the region list";
            }
        }
    }
}

// The columns are set for the widest nine-digit figure (987654321.0f is the
// float 987654336): a row's figures keep their
// places whatever their size, and the unit after them does not move.
TEST(ResultBlockLayout, ColumnsDoNotMoveWithTheFigures)
{
    const Canvas c(PlotSurfaces::kPlotWidth, PlotSurfaces::kPlotHeight);
    const auto small = layoutResultBlock(c, rowsOf(1.5f, 0.2f), kNames, std::nullopt, clWhite);
    const auto large = layoutResultBlock(c, rowsOf(-987654321.0f, 987654321.0f), kNames, std::nullopt, clWhite);
    ASSERT_EQ(small.size(), large.size());
    for (std::size_t i = 0; i < small.size(); ++i) {
        EXPECT_EQ(small[i].y, large[i].y);
        if (small[i].text == large[i].text) // names, units, "+/-"
            EXPECT_EQ(small[i].x, large[i].x) << small[i].text;
        else // figures: right edges line up
            EXPECT_EQ(small[i].x + small[i].width, large[i].x + large[i].width) << small[i].text;
    }
}

TEST(ResultBlockLayout, MarksBesideTheRowsAndTheVerdictUnderThem)
{
    const Canvas c(PlotSurfaces::kPlotWidth, PlotSurfaces::kPlotHeight);
    const ResultMarks m = widestMarks();
    const auto texts = layoutResultBlock(c, rowsOf(499.4f, 264.2f), kNames, m, clYellow);
    int lowestRow = 0;
    for (const BlockText& t : texts)
        if (t.text == "K-40")
            lowestRow = t.y + t.height;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto mark =
            std::find_if(texts.begin(), texts.end(), [&](const BlockText& t) { return t.text == m.rows[i]; });
        ASSERT_NE(mark, texts.end()) << m.rows[i];
        EXPECT_EQ(mark->color, kMarkColor);
    }
    // Too long for one line: broken after its colon, both lines under the rows.
    std::vector<std::string> verdict;
    for (const BlockText& t : texts)
        if (t.color == clYellow) {
            verdict.push_back(t.text);
            EXPECT_GE(t.y, lowestRow);
        }
    EXPECT_EQ(verdict, (std::vector<std::string>{"Cs-134 + Cs-137 (General foods 100):",
                                                 "Detection limit too high for screening (y# > limit/4)"}));
}

struct DrawnBlock : test::DisplayFixture, ::testing::Test {
    void SetUp() override
    {
        s.ResultsShown = 1;
        s.mem(1).header.realTime = 1200;
        s.ActivityCounts = {{{4000, 900}, {5000, 700}, {800, 100}}};
        for (std::size_t w = 0; w < AnalysisWindows.size(); ++w)
            s.RoiTable[w].color = AnalysisWindows[w].color;
    }
    int pixelsOf(Color c) { return test::countPixels(s.surfaces.PlotImage, {0, 100, kResultBlockRight, 200}, c); }
};

TEST_F(DrawnBlock, MarksOnlyWhenTheLimitsAreKnown)
{
    PaintBox1Paint(s, form);
    EXPECT_GT(pixelsOf(clAqua), 0);
    EXPECT_EQ(pixelsOf(kMarkColor), 0);

    int asked = 0;
    s.io.resultMarks = [&asked](const SharedState&) {
        ++asked;
        ResultMarks m;
        m.rows = {"detected", "n.d. < 12.3", "detected", "n.d."};
        m.verdict = "Cs-134 + Cs-137 (Milk 50): Below limit";
        return std::optional(m);
    };
    PaintBox1Paint(s, form);
    EXPECT_EQ(asked, 1);
    EXPECT_GT(pixelsOf(kMarkColor), 0);
    EXPECT_GT(pixelsOf(s.TextColor), 0); // the verdict

    s.io.resultMarks = [](const SharedState&) { return std::optional<ResultMarks>(); };
    PaintBox1Paint(s, form);
    EXPECT_EQ(pixelsOf(kMarkColor), 0);
    EXPECT_EQ(pixelsOf(s.TextColor), 0);
}

// The trace does not run through the figures: each text stands on the
// plot's blank colour, the trace goes on around it.
TEST_F(DrawnBlock, TextsStandOnTheBlankColour)
{
    for (std::size_t ch = 0; ch < s.LiveSpectrum.size(); ++ch) // bars from bottom to top in every column
        s.LiveSpectrum[ch] = ch % 2 == 0 ? 0 : 1000000;
    PaintBox1Paint(s, form);
    const Canvas& c = s.surfaces.PlotImage;
    EXPECT_GT(pixelsOf(s.TraceColor), 1000);
    const std::vector<BlockText> texts =
        layoutResultBlock(c, *shownActivities(s).results, {clTeal, clFuchsia, clTeal, clGreen}, std::nullopt, clWhite);
    for (const BlockText& t : texts)
        EXPECT_EQ(test::countPixels(c, t.rect(), s.TraceColor), 0) << t.text;
}

// The cursor mark, like the trace, goes under the texts: standing on a trace
// that ends just under a text, the mark reaches up into it and is hidden
// there, shown below it.
TEST_F(DrawnBlock, TheCursorMarkDoesNotCrossATextOfTheBlock)
{
    s.LogScale = 1; // 52 rows a decade up from row 312
    window(0, 2047);
    const Canvas& c = s.surfaces.PlotImage;
    PaintBox1Paint(s, form);
    const std::vector<BlockText> texts =
        layoutResultBlock(c, *shownActivities(s).results, {clTeal, clFuchsia, clTeal, clGreen}, std::nullopt, clWhite);
    ASSERT_EQ(texts.size(), 24u);
    const auto underAText = [&texts](int x, int y) {
        return std::any_of(texts.begin(), texts.end(), [&](const BlockText& t) {
            return x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height;
        });
    };
    int shownPixels = 0;
    for (const BlockText& t : texts) {
        const int row = t.y + t.height + 5;
        const auto counts = static_cast<std::int32_t>(std::lround(std::pow(10.0, (312.0 - row) / 52.0)));
        std::fill(s.LiveSpectrum.begin(), s.LiveSpectrum.end(), counts);
        const int x = t.x + t.width / 2;
        s.CursorChannel = 4 * x + 1; // 0 .. 2047 on 512 columns
        PaintBox1Paint(s, form);
        ASSERT_NEAR(s.surfaces.TraceTop[static_cast<std::size_t>(x)], row, 1) << t.text;
        EXPECT_EQ(test::countPixels(c, t.rect(), clRed), 0) << t.text;
        // Between and below the texts the mark is there, 25 rows up from the trace.
        const int top = s.surfaces.TraceTop[static_cast<std::size_t>(x)];
        for (int y = top - 25; y < top; ++y)
            if (!underAText(x, y)) {
                EXPECT_EQ(test::countPixels(c, {x, y, x + 1, y + 1}, clRed), 1) << t.text << " row " << y;
                ++shownPixels;
            }
    }
    EXPECT_GE(shownPixels, 6 * 5); // at least under the last row
}

} // namespace
} // namespace detkit
