// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <limits>

#include "display/plot.h"
#include "display/plot_geometry.h"
#include "display/vertical_scale.h"
#include "display_fixture.h"

namespace detkit {
namespace {

using test::countPixels;
using test::DisplayFixture;
using test::Rows;
using test::rowsOf;

// Rows that are black in column 0 of the strip, that is, its full-width lines: on the log strip
// they sit 52 rows apart from 316 upwards, except the top pair, which is 51 apart.
const Rows kLogStripLines{5, 56, 108, 160, 212, 264, 316};
// On the linear strip the lines are 62 rows apart from 316 upwards, except the top pair, which is
// 61 apart.
const Rows kLinearStripLines{7, 68, 130, 192, 254, 316};
// Maroon grid rows at plot column 500, with the same spacing as the strip lines: 52 rows apart for
// log and 62 for linear.
const Rows kLogGrid{51, 103, 155, 207, 259, 311};
const Rows kLinearGrid{1, 63, 125, 187, 249, 311};
// Top of each "e<i>" label on the logarithmic strip.
const int kLogLabelTops[6] = {304, 253, 201, 149, 97, 45};

// Index 0 is only the "Log" label and has no full scale, so the ladder runs from 100 at index 1 to
// 1e9 at index 22, and the increasing check starts at index 2.
TEST(FullScale, LaddersAndLabels)
{
    EXPECT_EQ(FullScaleTable[1], 100);
    EXPECT_EQ(FullScaleTable[22], 1000000000);
    EXPECT_EQ(FullScaleLabels[0], "Log");
    EXPECT_EQ(FullScaleLabels[5], "2.5K");
    EXPECT_EQ(FullScaleLabels[14], "2,5M");
    EXPECT_EQ(FullScaleLabels[22], "1B");
    for (std::size_t i = 2; i < FullScaleTable.size(); ++i)
        EXPECT_GT(FullScaleTable[i], FullScaleTable[i - 1]);
    // Steps outside the ladder, as an analyser might report them, read its ends.
    EXPECT_EQ(fullScaleOf(0), 100);
    EXPECT_EQ(fullScaleOf(-4), 100);
    EXPECT_EQ(fullScaleOf(40), 1000000000);
}

// Picks the smallest index whose full scale is strictly greater than the maximum, so 99 gives step
// 1 but 100 gives step 2. Negative maxima give step 1, and any maximum from 100M upward stops at
// step 20 although the ladder goes on to 22.
TEST(AutoScaleStep, SmallestFullScaleStrictlyAboveTheMaximumUpTo250M)
{
    const std::pair<std::int32_t, int> cases[] = {
        {0, 1},
        {99, 1},
        {100, 2},
        {249, 2},
        {250, 3},
        {-7, 1},
        {100000000, 20},
        {249999999, 20},
        {300000000, 20},
        {999999999, 20},
        {std::numeric_limits<std::int32_t>::max(), 20},
    };
    for (auto [max, step] : cases)
        EXPECT_EQ(autoScaleStep(max), step) << max;
}

class VerticalScaleTest : public ::testing::Test, protected DisplayFixture {
  protected:
    const Canvas& strip() const { return s.surfaces.ScaleStripImage; }
    Rows grid() const { return rowsOf(s.surfaces.PlotBackground, 500, clMaroon); }

