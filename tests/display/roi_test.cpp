// SPDX-License-Identifier: GPL-3.0-or-later
// Regions of interest: areas against a known baseline, the " ROI" page's
// handlers and messages, and the bands and list the redraw puts on the plot.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "display/display_fixture.h"
#include "display/plot.h"
#include "display/roi.h"

namespace detkit {
namespace {

using test::DisplayFixture;

TEST(RoiAreas, FlatBackgroundOfTen)
{
    std::vector<std::int32_t> v(512, 0);
    for (int c = 97; c <= 113; ++c)
        v[static_cast<std::size_t>(c)] = 10;
    const RoiAreas a = RoiAreasOf(v, 100, 110);
    EXPECT_FLOAT_EQ(a.gross, 110);
    EXPECT_FLOAT_EQ(a.net, 10); // the baseline spans highCh - lowCh channels, one less than the region
}

TEST(RoiAreas, PeakOnALinearBaseline)
{
    // Baseline b(c) = 2c + 40 with a peak of 600 counts on 205..207. The side
    // means are b(lowCh - 2) and b(highCh + 2), which sum to b(lowCh) + b(highCh);
    // the baseline taken is their mean over highCh - lowCh channels, so the
    // net keeps half a channel of baseline at each end: 600 + (b(200) + b(212)) / 2.
    std::vector<std::int32_t> v(1024, 0);
    for (int c = 0; c < 1024; ++c)
        v[static_cast<std::size_t>(c)] = 2 * c + 40;
    v[205] += 100;
    v[206] += 400;
    v[207] += 100;
    const RoiAreas a = RoiAreasOf(v, 200, 212);
    float gross = 600;
    for (int c = 200; c <= 212; ++c)
        gross += static_cast<float>(2 * c + 40);
    EXPECT_FLOAT_EQ(a.gross, gross);
    EXPECT_NEAR(a.net, 600 + (440 + 464) / 2.0, 0.01);
}

TEST(RoiAreas, RegionsAtAndBeyondTheEndsReadOnlyTheSpectrum)
{
    // Exactly the channels in use: any read past them is an error under ASan.
    const std::vector<std::int32_t> v(256, 4);
    struct Case {
        std::int32_t low, high;
        float gross, net;
    };
    const Case cases[] = {
        {0, 9, 40, 22},         // no channels below: the left mean is 0, the right 4
        {1, 9, 36, 36 - 4 * 8}, // one channel below, three above
        {250, 255, 24, 14},     // no channels above
        {-20, 3, 16, 16 - 2 * 23},
        {250, 9000, 24, 24 - 2 * 8750.0f},
        {300, 400, 0, 0}, // all outside: nothing to read at all
        {120, 100, 0, 0}, // lowCh > highCh: nothing, no baseline either
    };
    for (const Case& c : cases) {
        const RoiAreas a = RoiAreasOf(v, c.low, c.high);
        EXPECT_FLOAT_EQ(a.gross, c.gross) << c.low << ".." << c.high;
        EXPECT_FLOAT_EQ(a.net, c.net) << c.low << ".." << c.high;
    }
}

TEST(RoiAreas, AreasBeyondAnIntAreHeldAtItsEnds)
{
    EXPECT_EQ(AreaToInt(123.9f), 123);
    EXPECT_EQ(AreaToInt(-123.9f), -123);
    EXPECT_EQ(AreaToInt(8.8e12f), std::numeric_limits<std::int32_t>::max() - 127);
    EXPECT_EQ(AreaToInt(-8.8e12f), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(AreaToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(RoiName, CutAtSevenBytesOnACharacterBoundary)
{
    EXPECT_EQ(RoiName("Cs-137"), "Cs-137");
    EXPECT_EQ(RoiName("Cs-137x"), "Cs-137x");
    EXPECT_EQ(RoiName("Caesium-137"), "Caesium");
    EXPECT_EQ(RoiName("Cs-137\xC2\xB5"), "Cs-137"); // a two-byte character that would end past the field
    EXPECT_EQ(LeadingChars("\xC2\xB5"
                           "ab",
                           2),
              "\xC2\xB5"
              "a");
    EXPECT_EQ(LeadingChars("K", 2), "K");
}

class RoiPage : public ::testing::Test, protected DisplayFixture {
  protected:
    void select(int item)
    {
        form.ROINoSelect.itemIndex = item;
        ROINoSelectChange(s, form);
    }
    void checkOn(bool on)
    {
        form.ROIOnCheck.checked = on;
        ROIOnCheckClick(s, form);
    }
    // A redraw sets Label7; a marker there shows whether one ran.
    void markNoRedraw() { form.Label7.text = "no redraw"; }
    bool redrawn() const { return form.Label7.text != "no redraw"; }
};

TEST_F(RoiPage, OnWithNothingSelectedOrTheEmptyLastItem)
{
    for (int item : {-1, 16}) {
        markNoRedraw();
        select(item);
        checkOn(true);
        EXPECT_EQ(form.Edit1.text, "Error ! ROI # Unknown");
        EXPECT_FALSE(redrawn());
    }
    for (const RoiEntry& r : s.RoiTable)
        EXPECT_EQ(r.used, 0);
}

TEST_F(RoiPage, OnStoresTheFieldsAndRedraws)
{
    select(4);
    form.EditROILow.text = "640";
    form.EditROIHigh.text = " 690 ";
    form.Element.text = "Cs-137-peak";
    form.ROIColor.color = clYellow;
    markNoRedraw();
    checkOn(true);
    const RoiEntry& r = s.RoiTable[4];
    EXPECT_EQ(r.lowCh, 640);
    EXPECT_EQ(r.highCh, 690);
    EXPECT_EQ(r.name, "Cs-137-");
    EXPECT_EQ(r.color, static_cast<std::int32_t>(clYellow));
    EXPECT_EQ(r.used, 1);
    EXPECT_EQ(r.on, 1);
    EXPECT_TRUE(redrawn());

    checkOn(false);
    EXPECT_EQ(r.on, 0);
    EXPECT_EQ(r.used, 1);
}

TEST_F(RoiPage, BadLimitsStoreNothingAndDoNotRedraw)
{
    select(2);
    s.RoiTable[2].lowCh = 1;
    s.RoiTable[2].highCh = 2;
    form.EditROILow.text = "abc";
    form.EditROIHigh.text = "200";
    markNoRedraw();
    checkOn(true);
    EXPECT_EQ(form.Edit1.text, "Error ! ROI LowCh");
    EXPECT_EQ(s.RoiTable[2].lowCh, 1);

    form.EditROILow.text = "100";
    form.EditROIHigh.text = "9999999999";
    checkOn(true);
    EXPECT_EQ(form.Edit1.text, "Error ! ROI HighCh");
    EXPECT_EQ(s.RoiTable[2].lowCh, 1); // a region half-changed would be neither
    EXPECT_EQ(s.RoiTable[2].highCh, 2);
    EXPECT_EQ(s.RoiTable[2].on, 0);
    EXPECT_FALSE(redrawn());
}

// Fault: a low channel above the high one was taken silently (a region with no channels).
TEST_F(RoiPage, LowAboveHighIsRefusedWithAMessage)
{
    struct Case {
        const char* low;
        const char* high;
        bool taken;
    } cases[] = {{"700", "640", false}, {"641", "640", false}, {"640", "640", true}, {"0", "4095", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.low) + ".." + c.high);
        s.RoiTable[6] = RoiEntry{};
        select(6);
        form.Edit1.text = "Status";
        form.EditROILow.text = c.low;
        form.EditROIHigh.text = c.high;
        markNoRedraw();
        checkOn(true);
        EXPECT_EQ(s.RoiTable[6].on, c.taken ? 1 : 0);
        EXPECT_EQ(form.ROIOnCheck.checked, c.taken);
        EXPECT_EQ(redrawn(), c.taken);
        EXPECT_EQ(form.Edit1.text, c.taken ? "Status" : "Error ! ROI LowCh > HighCh");
        if (!c.taken) {
            EXPECT_EQ(s.RoiTable[6].used, 0);
        }
    }
}

// Fault: the analysis's "K-40" window (686-756 of the compressed spectrum)
// stayed on over new 2048-channel acquisitions.
TEST(SwitchOffAnalysisRegions, TheAnalysisWindowsGoTheOperatorsStay)
{
    SharedState s;
    for (RoiEntry& r : s.RoiTable)
        r.on = 1;
    s.RoiTable[0].name = "K-40";
    SwitchOffAnalysisRegions(s);
    EXPECT_EQ(s.RoiTable[0].on, 0);
    EXPECT_EQ(s.RoiTable[1].on, 0);
    EXPECT_EQ(s.RoiTable[2].on, 0);
    EXPECT_EQ(s.RoiTable[3].on, 1);

    s.RoiTable[0].on = 1;
    s.RoiTable[0].name = "Pb-214"; // the operator's own region 0
    SwitchOffAnalysisRegions(s);
    EXPECT_EQ(s.RoiTable[0].on, 1);
}

TEST_F(RoiPage, SelectingShowsAUsedEntryAndResetsAnUnusedOne)
{
    RoiEntry& used = s.RoiTable[7];
    used = {1, 0, "K-40", 1400, 1520, static_cast<std::int32_t>(clGreen), 0, 0};
    select(7);
    EXPECT_EQ(form.EditROILow.text, "1400");
    EXPECT_EQ(form.EditROIHigh.text, "1520");
    EXPECT_EQ(form.Element.text, "K-40");
    EXPECT_EQ(form.ROIColor.color, clGreen);

    // Limits from a file but never switched on: the page shows zeros, not them.
    s.RoiTable[8].lowCh = 300;
    form.ROIOnCheck.checked = false;
    select(8);
    EXPECT_EQ(form.EditROILow.text, "0");
    EXPECT_EQ(form.EditROIHigh.text, "0");
    EXPECT_EQ(form.Element.text, "");
    EXPECT_EQ(form.ROIColor.color, clBlue);
}

TEST_F(RoiPage, SelectingAnUnusedEntryWithOnCheckedSwitchesItOff)
{
    s.RoiTable[9].on = 1; // on from elsewhere, never switched on here
    form.ROIOnCheck.checked = true;
    select(9);
    EXPECT_FALSE(form.ROIOnCheck.checked);
    EXPECT_EQ(s.RoiTable[9].on, 0);
}

TEST_F(RoiPage, TheEmptyLastItemAddressesNoEntry)
{
    form.EditROILow.text = "5";
    select(16);
    EXPECT_EQ(form.EditROILow.text, "5");
}

TEST_F(RoiPage, ChannelBoxesCopyTheCursorAndClearThemselves)
{
    s.CursorChannel = 1024;
    form.ROILowCh.checked = true;
    ROILowChClick(s, form);
    EXPECT_EQ(form.EditROILow.text, "1024");
    EXPECT_FALSE(form.ROILowCh.checked);
    form.ROIHighCh.checked = true;
    ROIHighChClick(s, form);
    EXPECT_EQ(form.EditROIHigh.text, "1024");
    EXPECT_FALSE(form.ROIHighCh.checked);
}

TEST_F(RoiPage, TypingChecksTheNumber)
{
    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"12", true}, {" -3", true}, {"", false}, {"1.5", false}, {"x", false}};
    for (const auto& c : cases) {
        form.Edit1.text = "Status";
        form.EditROILow.text = c.text;
        EditROILowChange(s, form);
        EXPECT_EQ(form.Edit1.text, c.ok ? "Status" : "Error ! ROI LowCh") << c.text;
        form.Edit1.text = "Status";
        form.EditROIHigh.text = c.text;
        EditROIHighChange(s, form);
        EXPECT_EQ(form.Edit1.text, c.ok ? "Status" : "Error ! ROI HighCh") << c.text;
    }
}

class RoiPlot : public ::testing::Test, protected DisplayFixture {
  protected:
    RoiPlot()
    {
        clearSpectrum();
        window(0, 2047);
        for (int c = 380; c <= 460; ++c)
            s.LiveSpectrum[static_cast<std::size_t>(c)] = 100; // log scale: row 312 - 104 = 208
    }
    void region(int i, int low, int high, Color c)
    {
        s.RoiTable[static_cast<std::size_t>(i)] = {1, 1, "Cs-137", low, high, static_cast<std::int32_t>(c), 0, 0};
    }
    const Canvas& plot() const { return s.surfaces.PlotImage; }
};

TEST_F(RoiPlot, BandFillsTheRegionsColumnsUnderTheTrace)
{
    region(0, 400, 440, clYellow);
    PaintBox1Paint(s, form);
    // Below the label, which stands over the band's first columns.
    const auto bandRows = [&](int x) {
        test::Rows rows = test::rowsOf(plot(), x, clYellow);
        std::erase_if(rows, [](int y) { return y < 206; });
        return rows;
    };
    EXPECT_EQ(bandRows(100), test::rowRange(209, 311));
    EXPECT_EQ(bandRows(109), test::rowRange(209, 311));
    EXPECT_TRUE(bandRows(110).empty()); // the last channel's column
    EXPECT_TRUE(bandRows(99).empty());
    // The label: 18 pixels above the band's highest point, 6 left of its first column.
    EXPECT_GT(test::countPixels(plot(), {94, 190, 110, 206}, clYellow), 0);
    EXPECT_EQ(s.RoiTable[0].gross, 4100);
    EXPECT_EQ(s.RoiTable[0].net, 4100 - 4000);
}

TEST_F(RoiPlot, ListRowsForEveryEntryOnAndBandsOnlyInsideThePlot)
{
    region(3, 1900, 2100, clFuchsia); // its last channel is off the plot: listed, no band
    region(12, 400, 440, clRed);      // entries 10..15 are never drawn
    s.RoiTable[12].gross = -1;
    s.CursorChannel = 0; // no red cursor mark
    PaintBox1Paint(s, form);
    // Name in the entry's colour at (420, 95), the areas in aqua right-aligned to 510.
    EXPECT_GT(test::countPixels(plot(), {420, 95, 470, 108}, clFuchsia), 0);
    EXPECT_GT(test::countPixels(plot(), {440, 95, 511, 121}, clAqua), 0);
    EXPECT_EQ(test::countPixels(plot(), {0, 0, 420, 312}, clFuchsia), 0);
    EXPECT_EQ(test::countPixels(plot(), {0, 0, 512, 312}, clRed), 0);
    EXPECT_EQ(s.RoiTable[12].gross, -1);
    EXPECT_EQ(s.RoiTable[3].gross, 0);
}

// A long name beside a gross area of many digits: the name is cut with its
// dots so that it ends kRoiNameGap before the figure, which stays whole; a
// short area leaves the name whole.
TEST_F(RoiPlot, ANameStopsShortOfItsGrossAreaHoweverManyDigits)
{
    struct Case {
        const char* name;
        std::int32_t counts;
    };
    for (const Case c : {Case{"Cs-137", 7}, Case{"WWWWWWW", 7}, Case{"Cs-137", 999999}, Case{"WWWWWWW", 1234567},
                         Case{"Cs-137", 87654321}, Case{"WWWWWWW", 987654336}, Case{"Cs-137", -987654336}}) {
        clearSpectrum();
        s.LiveSpectrum[1000] = c.counts;
        s.RoiTable[4] = {1, 1, c.name, 1000, 1000, static_cast<std::int32_t>(clYellow), 0, 0};
        s.CursorChannel = 0;
        PaintBox1Paint(s, form);
        const int top = kRoiListPitch * 4 + 5;
        const int bottom = top + plot().TextHeight("0");
        int nameRight = -1;
        int figureLeft = plot().width();
        for (int x = kRoiListX - 2; x < plot().width(); ++x)
            for (int y = top; y < bottom; ++y) {
                if (plot().Pixels(x, y) == clYellow)
                    nameRight = x;
                if (plot().Pixels(x, y) == clAqua)
                    figureLeft = std::min(figureLeft, x);
            }
        const std::string what = std::string(c.name) + " " + std::to_string(c.counts);
        EXPECT_GE(nameRight, kRoiListX) << what;
        EXPECT_LT(nameRight, figureLeft - kRoiNameGap + 1) << what;
        // The figure whole: its left edge where the whole text right-aligned puts it.
        EXPECT_NEAR(figureLeft, kRoiListRight - plot().TextWidth(std::to_string(c.counts) + ".0"), 2) << what;
        // Cut only when the whole name would come closer than the gap: a
        // whole name reaches as far as its width.
        const int nameWidth = plot().TextWidth(c.name);
        const bool fits = kRoiListX + nameWidth + kRoiNameGap <= figureLeft;
        EXPECT_EQ(nameRight >= kRoiListX + nameWidth - 3, fits) << what;
        if (std::string(c.name) == "Cs-137" && c.counts == 7) {
            EXPECT_TRUE(fits); // a usual name beside a usual area is never cut
        }
    }
}

// Fault: a spectrum read without regions left the old ones on, listed and drawn at 0 to 0.
TEST_F(RoiPlot, ARegionAtZeroToZeroIsNotDrawn)
{
    s.CursorChannel = 1000;
    region(3, 0, 0, clFuchsia);
    region(4, 0, 1, clYellow); // channels 0 and 1: a region all the same
    PaintBox1Paint(s, form);
    EXPECT_EQ(test::countPixels(plot(), {0, 0, 512, 312}, clFuchsia), 0);
    EXPECT_GT(test::countPixels(plot(), {420, 125, 470, 138}, clYellow), 0);
    EXPECT_EQ(s.RoiTable[3].on, 1); // still on: a spectrum that has it shows it again
}

TEST_F(RoiPlot, RegionsCutByTheWindowAndTheSpectrumAreSafe)
{
    s.ChannelCount = 256;
    window(0, 255);
    for (int c = 0; c < 256; ++c)
        s.LiveSpectrum[static_cast<std::size_t>(c)] = 100;
    region(0, -10, 5, clYellow);
    region(1, 250, 300, clGreen);
    region(2, 200, 100, clNavy);
    region(3, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), clTeal);
    PaintBox1Paint(s, form);
    EXPECT_EQ(s.RoiTable[0].gross, 600);
    EXPECT_EQ(s.RoiTable[3].gross, 25600);
    // Zoomed in (2 pixels per channel), -10..5 starts left of the plot: columns 0..9.
    EXPECT_FALSE(test::rowsOf(plot(), 9, clYellow).empty());
    EXPECT_TRUE(test::rowsOf(plot(), 10, clYellow).empty());
}

} // namespace
} // namespace detkit
