// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "display/plot.h"
#include "display/plot_geometry.h"
#include "display/vertical_scale.h"
#include "display_fixture.h"

namespace detkit {
namespace {

using test::countPixels;
using test::DisplayFixture;
using test::rowRange;
using test::Rows;
using test::rowsOf;

class PlotTest : public ::testing::Test, protected DisplayFixture {
  protected:
    const Canvas& plot() const { return s.surfaces.PlotImage; }
    Rows lime(int x) const { return rowsOf(plot(), x, clLime); }
    Rows red(int x) const { return rowsOf(plot(), x, clRed); }

    // Counts 10, 200, 50, 100 in channels 40..43 on the linear full scale 250:
    // rows 300, 63, 250, 188.
    void fourChannels()
    {
        clearSpectrum();
        s.LiveSpectrum[40] = 10;
        s.LiveSpectrum[41] = 200;
        s.LiveSpectrum[42] = 50;
        s.LiveSpectrum[43] = 100;
        linear(2);
        s.CursorChannel = 0; // keep the mark out of the way
    }
};

TEST_F(PlotTest, OneChannelPerColumnIsAStaircase)
{
    fourChannels();
    window(0, 511);
    PaintBox1Paint(s, form);
    EXPECT_EQ(lime(39), Rows{311});
    EXPECT_EQ(lime(40), rowRange(300, 311));
    EXPECT_EQ(lime(41), rowRange(63, 300));
    EXPECT_EQ(lime(42), rowRange(63, 250));
    EXPECT_EQ(lime(43), rowRange(188, 250));
    EXPECT_EQ(lime(44), rowRange(188, 311));
    EXPECT_EQ(lime(45), Rows{311});
}

TEST_F(PlotTest, FourChannelsPerColumnAreAMinMaxBar)
{
    fourChannels();
    window(0, 2047);
    PaintBox1Paint(s, form);
    EXPECT_EQ(s.surfaces.TraceTop[10], 63);
    EXPECT_EQ(s.surfaces.TraceBottom[10], 300);
    const Rows bar = lime(10);
    for (int y = 63; y <= 300; ++y)
        EXPECT_TRUE(bar.count(y)) << y;
    // The join from the bar's top runs down into column 11; nothing else stands there.
    EXPECT_GT(*lime(11).begin(), 150);
    EXPECT_EQ(lime(12), Rows{311});
}

TEST_F(PlotTest, TwoColumnsPerChannelWithTheCursorMarkInTheSecond)
{
    clearSpectrum();
    s.LiveSpectrum[20] = 200;
    linear(2);
    window(0, 255);
    s.CursorChannel = 20;
    PaintBox1Paint(s, form);
    EXPECT_EQ(lime(39), Rows{311});
    EXPECT_EQ(lime(40), rowRange(63, 311));
    EXPECT_EQ(lime(41), Rows{63});
    EXPECT_EQ(lime(42), rowRange(63, 311));
    EXPECT_EQ(lime(43), Rows{311});
    EXPECT_EQ(red(41), rowRange(38, 62));
    EXPECT_EQ(countPixels(plot(), Rect{0, 0, 512, 312}, clRed), 25);
}

TEST_F(PlotTest, NoCursorMarkOnTheWindowsFirstChannel)
{
    for (auto [first, last] : {std::pair{0, 2047}, std::pair{100, 611}, std::pair{40, 295}}) {
        window(first, last);
        s.CursorChannel = first;
        PaintBox1Paint(s, form);
        EXPECT_EQ(countPixels(plot(), Rect{0, 0, 512, 312}, clRed), 0) << first << ".." << last;
    }
}

TEST_F(PlotTest, OverlaysAreDrawnOverTheTraceMcaFirst)
{
    clearSpectrum();
    linear(2);
    s.CursorChannel = 0;
    // Live trace, MCA and Mem2 overlays all on row 100.
    s.LiveSpectrum.fill(170); // 170 * 312 / 250 = 212: row 100
    ASSERT_EQ(countToRow(170, false, 250, 312), 100);
    for (int i : {0, 2}) {
        s.Snapshots[static_cast<std::size_t>(i)].shown = 1;
        s.Snapshots[static_cast<std::size_t>(i)].top.fill(100);
        s.Snapshots[static_cast<std::size_t>(i)].bottom.fill(100);
    }
    PaintBox1Paint(s, form);
    EXPECT_EQ(plot().Pixels(200, 100), clOlive);
    s.Snapshots[2].shown = 0;
    PaintBox1Paint(s, form);
    EXPECT_EQ(plot().Pixels(200, 100), clAqua);
    s.Snapshots[0].shown = 0;
    PaintBox1Paint(s, form);
    EXPECT_EQ(plot().Pixels(200, 100), clLime);
}

TEST_F(PlotTest, OverlayWithOneChannelPerColumnJoinsItsPoints)
{
    clearSpectrum();
    window(0, 511);
    s.CursorChannel = 0;
    SnapshotOverlay& o = s.Snapshots[1];
    o.shown = 1;
    o.window = {0, 511}; // taken under this window
    for (std::size_t x = 0; x < o.top.size(); ++x)
        o.top[x] = o.bottom[x] = x % 2 == 0 ? 100 : 200;
    PaintBox1Paint(s, form);
    // The line from (10, 100) to (11, 200) runs through column 10 first; a staircase would not.
    EXPECT_EQ(plot().Pixels(10, 120), clRed);
    EXPECT_NE(plot().Pixels(11, 120), clRed);
}

// An overlay frozen under one window, drawn under another: each column now
// takes the frozen columns that showed its channels. Frozen rows are the
// frozen column's number, so the rows drawn name the columns they came from.
TEST(OverlayColumns, EachColumnTakesTheFrozenColumnsOfItsChannels)
{
    std::vector<std::int32_t> top(512), bottom(512);
    for (std::size_t x = 0; x < 512; ++x)
        top[x] = bottom[x] = static_cast<std::int32_t>(x);
    struct Case {
        const char* what;
        std::int32_t takenFirst, takenLast, nowFirst, nowLast;
        int x;        // a column now
        bool drawn;   // whether it shows anything of the overlay
        int from, to; // the frozen columns it spans: top is the first, bottom the last
    };
    const Case cases[] = {
        // Taken at 4 channels a column; zoomed in to 1 or 2 columns a channel.
        {"full scale, then 0-511", 0, 2047, 0, 511, 9, true, 2, 2},           // channel 9: frozen column 9 / 4
        {"full scale, then 512-767", 0, 2047, 512, 767, 176, true, 150, 150}, // channel 600
        {"full scale, then 512-767, last column", 0, 2047, 512, 767, 511, true, 191, 191}, // channel 767
        // A 256-channel snapshot (2 columns a channel) under a 2048-channel view: 4 channels a column.
        {"256 channels under 2048, column 0", 0, 255, 0, 2047, 0, true, 0, 6},
        {"256 channels under 2048, column 63", 0, 255, 0, 2047, 63, true, 504, 510},
        {"256 channels under 2048, past them", 0, 255, 0, 2047, 64, false, 0, 0},
        // The same window: each column is its own.
        {"unchanged, zoomed in", 512, 767, 512, 767, 177, true, 176, 176},
        {"unchanged, full scale", 0, 2047, 0, 2047, 300, true, 300, 300},
        // Zoomed out past the snapshot: it keeps to its channels, the rest is not drawn.
        {"512-767 under full scale, before", 512, 767, 0, 2047, 127, false, 0, 0},
        {"512-767 under full scale, first", 512, 767, 0, 2047, 128, true, 0, 6},
        {"512-767 under full scale, last", 512, 767, 0, 2047, 191, true, 504, 510},
        {"512-767 under full scale, after", 512, 767, 0, 2047, 192, false, 0, 0},
        // An 8-channel-a-column window over a 4-channel-a-column snapshot: two frozen columns a column.
        {"0-2047 under 0-4095", 0, 2047, 0, 4095, 100, true, 200, 201},
        {"0-2047 under 0-4095, past it", 0, 2047, 0, 4095, 256, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto columns = overlayColumns(top, bottom, columnGeometry(c.takenFirst, c.takenLast, 512),
                                            columnGeometry(c.nowFirst, c.nowLast, 512), 512);
        ASSERT_EQ(columns.size(), 512u);
        const OverlayColumn& o = columns[static_cast<std::size_t>(c.x)];
        EXPECT_EQ(o.drawn, c.drawn);
        if (c.drawn) {
            EXPECT_EQ(o.top, c.from);
            EXPECT_EQ(o.bottom, c.to);
        }
    }
}

// Where the overlay is not drawn the line breaks: no pixel of it outside its
// channels, and its first column starts afresh rather than from wherever the
// pen was. A line leaves out its end pixel: the last drawn column is 190.
TEST_F(PlotTest, AnOverlayOutsideTheWindowLeavesAGap)
{
    clearSpectrum();
    window(0, 2047);
    s.CursorChannel = 0;
    SnapshotOverlay& o = s.Snapshots[1];
    o.shown = 1;
    o.window = {512, 767}; // channels 512-767 lie under columns 128-191 now
    o.top.fill(100);
    o.bottom.fill(100);
    PaintBox1Paint(s, form);
    EXPECT_EQ(countPixels(plot(), Rect{0, 0, 128, 312}, clRed), 0);
    EXPECT_EQ(countPixels(plot(), Rect{192, 0, 512, 312}, clRed), 0);
    EXPECT_EQ(red(128), (Rows{100}));
    EXPECT_EQ(red(190), (Rows{100}));
}

TEST_F(PlotTest, Label7ShowsTheCountAtTheCursorClippedToTheSpectrum)
{
    struct Case {
        std::int32_t channels, cursor;
        const char* label;
    };
    const Case cases[] = {
        {2048, 1024, "1024"}, {2048, 5000, "2047"}, {2048, -3, "0"}, {9999, 5000, "4095"}, {0, 10, "0"},
    };
    for (const Case& c : cases) {
        s.ChannelCount = c.channels;
        s.CursorChannel = c.cursor;
        PaintBox1Paint(s, form);
        EXPECT_EQ(form.Label7.text, c.label) << c.channels << " " << c.cursor;
    }
}

TEST_F(PlotTest, ColumnsPastTheChannelsInUseShowNothing)
{
    // The ramp goes on to 4095 in memory, but only 2048 channels are in use.
    window(1800, 2311);
    PaintBox1Paint(s, form);
    for (int x = 0; x < 512; ++x) {
        const int channel = 1800 + x;
        const int expected = channel < 2048 ? countToRow(channel, true, 0, 312) : 311;
        EXPECT_EQ(s.surfaces.TraceTop[static_cast<std::size_t>(x)], expected) << x;
    }
}

TEST_F(PlotTest, WindowWithLastBeforeFirstShowsItsFirstChannel)
{
    window(100, 50);
    PaintBox1Paint(s, form);
    for (int x = 0; x < 512; x += 37)
        EXPECT_EQ(s.surfaces.TraceTop[static_cast<std::size_t>(x)], countToRow(100, true, 0, 312));
}

TEST_F(PlotTest, StartUpShowsTheLogRampWithTheCursorAt1024)
{
    BuildLogBackground(s);
    PaintBox1Paint(s, form);
    EXPECT_EQ(s.LogScale, 1);
    EXPECT_EQ(form.Label7.text, "1024");
    const auto& top = s.surfaces.TraceTop;
    const auto& bottom = s.surfaces.TraceBottom;
    for (int x = 0; x < 512; ++x) {
        const auto i = static_cast<std::size_t>(x);
        EXPECT_EQ(top[i], countToRow(4 * x + 3, true, 0, 312)) << x;
        EXPECT_EQ(bottom[i], countToRow(4 * x, true, 0, 312)) << x;
    }
    // On the paint box: the plot at (16, 5), the trace's tops lime, one red mark at column 256.
    const Canvas& box = s.surfaces.PaintBox;
    for (int x = 0; x < 511; ++x)
        EXPECT_EQ(box.Pixels(16 + x, 5 + top[static_cast<std::size_t>(x)]), clLime) << x;
    const int t = top[256];
    EXPECT_EQ(rowsOf(box, 16 + 256, clRed), rowRange(5 + t - 25, 5 + t - 1));
    EXPECT_EQ(countPixels(box, Rect{0, 0, 528, 336}, clRed), 25);
    // Grid, scale strip and ruler edge are there too.
    EXPECT_EQ(box.Pixels(16 + 500, 5 + 259), clMaroon);
    EXPECT_EQ(box.Pixels(0, 316), clBlack);
    EXPECT_EQ(box.Pixels(16 + 300, 317), clBlack);
    EXPECT_EQ(box.Pixels(16 + 300, 318), clBlack);
}

TEST_F(PlotTest, RulerIsCutAtTheBottomOfThePaintBox)
{
    BuildLogBackground(s);
    PaintBox1Paint(s, form);
    const Canvas& box = s.surfaces.PaintBox;
    const Canvas& ruler = s.surfaces.RulerImage;
    for (int y = 0; y < 336 - 317; ++y)
        for (int x = 0; x < 512; x += 3)
            ASSERT_EQ(box.Pixels(16 + x, 317 + y), ruler.Pixels(x, y)) << x << "," << y;
}

} // namespace
} // namespace detkit
