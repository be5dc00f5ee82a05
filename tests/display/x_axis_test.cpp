// SPDX-License-Identifier: GPL-3.0-or-later
// The channel window, the cursor and the labels under the plot, with no
// analyser: expand, compress, scroll, a press on the plot and Snap Peak.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "display/display_fixture.h"
#include "display/ruler.h"
#include "display/x_axis.h"

namespace detkit {

void PrintTo(DisplayWindow w, std::ostream* os)
{
    *os << w.first << ".." << w.last;
}

namespace {

using test::DisplayFixture;

constexpr int W = 512;

TEST(ExpandedWindow, StepsInFromTheFullSpectrumDownToEightChannels)
{
    // 2048 channels, cursor 1024: each press halves the window around the cursor.
    const std::vector<DisplayWindow> expected = {{512, 1535},  {768, 1279},  {896, 1151},  {960, 1087}, {992, 1055},
                                                 {1008, 1039}, {1016, 1031}, {1020, 1027}, {1020, 1027}};
    DisplayWindow w{0, 2047};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        w = ExpandedWindow(w, 1024, 2048, W);
        EXPECT_EQ(w, expected[i]) << "press " << i + 1;
    }
}

TEST(ExpandedWindow, ClipsAtTheEndsOfTheSpectrum)
{
    struct Case {
        DisplayWindow from;
        std::int32_t cursor;
        std::int32_t channels;
        DisplayWindow to;
    };
    const Case cases[] = {
        {{0, 511}, 5, 2048, {0, 255}},            // first clipped to 0
        {{0, 2047}, 2040, 2048, {1024, 2047}},    // last clipped, first follows
        {{0, 255}, 3, 256, {0, 66}},              // zoomed in: first clipped, last kept
        {{0, 255}, 255, 256, {128, 255}},         // zoomed in at the right end
        {{0, 4095}, 100, 4096, {0, 2047}},        // A = 8
        {{0, 2047}, -50, 2048, {0, 1023}},        // a cursor outside the spectrum counts as its end
        {{3000, 2000}, 9000, 2048, {2047, 2047}}, // a garbled window comes back inside the spectrum
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandedWindow(c.from, c.cursor, c.channels, W), c.to)
            << c.from.first << ".." << c.from.last << " cursor " << c.cursor;
}

TEST(CompressedWindow, StepsOutAndStopsAtTheFullSpectrum)
{
    struct Case {
        DisplayWindow from;
        std::int32_t cursor;
        std::int32_t channels;
        DisplayWindow to;
    };
    const Case cases[] = {
        {{1020, 1027}, 1024, 2048, {1016, 1031}},                                     // 64 -> 32 pixels per channel
        {{512, 1535}, 1024, 2048, {0, 2047}},     {{0, 2047}, 1024, 2048, {0, 2047}}, // already the whole spectrum
        {{0, 255}, 100, 256, {0, 255}},           // 256 channels: M = 0, never changes
        {{896, 1151}, 1024, 2048, {768, 1279}},   // 2 pixels per channel -> 1
        {{100, 399}, 200, 2048, {0, 511}},        // 300 channels, W / n = 1: one pixel per channel
        {{1900, 2047}, 2000, 2048, {1536, 2047}}, // right end
        {{0, 511}, 2047, 4096, {1535, 2558}},     // the cursor decides, not the old window
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompressedWindow(c.from, c.cursor, c.channels, W), c.to)
            << c.from.first << ".." << c.from.last << " cursor " << c.cursor;
}

class XAxis : public ::testing::Test, protected DisplayFixture {};

TEST_F(XAxis, ExpandMovesAnOutsideCursorToTheMiddleAndShowsTheWindow)
{
    window(0, 511);
    s.CursorChannel = 5;
    s.LiveSpectrum[128] = 77;
    ExpandClick(s, form);
    EXPECT_EQ(s.DisplayWindow, (DisplayWindow{0, 255}));
    EXPECT_EQ(s.CursorChannel, 5);

    s.CursorChannel = 1500; // outside 0..255 after this press too
    window(0, 255);
    ExpandClick(s, form);
    EXPECT_EQ(s.DisplayWindow, (DisplayWindow{1436, 1563}));
    EXPECT_EQ(s.CursorChannel, 1500);
    EXPECT_EQ(form.Label1.text, "1436ch");
    EXPECT_EQ(form.Label2.text, "1563ch");
    EXPECT_EQ(form.Label3.text, "1500");
    // The analyser's copy of the window follows the local steps.
    EXPECT_EQ(s.StatusBlock.windowFirst(), 1436);
    EXPECT_EQ(s.StatusBlock.windowLast(), 1563);
}

TEST_F(XAxis, ExpandOfAWindowBeyondAShrunkSpectrumMovesTheCursorIn)
{
    s.ChannelCount = 512;
    window(0, 2047);
    s.CursorChannel = 1024;
    ExpandClick(s, form);
    EXPECT_EQ(s.DisplayWindow, (DisplayWindow{0, 511}));
    EXPECT_EQ(s.CursorChannel, 256);
}

TEST_F(XAxis, CompressLeavesTheCursorWhereItIs)
{
    window(1020, 1027);
    s.CursorChannel = 1024;
    CompresClick(s, form);
    EXPECT_EQ(s.DisplayWindow, (DisplayWindow{1016, 1031}));
    s.CursorChannel = 10;
    CompresClick(s, form);
    EXPECT_EQ(s.DisplayWindow, (DisplayWindow{0, 31}));
    EXPECT_EQ(s.CursorChannel, 10);
}

TEST_F(XAxis, ScrollArrowsMoveByTenAndStopNearTheEnds)
{
    struct Case {
        DisplayWindow from;
        ScrollCode code;
        DisplayWindow to;
        int position;
    };
    const Case cases[] = {
        {{5, 260}, ScrollCode::scLineUp, {5, 260}, -10},
        {{10, 265}, ScrollCode::scLineUp, {10, 265}, -10},
        {{11, 266}, ScrollCode::scLineUp, {1, 256}, -10},
        {{1000, 2037}, ScrollCode::scLineDown, {1010, 2047}, 10},
        {{1000, 2038}, ScrollCode::scLineDown, {1000, 2038}, 10},
        {{500, 600}, ScrollCode::scEndScroll, {500, 600}, 0},
    };
    for (const Case& c : cases) {
        window(c.from.first, c.from.last);
        s.CursorChannel = 520;
        int position = 0;
        ScrollBar1Scroll(s, form, c.code, position);
        EXPECT_EQ(s.DisplayWindow, c.to);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(form.Edit1.text, std::to_string(c.position));
        EXPECT_EQ(s.CursorChannel, 520 + (c.to.first - c.from.first));
        EXPECT_EQ(form.Label1.text, std::to_string(c.to.first) + "ch");
    }
}

// Fault: the thumb never moved; beside it and dragged it now moves the window.
TEST_F(XAxis, PageStepsAndADraggedThumbMoveTheWholeWindow)
{
    struct Case {
        DisplayWindow from;
        ScrollCode code;
        int position; // the bar's, for a dragged thumb the first channel let go at
        DisplayWindow to;
    };
    const Case cases[] = {
        {{500, 755}, ScrollCode::scPageDown, 500, {756, 1011}},
        {{500, 755}, ScrollCode::scPageUp, 500, {244, 499}},
        {{100, 355}, ScrollCode::scPageUp, 100, {0, 255}},          // held at the start
        {{1900, 2047}, ScrollCode::scPageDown, 1900, {1900, 2047}}, // and at the end
        {{500, 755}, ScrollCode::scTrack, 1200, {1200, 1455}},
        {{500, 755}, ScrollCode::scTrack, 5000, {1792, 2047}},
        {{500, 755}, ScrollCode::scTrack, -40, {0, 255}},
        {{0, 2047}, ScrollCode::scTrack, 300, {0, 2047}}, // the whole spectrum shown: nowhere to go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.first) + " " + std::to_string(static_cast<int>(c.code)));
        window(c.from.first, c.from.last);
        s.CursorChannel = c.from.first + 5;
        int position = c.position;
        ScrollBar1Scroll(s, form, c.code, position);
        EXPECT_EQ(s.DisplayWindow, c.to);
        EXPECT_EQ(position, c.to.first);
        EXPECT_EQ(s.CursorChannel, c.to.first + 5);
        EXPECT_EQ(form.Label1.text, std::to_string(c.to.first) + "ch");
        EXPECT_EQ(s.StatusBlock.windowFirst(), c.to.first);
    }
}

TEST_F(XAxis, ScrollNeverTakesTheCursorOutOfTheSpectrum)
{
    window(11, 266);
    s.CursorChannel = 4;
    int position = 0;
    ScrollBar1Scroll(s, form, ScrollCode::scLineUp, position);
    EXPECT_EQ(s.CursorChannel, 0);
    window(1000, 2030);
    s.CursorChannel = 2045;
    ScrollBar1Scroll(s, form, ScrollCode::scLineDown, position);
    EXPECT_EQ(s.CursorChannel, 2047);
}

TEST_F(XAxis, PressOnThePlotMapsTheColumnToItsChannelAtEveryZoom)
{
    struct Case {
        DisplayWindow w;
        int X;
        std::int32_t channel;
    };
    const Case cases[] = {
        {{0, 2047}, 16, 0},
        {{0, 2047}, 16 + 100, 400},
        {{0, 2047}, 16 + 511, 2044},
        {{0, 511}, 16 + 300, 300},
        {{512, 1023}, 16 + 1, 513},
        {{896, 1151}, 16 + 3, 897},
        {{896, 1151}, 16 + 511, 1151},
        {{1020, 1027}, 16 + 63, 1020},
        {{1020, 1027}, 16 + 64, 1021},
        {{0, 2047}, 3, 0},              // left of the plot: its first column
        {{100, 355}, -40, 100},         // left of the paint box (the main window's own area)
        {{0, 2047}, 700, 2044},         // right of the plot: its last column
        {{1900, 2411}, 16 + 400, 2047}, // a window past the spectrum's end
    };
    for (const Case& c : cases) {
        window(c.w.first, c.w.last);
        PaintBox1MouseDown(s, form, MouseButton::mbLeft, c.X, 100);
        EXPECT_EQ(s.CursorChannel, c.channel) << c.w.first << ".." << c.w.last << " X " << c.X;
        EXPECT_EQ(form.Label3.text, std::to_string(c.channel));
    }
}

TEST_F(XAxis, OnlyTheLeftButtonPlacesTheCursor)
{
    PaintBox1MouseDown(s, form, MouseButton::mbRight, 100, 100);
    EXPECT_EQ(s.CursorChannel, 1024);
}

TEST_F(XAxis, PressShowsTheCountAndTheEnergyOnceCalibrated)
{
    window(0, 511);
    s.LiveSpectrum[150] = 123456789;
    PaintBox1MouseDown(s, form, MouseButton::mbLeft, 16 + 150, 0);
    EXPECT_EQ(form.Label7.text, "123456789");
    EXPECT_EQ(form.Label8.text, "0.00"); // no calibration yet: untouched

    s.EnergyCalibration.Valid = 1;
    s.EnergyCalibration.Slope = 2.0f;
    s.EnergyCalibration.Offset = 0.0f;
    s.EnergyCalibration.UnitName = "keV";
    PaintBox1MouseDown(s, form, MouseButton::mbLeft, 16 + 150, 0);
    EXPECT_EQ(form.Label8.text, "  300.00");
    EXPECT_EQ(form.Label9.text, "keV");

    s.EnergyCalibration.Slope = std::nanf("");
    PaintBox1MouseDown(s, form, MouseButton::mbLeft, 16 + 150, 0);
    EXPECT_EQ(form.Label8.text, "     ---");
}

TEST_F(XAxis, WithTheAnalyserOpenThePressMapsThroughItsWindow)
{
    s.DeviceOpen = 1; // no driver: the cursor command fails and changes nothing
    window(0, 2047);
    s.StatusBlock.setWindowFirst(512);
    s.StatusBlock.setWindowLast(1535);
    PaintBox1MouseDown(s, form, MouseButton::mbLeft, 16 + 10, 0);
    EXPECT_EQ(s.CursorChannel, 532);

    // No status read yet: the analyser's window is 0..0 while ours is 2048
    // wide. No columns per channel follow from ours; its own gives 512.
    s.StatusBlock = {};
    PaintBox1MouseDown(s, form, MouseButton::mbLeft, 16 + 300, 0);
    EXPECT_EQ(s.CursorChannel, 0);
}

std::vector<std::int32_t> gaussian(int channels, double centre, double sigma, double height)
{
    std::vector<std::int32_t> v(static_cast<std::size_t>(channels), 0);
    for (int c = 0; c < channels; ++c)
        v[static_cast<std::size_t>(c)] =
            static_cast<std::int32_t>(height * std::exp(-0.5 * std::pow((c - centre) / sigma, 2)) + 0.5);
    return v;
}

TEST(SnapPeakCentroid, FindsTheCentreOfAGaussian)
{
    const auto peak = gaussian(2048, 661.3, 2.0, 5000);
    for (std::int32_t cursor : {652, 661, 670}) {
        const auto c = SnapPeakCentroid(peak, cursor);
        ASSERT_TRUE(c.has_value()) << cursor;
        EXPECT_NEAR(*c, 661.3, 0.1) << cursor;
    }
}

TEST(SnapPeakCentroid, NearTheEndsOnlyTheSpectrumIsRead)
{
    // A spectrum exactly as long as the channels in use: a read past it is an error under ASan.
    const auto low = gaussian(256, 1.0, 1.5, 1000);
    const auto c0 = SnapPeakCentroid(low, 0);
    ASSERT_TRUE(c0.has_value());
    EXPECT_GT(*c0, 0.9f);
    EXPECT_LT(*c0, 2.0f);
    const auto high = gaussian(256, 254.5, 1.5, 1000);
    const auto c1 = SnapPeakCentroid(high, 255);
    ASSERT_TRUE(c1.has_value());
    EXPECT_GT(*c1, 253.0f);
    EXPECT_LT(*c1, 255.0f);
    EXPECT_FALSE(SnapPeakCentroid(high, 5000).has_value()); // a cursor far outside finds nothing
    EXPECT_FALSE(SnapPeakCentroid(high, -5000).has_value());
}

TEST(SnapPeakCentroid, NoPeakAndZeroWeight)
{
    std::vector<std::int32_t> v(512, 0);
    EXPECT_FALSE(SnapPeakCentroid(v, 100).has_value());
    v[100] = -7;
    EXPECT_FALSE(SnapPeakCentroid(v, 100).has_value());
    // A positive peak whose neighbours cancel it (a net spectrum): no position.
    v[100] = 10;
    v[101] = -6;
    v[99] = -4;
    EXPECT_FALSE(SnapPeakCentroid(v, 100).has_value());
}

TEST_F(XAxis, SnapPeakPutsTheCursorOnTheRoundedCentroid)
{
    clearSpectrum();
    s.CursorChannel = 500;
    s.LiveSpectrum[503] = 50;
    s.LiveSpectrum[504] = 20;
    SnapPeakClick(s, form);
    EXPECT_NEAR(s.PeakCentroid, 503 + 20.0 / 70, 1e-3);
    EXPECT_EQ(s.CursorChannel, 503);
    EXPECT_EQ(form.Label3.text, "503");
    EXPECT_EQ(form.Edit1.text, "  503.29");
}

TEST_F(XAxis, EveryCursorMoveShowsTheEnergyOfTheNewChannel)
{
    s.EnergyCalibration.Valid = 1;
    s.EnergyCalibration.Slope = 0.5f;
    s.EnergyCalibration.Offset = 10.0f;
    s.EnergyCalibration.UnitName = "keV";
    clearSpectrum();
    window(0, 2047);
    s.CursorChannel = 500;
    s.LiveSpectrum[506] = 80;
    SnapPeakClick(s, form);
    ASSERT_EQ(s.CursorChannel, 506);
    EXPECT_EQ(form.Label8.text, "  263.00");

    window(0, 511); // an arrow moves window and cursor by 10 channels
    int position = 0;
    ScrollBar1Scroll(s, form, ScrollCode::scLineDown, position);
    ASSERT_EQ(s.CursorChannel, 516);
    EXPECT_EQ(form.Label8.text, "  268.00");
}

TEST_F(XAxis, SnapPeakWithNothingToFindChangesNothing)
{
    clearSpectrum();
    s.CursorChannel = 500;
    s.PeakCentroid = 12.5f;
    SnapPeakClick(s, form);
    EXPECT_EQ(s.CursorChannel, 500);
    EXPECT_EQ(s.PeakCentroid, 12.5f);
    EXPECT_EQ(form.Edit1.text, "No Peak");
}

} // namespace
} // namespace detkit
