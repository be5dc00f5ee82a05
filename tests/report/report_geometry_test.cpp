// SPDX-License-Identifier: GPL-3.0-or-later
// The report page's arithmetic: frame, row mapping, count offsets, tick steps,
// tick positions and count labels, as tables of pages and windows.
#include <gtest/gtest.h>

#include <cmath>

#include "report/report_geometry.h"

namespace detkit {
namespace {

TEST(ReportGeometry, FrameOfAPage)
{
    struct Case {
        int PW, PH;
        ReportGeometry expected;
    } cases[] = {
        // A4 at 600 dpi, the whole sheet: the frame is 5963 rows high.
        {4961, 7016, {4961, 7016, 347, 701, 4216, 5963, 49}},
        // Letter at 300 dpi: 2805 rows.
        {2550, 3300, {2550, 3300, 178, 330, 2167, 2805, 25}},
        // Products that are whole numbers in decimal stay whole (20 x 0.85 = 17).
        {100, 20, {100, 20, 7, 2, 85, 17, 1}},
        {1000, 2000, {1000, 2000, 70, 200, 850, 1700, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.PW) + " x " + std::to_string(c.PH));
        const ReportGeometry g = reportGeometry(c.PW, c.PH);
        // Only the five derived fields are compared; `PW` and `PH` in `expected` only repeat the
        // input.
        EXPECT_EQ(g.X0, c.expected.X0);
        EXPECT_EQ(g.Y0, c.expected.Y0);
        EXPECT_EQ(g.XW, c.expected.XW);
        EXPECT_EQ(g.YH, c.expected.YH);
        EXPECT_EQ(g.T, c.expected.T);
    }
}

TEST(ReportGeometry, RowsPerChannelOrChannelsPerRow)
{
    // 2048 channels on 5963 rows: about 2.9 rows each.
    const RowMapping wide = rowMapping(2048, 5963);
    // 2048 channels are fewer than 5963 rows, so each channel gets several rows and `rpc` holds
    // the fraction.
    EXPECT_TRUE(wide.rowsPerChannel());
    EXPECT_FLOAT_EQ(wide.rpc, 5963.0f / 2048.0f);
    // 4096 channels on 2805 rows: one channel a row (the rest are cut).
    const RowMapping narrow = rowMapping(4096, 2805);
    EXPECT_FALSE(narrow.rowsPerChannel());
    EXPECT_EQ(narrow.cpr, 1);
    // 4096 channels on 1490 rows give 2 channels a row. The next two checks put the switch at
    // channels >= rows: 2805 on 2805 is channels per row, 2804 is rows per channel.
    EXPECT_EQ(rowMapping(4096, 1490).cpr, 2);
    EXPECT_EQ(rowMapping(2805, 2805).cpr, 1);
    EXPECT_TRUE(rowMapping(2804, 2805).rowsPerChannel());
}

TEST(ReportGeometry, CountOffsets)
{
    // One decade of the log scale takes 702 columns, and six decades fill the frame.
    const int XW = 4216; // D6 = 702, XW div 6
    // log10(2) x 702 = 211.3 truncates to 211, and half of that is 105. That is the offset a count
    // of one gets with rows per channel, while channels per row gives 0.
    const int halfOfTwo = static_cast<int>(std::log10(2.0) * 702) / 2;
    struct Case {
        const char* name;
        std::int32_t count;
        bool log;
        std::int32_t F;
        bool rpc;
        std::int64_t expected;
    } cases[] = {
        {"log zero", 0, true, 0, true, 0},
        {"log negative", -7, true, 0, true, 0},
        {"log one, rows per channel", 1, true, 0, true, halfOfTwo},
        {"log one, channels per row", 1, true, 0, false, 0},
        {"log ten", 10, true, 0, true, 702},
        {"log a million", 1000000, true, 0, false, 4212},
        {"log 500", 500, true, 0, true, static_cast<std::int64_t>(std::log10(500.0L) * 702)},
        {"linear half scale", 125, false, 250, true, 2108},
        {"linear full scale", 250, false, 250, true, 4216},
        {"linear above, rows per channel: capped", 1000, false, 250, true, 4216},
        {"linear above, channels per row: past the frame", 1000, false, 250, false, 16864},
        {"linear no overflow", 2000000000, false, 1000000000, true, 4216},
        {"linear negative", -25, false, 250, true, -421},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countOffset(c.count, c.log, c.F, XW, c.rpc), c.expected);
    }
}

TEST(ReportGeometry, ChannelStepsByWindowWidth)
{
    // The table puts the step changes just above 4000, 2000, 1000, 500, 200 and 50 channels:
    // 500/100, 250/50, 100/20, 50/10, 10/10, 10/2, then 5/1.
    struct Case {
        std::int64_t N;
        int major, minor;
    } cases[] = {
        {4096, 500, 100},
        {4001, 500, 100},
        {4000, 250, 50},
        {2048, 250, 50},
        {2001, 250, 50},
        {2000, 100, 20},
        {1001, 100, 20},
        {1000, 50, 10},
        {501, 50, 10},
        {500, 10, 10},
        {201, 10, 10},
        // No table row below 201 channels: our own choice.
        {200, 10, 2},
        {51, 10, 2},
        {50, 5, 1},
        {1, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.N);
        const ChannelSteps s = channelSteps(c.N);
        EXPECT_EQ(s.major, c.major);
        EXPECT_EQ(s.minor, c.minor);
    }
}

TEST(ReportGeometry, ChannelTicksOfAWholeSpectrum)
{
    const ReportGeometry g = reportGeometry(4961, 7016);
    std::vector<std::int64_t> majors;
    // Rows come back as the result, and the channel of each tick goes to the vector passed by
    // pointer. Channel 0 and anything past 2048 (2250) are left out.
    const std::vector<int> majorRows = channelTickRows(0, 2048, 250, g, &majors);
    EXPECT_EQ(majors, (std::vector<std::int64_t>{250, 500, 750, 1000, 1250, 1500, 1750, 2000}));
    const float rpc2 = 5963.0f / 2048.0f;
    ASSERT_EQ(majorRows.size(), 8u);
    // A tick's row is channel x rpc + Y0, computed in long double and truncated: 250 x 5963 / 2048
    // gives 727.9, plus 701 makes row 1428.
    EXPECT_EQ(majorRows[0], static_cast<int>(250 * static_cast<long double>(rpc2) + 701));
    EXPECT_EQ(majorRows[7], static_cast<int>(2000 * static_cast<long double>(rpc2) + 701));

    std::vector<std::int64_t> minors;
    channelTickRows(0, 2048, 50, g, &minors);
    // The 40 minor ticks are the multiples of 50 from 50 to 2000; 2050 is past the window's end.
    ASSERT_EQ(minors.size(), 40u);
    EXPECT_EQ(minors.front(), 50);
    EXPECT_EQ(minors.back(), 2000);
}

TEST(ReportGeometry, ChannelTicksOfAWindow)
{
    const ReportGeometry g = reportGeometry(4961, 7016);
    struct Case {
        std::int32_t first;
        std::int64_t N;
        int step;
        std::vector<std::int64_t> channels;
    } cases[] = {
        // The first tick is the first multiple of the step after `first`.
        {100, 300, 10, {110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240, 250,
                        260, 270, 280, 290, 300, 310, 320, 330, 340, 350, 360, 370, 380, 390, 400}},
        {1003, 20, 5, {1005, 1010, 1015, 1020}},
        {0, 4, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        std::vector<std::int64_t> channels;
        const std::vector<int> rows = channelTickRows(c.first, c.N, c.step, g, &channels);
        EXPECT_EQ(channels, c.channels);
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    }
}

TEST(ReportGeometry, CountTicksAndGrid)
{
    const ReportGeometry g = reportGeometry(4961, 7016); // X0 347, XW 4216
    const std::vector<int> log = countTickColumns(g, true);
    // The log scale has nine ticks per decade over six decades plus the closing one: 55. Tick
    // columns start at X0 + 1, and log10(2) x 702 rounds to 211.
    ASSERT_EQ(log.size(), 6u * 9 + 1);
    EXPECT_EQ(log[0], 348); // X0 + 1
    EXPECT_EQ(log[1], 348 + static_cast<int>(std::log10(2.0) * 702 + 0.5));
    EXPECT_EQ(log[9], 348 + 702); // next decade
    EXPECT_EQ(log.back(), 347 + 6 * 702);
    const std::vector<int> linear = countTickColumns(g, false);
    // 4216 / 5 = 843.2, so each linear division is 843 columns wide. Ten ticks per division over
    // five divisions plus the closing one give 51.
    ASSERT_EQ(linear.size(), 5u * 10 + 1);
    EXPECT_EQ(linear[1], 348 + 843 / 10);
    EXPECT_EQ(linear[9], 348 + 9 * 843 / 10);
    EXPECT_EQ(linear.back(), 347 + 5 * 843);

    // Grid lines sit at X0 + 1 plus whole decades (702) or whole linear divisions (843): seven
    // lines on the log scale, six on the linear one.
    EXPECT_EQ(gridColumns(g, true), (std::vector<int>{348, 1050, 1752, 2454, 3156, 3858, 4560}));
    EXPECT_EQ(gridColumns(g, false), (std::vector<int>{348, 1191, 2034, 2877, 3720, 4563}));
}

TEST(ReportGeometry, CountLabels)
{
    const ReportGeometry g = reportGeometry(4961, 7016);
    auto texts = [](const std::vector<AxisLabel>& labels) {
        std::vector<std::string> t;
        for (const AxisLabel& l : labels)
            t.push_back(l.text);
        return t;
    };
    // A full scale of 5000 gives labels in thousands with " k", 2500 and below give plain counts,
    // and 10^9 still ends in " k".
    EXPECT_EQ(texts(countLabels(g, false, 5000)), (std::vector<std::string>{"1 k", "2 k", "3 k", "4 k", "5 k"}));
    EXPECT_EQ(texts(countLabels(g, false, 2500)), (std::vector<std::string>{"500", "1000", "1500", "2000", "2500"}));
    EXPECT_EQ(texts(countLabels(g, false, 250)), (std::vector<std::string>{"50", "100", "150", "200", "250"}));
    EXPECT_EQ(texts(countLabels(g, false, 1000000000)),
              (std::vector<std::string>{"200000 k", "400000 k", "600000 k", "800000 k", "1000000 k"}));
    const std::vector<AxisLabel> log = countLabels(g, true, 250);
    EXPECT_EQ(texts(log),
              (std::vector<std::string>{"10E+00", "10E+01", "10E+02", "10E+03", "10E+04", "10E+05", "10E+06"}));
    // Log labels stand at X0 + T plus one decade each, starting at zero. Linear labels start one
    // division in, because zero has no label.
    EXPECT_EQ(log[0].x, 347 + 49);
    EXPECT_EQ(log[6].x, 347 + 49 + 6 * 702);
    const std::vector<AxisLabel> linear = countLabels(g, false, 5000);
    EXPECT_EQ(linear[0].x, 347 + 49 + 843);
    EXPECT_EQ(linear[4].x, 347 + 49 + 5 * 843);
}

} // namespace
} // namespace detkit