    // Black strip pixels at x 1..3 that are not on a full-width strip line: only labels put ink there.
    int labelInk(int top, const Rows& lines) const
    {
        int n = 0;
        for (int y = top; y < top + 11; ++y)
            if (!lines.count(y))
                n += countPixels(strip(), Rect{1, y, 4, y + 1}, clBlack);
        return n;
    }
};

TEST_F(VerticalScaleTest, LogStripLinesTicksAndLabels)
{
    BuildLogBackground(s);
    EXPECT_EQ(s.LogScale, 1);
    EXPECT_EQ(rowsOf(strip(), 0, clBlack), kLogStripLines);
    for (int i = 0; i <= 5; ++i) {
        // These offsets equal 52·log10(k) rounded for k = 2..9, which are the minor ticks inside
        // each 52-row decade.
        for (int o : {16, 25, 31, 36, 40, 44, 47, 50}) {
            // Measured up from decade line i; for example, i = 1 and o = 16 give 317 - 53 - 16 =
            // 248.
            const int y = 317 - (52 * i + 1) - o;
            EXPECT_EQ(strip().Pixels(4, y), clBlack) << i << " " << o;
            // Each tick covers columns 4..14 and ends before column 15.
            EXPECT_EQ(strip().Pixels(14, y), clBlack) << i << " " << o;
            EXPECT_NE(strip().Pixels(15, y), clBlack) << i << " " << o;
        }
        EXPECT_GT(labelInk(kLogLabelTops[i], kLogStripLines), 0) << "e" << i;
    }
    EXPECT_EQ(grid(), kLogGrid);
}

TEST_F(VerticalScaleTest, LinearStripHasTicksButNoLabels)
{
    BuildLinearBackground(s);
    EXPECT_EQ(s.LogScale, 0);
    EXPECT_EQ(rowsOf(strip(), 0, clBlack), kLinearStripLines);
    Rows ticks = kLinearStripLines;
    for (int i = 0; i <= 4; ++i)
        for (int o : {6, 12, 19, 25, 31, 37, 43, 50, 56})
            ticks.insert(317 - (62 * i + 1) - o);
    EXPECT_EQ(rowsOf(strip(), 4, clBlack), ticks);
    // Columns 1..3 hold only the strip lines, which shows that the linear build draws no labels.
    for (int x = 1; x <= 3; ++x)
        EXPECT_EQ(rowsOf(strip(), x, clBlack), kLinearStripLines) << x;
    EXPECT_EQ(grid(), kLinearGrid);
}

TEST_F(VerticalScaleTest, FixedHeaderLabelsInTextColorLogOnlyOnTheLogScale)
{
    const Rect vfs{10, 5, 40, 17};
    const Rect log{10, 18, 40, 30};
    const Rect kcts{380, 18, 420, 30};
    // This region must stay free of white, so the header build puts nothing where the readout's
    // numbers go.
    const Rect values{100, 5, 175, 30}; // where the readout later puts its numbers
    BuildLogBackground(s);
    const Canvas& bg = s.surfaces.PlotBackground;
    EXPECT_GT(countPixels(bg, vfs, clWhite), 0);
    EXPECT_GT(countPixels(bg, log, clWhite), 0);
    EXPECT_GT(countPixels(bg, kcts, clWhite), 0);
    EXPECT_EQ(countPixels(bg, values, clWhite), 0);

    s.TextColor = clYellow;
    BuildLinearBackground(s);
    EXPECT_GT(countPixels(bg, vfs, clYellow), 0);
    EXPECT_EQ(countPixels(bg, log, clYellow), 0);
    // No white is left, so the second build repainted the background instead of drawing over the
    // old labels.
    EXPECT_EQ(countPixels(bg, vfs, clWhite), 0);
}

TEST_F(VerticalScaleTest, PreviewPlotsEveryChannelAsAPoint)
{
    BuildLogBackground(s);
    const Canvas& plot = s.surfaces.PlotImage;
    // Column 100 holds channels 400..403 of the ramp.
    for (int c = 400; c <= 403; ++c)
        EXPECT_EQ(plot.Pixels(100, previewRow(c, true, 0, 312)), clLime) << c;
    // TraceTop takes the row of the last channel drawn in the column, 403.
    EXPECT_EQ(s.surfaces.TraceTop[100], previewRow(403, true, 0, 312));

    s.TraceColor = clYellow;
    s.FullScaleIndex = 22;
    s.LiveSpectrum.fill(500000000);
    BuildLinearBackground(s);
    // Index 22 is a 1e9 full scale, so counts of 5e8 fill half of the 312 rows: row 156.
    EXPECT_EQ(plot.Pixels(100, 156), clYellow);
    EXPECT_EQ(s.surfaces.TraceTop[100], 156);
}

TEST_F(VerticalScaleTest, NoPreviewWithFewerThan512Channels)
{
    s.ChannelCount = 256;
    BuildLogBackground(s);
    EXPECT_EQ(countPixels(s.surfaces.PlotImage, Rect{0, 0, 512, 312}, clLime), 0);
}

TEST_F(VerticalScaleTest, LogDispSwitchesToTheLogBackgroundAndRedraws)
{
    BuildLinearBackground(s);
    LogDispClick(s, form);
    EXPECT_EQ(s.LogScale, 1);
    EXPECT_EQ(grid(), kLogGrid);
    // A changed Label7 is the sign that the redraw ran after the switch.
    EXPECT_EQ(form.Label7.text, "1024"); // the redraw ran
}

TEST_F(VerticalScaleTest, AutoIgnoresTheWindowsLastChannel)
{
    clearSpectrum();
    window(0, 511);
    BuildLogBackground(s);
    s.LiveSpectrum[511] = 5000;
    AutoVfsClick(s, form);
    // Channel 511 is the last one in the window and is skipped, so the maximum is 0 and the step
    // is 1, on the linear scale.
    EXPECT_EQ(s.LogScale, 0);
    EXPECT_EQ(s.MaxCount, 0);
    EXPECT_EQ(s.FullScaleIndex, 1);
    EXPECT_EQ(grid(), kLinearGrid);

    s.LiveSpectrum[510] = 5000;
    AutoVfsClick(s, form);
    EXPECT_EQ(s.MaxCount, 5000);
    EXPECT_EQ(s.FullScaleIndex, 7); // 10K: 5K is not strictly greater
}

TEST_F(VerticalScaleTest, AutoReadsOnlyTheChannelsInUse)
{
    // The ramp runs on to 4095 beyond the 1024 channels in use.
    s.ChannelCount = 1024;
    window(0, 4095);
    AutoVfsClick(s, form);
    EXPECT_EQ(s.MaxCount, 1023);
    // The ramp's largest value in channels 0..1023 is 1023, and the smallest full scale above it
    // is index 5 (2.5K).
    EXPECT_EQ(s.FullScaleIndex, 5);
}

TEST_F(VerticalScaleTest, WhileTheAnalyserAcquiresTheControlsChangeNoLocalScale)
{
    BuildLogBackground(s);
    s.DeviceOpen = 1;
    s.Acquiring = 1;
    s.MaxCount = 777; // left by the poll loop
    AutoVfsClick(s, form);
    UpDown1Click(s, form, UpDownButton::btNext);
    EXPECT_EQ(s.FullScaleIndex, 2);
    EXPECT_EQ(s.MaxCount, 777);
    EXPECT_EQ(s.LogScale, 0);
    // LogScale reads 0, yet the log grid is still drawn, so no local rebuild took place.
    EXPECT_EQ(grid(), kLogGrid);
}

struct UpDownCase {
    const char* name;
    int start;
    UpDownButton button;
    int expected;
    // Set when the click changed the index and so redrew both the grid and Label7.
    bool rebuilt;
};

class UpDownTest : public VerticalScaleTest, public ::testing::WithParamInterface<UpDownCase> {};

// btNext lowers the index toward 1 and btPrev raises it toward 22. At either end nothing is
// redrawn, but LogScale is still cleared.
TEST_P(UpDownTest, StepsWithinTheLadderAndAlwaysLeavesTheDisplayLinear)
{
    const UpDownCase& c = GetParam();
    BuildLogBackground(s);
    s.FullScaleIndex = c.start;
    // Any redraw overwrites this marker, so the check below can tell whether one happened.
    form.Label7.text = "unchanged";
    UpDown1Click(s, form, c.button);
    EXPECT_EQ(s.FullScaleIndex, c.expected);
    EXPECT_EQ(s.LogScale, 0);
    EXPECT_EQ(grid(), c.rebuilt ? kLinearGrid : kLogGrid);
    EXPECT_EQ(form.Label7.text == "unchanged", !c.rebuilt);
}

INSTANTIATE_TEST_SUITE_P(Steps, UpDownTest,
                         ::testing::Values(UpDownCase{"up_at_1", 1, UpDownButton::btNext, 1, false},
                                           UpDownCase{"down_at_22", 22, UpDownButton::btPrev, 22, false},
                                           UpDownCase{"up_to_1", 2, UpDownButton::btNext, 1, true},
                                           UpDownCase{"down_to_22", 21, UpDownButton::btPrev, 22, true},
                                           UpDownCase{"up", 5, UpDownButton::btNext, 4, true},
                                           UpDownCase{"down", 5, UpDownButton::btPrev, 6, true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

} // namespace
} // namespace detkit
