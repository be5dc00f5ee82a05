// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "display/readout.h"
#include "platform/format.h"
#include "state/shared_state.h"

namespace detkit {
namespace {

// Pixels of colour `c` inside [x0, x1) x [y0, y1).
struct Ink {
    int count = 0;
    int rightmost = -1;
};

Ink inkOf(const Canvas& canvas, Color c, int x0, int x1, int y0, int y1)
{
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (canvas.Pixels(x, y) == c) {
                ++ink.count;
                ink.rightmost = std::max(ink.rightmost, x);
            }
    return ink;
}

struct ReadoutTest : ::testing::Test {
    SharedState s;
    Canvas& plot = s.surfaces.PlotImage;

    void SetUp() override
    {
        s.TextColor = clYellow; // distinct from every fixed colour of the readout
        s.DataFileName = "soil.dat";
        std::strcpy(s.WorkingHeader.comment.data(), "wheat");
    }
    Ink statusLine(Color c) const { return inkOf(plot, c, 50, 170, 5, 18); }
};

TEST_F(ReadoutTest, RateReadsZeroWithoutAcquisition)
{
    s.Acquiring = 0;
    s.CountRate = 123456.0f; // the total count the last read left
    DrawHeaderValues(s);
    EXPECT_EQ(s.CountRate, 0.0f);

    // The same pixels as "    0.00" right-aligned at 375.
    Canvas expected(plot.width(), plot.height(), clBlack);
    expected.setFontColor(clAqua);
    expected.TextOut(375 - expected.TextWidth("    0.00"), 5, "    0.00");
    for (int y = 5; y < 18; ++y)
        for (int x = 300; x < 380; ++x)
            ASSERT_EQ(plot.Pixels(x, y), expected.Pixels(x, y)) << x << "," << y;
}

TEST_F(ReadoutTest, PresetRightEdgeAt175)
{
    s.AcquisitionTimes.presetTime = 36000;
    DrawHeaderValues(s);
    const Ink preset = inkOf(plot, clAqua, 60, 180, 5, 18);
    ASSERT_GT(preset.count, 0);
    EXPECT_LE(preset.rightmost, 175);
    EXPECT_GE(preset.rightmost, 171);
}

TEST_F(ReadoutTest, AcquisitionMarkerInRedWhileAcquiring)
{
    s.Acquiring = 1;
    s.CountRate = 12.5f;
    DrawHeaderValues(s);
    EXPECT_EQ(s.CountRate, 12.5f);
    EXPECT_GT(statusLine(clRed).count, 0);
    EXPECT_EQ(statusLine(clYellow).count, 0);                   // no file name under the marker
    EXPECT_GT(inkOf(plot, clYellow, 50, 170, 18, 31).count, 0); // the comment
}

TEST_F(ReadoutTest, FileNameInTextColorOtherwise)
{
    DrawHeaderValues(s);
    EXPECT_EQ(statusLine(clRed).count, 0);
    EXPECT_GT(statusLine(clYellow).count, 0);
}

// Fault: a comment longer than about 14 characters ran over the real time.
TEST_F(ReadoutTest, LongNameAndCommentEndBeforeTheTimes)
{
    struct Case {
        const char* comment;
        std::int32_t realTime;
        bool cut;
    } cases[] = {
        {"wheat", 36000, false},
        {"rice from the north field, lot 7", 36000, true},
        {"rice from the north field, lot 7", 2147483647, true}, // the widest time there is
        {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        plot.Fill(clBlack);
        setHeaderText(s.WorkingHeader.comment, c.comment);
        s.DataFileName = std::string("a very long file name of a sample ") + c.comment + ".dat";
        s.AcquisitionTimes.realTime = c.realTime;
        s.AcquisitionTimes.presetTime = c.realTime;
        DrawHeaderValues(s);
        const std::string real = Format("%8.1f", c.realTime * 0.1);
        const int timeLeft = 175 - plot.TextWidth(real.substr(real.find_first_not_of(' ')));
        for (int y : {5, 18}) {
            const Ink text = inkOf(plot, clYellow, 0, plot.width(), y, y + 13);
            ASSERT_GT(text.count, 0);
            EXPECT_LT(text.rightmost, timeLeft) << "row " << y;
        }
        // The time itself is whole: all its aqua pixels as drawn alone.
        Canvas alone(plot.width(), plot.height(), clBlack);
        alone.setFontColor(clAqua);
        alone.TextOut(175 - alone.TextWidth(real), 18, real);
        EXPECT_EQ(inkOf(plot, clAqua, 0, 180, 18, 31).count, inkOf(alone, clAqua, 0, 180, 18, 31).count);
    }
}

TEST_F(ReadoutTest, TotalCountBelongsToTheSpectrumBesideTheTimes)
{
    s.StatusBlock.bytes[StatusBlock::totalCountsOffset] = 0xBA; // 12 730 from the analyser
    s.StatusBlock.bytes[StatusBlock::totalCountsOffset + 1] = 0x31;
    s.ChannelCount = 512;
    std::fill_n(s.LiveSpectrum.begin(), 512, 241);
    s.LiveSpectrum[0] += 376;      // 123 768 in the channels in use
    s.LiveSpectrum[512] = 1000000; // past them: not counted
    struct Case {
        std::int32_t acquiring;
        const char* name;
        std::int64_t total;
        const char* shown;
    } cases[] = {
        {0, "soil.dat", 123768, "  123.77"}, // a file or slot on display: its own total
        {0, "MCA", 12730, "   12.73"},       // the analyser's spectrum: the analyser's total
        {1, "soil.dat", 12730, "   12.73"},  // acquiring: the analyser's, whatever the name
        {0, "", 123768, "  123.77"},         // nothing named yet: what is plotted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.Acquiring = c.acquiring;
        s.DataFileName = c.name;
        EXPECT_EQ(displayedTotalCounts(s), c.total);
        plot.Fill(clBlack);
        DrawHeaderValues(s);
        Canvas expected(plot.width(), plot.height(), clBlack);
        expected.setFontColor(clAqua);
        expected.TextOut(375 - expected.TextWidth(c.shown), 18, c.shown);
        for (int y = 18; y < 31; ++y)
            for (int x = 300; x < 380; ++x)
                ASSERT_EQ(plot.Pixels(x, y), expected.Pixels(x, y)) << x << "," << y;
    }
}

TEST_F(ReadoutTest, FullScaleLabelOnlyWhenLinear)
{
    const auto labelInk = [&] { return inkOf(plot, clYellow, 0, 48, 18, 31); };
    s.FullScaleIndex = 14;
    s.LogScale = 1;
    DrawHeaderValues(s);
    EXPECT_EQ(labelInk().count, 0);

    s.LogScale = 0;
    DrawHeaderValues(s);
    Canvas expected(plot.width(), plot.height(), clBlack);
    expected.setFontColor(clYellow);
    expected.TextOut(10, 18, "2,5M");
    for (int y = 18; y < 31; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(plot.Pixels(x, y), expected.Pixels(x, y)) << x << "," << y;

    // A step the analyser reports beyond the ladder shows no label rather than reading past it.
    plot.Fill(clBlack);
    s.FullScaleIndex = 40;
    DrawHeaderValues(s);
    EXPECT_EQ(labelInk().count, 0);
}

} // namespace
} // namespace detkit
