// SPDX-License-Identifier: GPL-3.0-or-later
// The report page as built and as painted: the trace's mapping and colour,
// the cut of a long window, the linear cap, the texts and where they stand,
// and a painted page checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <algorithm>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>

#include "report/report_font.h"
#include "report/report_page.h"
#include "state/shared_state.h"

namespace detkit {
namespace {

struct PageFixture : ::testing::Test {
    std::vector<std::int32_t> spectrum = std::vector<std::int32_t>(4096, 0);
    ReportInputs in;

    void SetUp() override
    {
        in.first = 0;
        in.last = 2047;
        in.spectrum = std::span<const std::int32_t>(spectrum).first(2048);
        in.traceColor = clLime;
        in.fileName = "soil.dat";
        in.now = {2026, 12, 12, 9, 5, 7, 0};
    }
    void window(std::int32_t first, std::int32_t last, std::size_t channels)
    {
        in.first = first;
        in.last = last;
        in.spectrum = std::span<const std::int32_t>(spectrum).first(channels);
    }
    static const ReportText* findText(const ReportPage& p, const std::string& text)
    {
        for (const ReportText& t : p.texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
};

// The x of the trace at row y of the page (the last point on that row).
int traceXAt(const ReportPage& p, int y)
{
    int x = -1;
    for (const QPoint& pt : p.trace)
        if (pt.y() == y)
            x = pt.x();
    return x;
}

TEST_F(PageFixture, WholeSpectrumOnA4IsBlackWithRowsPerChannel)
{
    spectrum[1024] = 1000;
    const ReportPage p = buildReportPage(in, 4961, 7016);
    EXPECT_EQ(p.g.YH, 5963);
    EXPECT_TRUE(p.mapping.rowsPerChannel());
    EXPECT_EQ(p.traceColor, clBlack);
    // Row 0, then two points per later row.
    EXPECT_EQ(p.trace.size(), 1u + 2u * 5962);
    EXPECT_EQ(p.trace.front(), QPoint(p.g.X0, p.g.Y0));
    // The rows of channel 1024 stand three decades across the frame.
    const auto rowOf = [&](int ch) {
        return static_cast<int>(std::ceil(ch * static_cast<long double>(p.mapping.rpc)));
    };
    const int spikeX = p.g.X0 + static_cast<int>(3 * static_cast<long double>(p.g.XW / 6));
    EXPECT_EQ(traceXAt(p, p.g.Y0 + rowOf(1024)), spikeX);
    EXPECT_EQ(traceXAt(p, p.g.Y0 + rowOf(1024) - 1), p.g.X0);
    EXPECT_EQ(traceXAt(p, p.g.Y0 + rowOf(1025)), p.g.X0);
}

TEST_F(PageFixture, LongWindowOnAShortFrameIsCutAndInTraceColour)
{
    window(0, 4095, 4096);
    spectrum[100] = 10;
    spectrum[3000] = 1000000; // beyond the first 2805 channels: not drawn
    const ReportPage p = buildReportPage(in, 2550, 3300);
    EXPECT_EQ(p.g.YH, 2805);
    EXPECT_EQ(p.mapping.cpr, 1);
    EXPECT_EQ(p.traceColor, clLime);
    EXPECT_EQ(p.trace.size(), 1u + 2u * 2804);
    EXPECT_EQ(p.trace.back().y(), p.g.Y0 + 2804 + 1);
    EXPECT_EQ(traceXAt(p, p.g.Y0 + 100), p.g.X0 + p.g.XW / 6);
    for (const QPoint& pt : p.trace)
        ASSERT_LT(pt.x(), p.g.X0 + p.g.XW / 2);
}

TEST_F(PageFixture, ChannelsPerRowTakeTheLargestOfTheirChannels)
{
    window(0, 4095, 4096);
    spectrum[2 * 300 + 1] = 100;                          // row 300 shows channels 600 and 601
    const ReportPage p = buildReportPage(in, 1240, 1754); // YH 1490: cpr 2
    ASSERT_EQ(p.mapping.cpr, 2);
    EXPECT_EQ(traceXAt(p, p.g.Y0 + 300), p.g.X0 + 2 * (p.g.XW / 6));
    EXPECT_EQ(traceXAt(p, p.g.Y0 + 301), p.g.X0);
}

TEST_F(PageFixture, LinearCountAboveFullScale)
{
    in.logScale = false;
    in.fullScale = 250;
    spectrum[10] = 400;
    // Rows per channel: stops at the frame.
    const ReportPage rpc = buildReportPage(in, 4961, 7016);
    const int row = static_cast<int>(std::ceil(10 * static_cast<long double>(rpc.mapping.rpc)));
    EXPECT_EQ(traceXAt(rpc, rpc.g.Y0 + row), rpc.g.X0 + rpc.g.XW);
    // Channels per row: runs past it (held at the paper's edge).
    window(0, 4095, 4096);
    const ReportPage cpr = buildReportPage(in, 2550, 3300);
    EXPECT_EQ(traceXAt(cpr, cpr.g.Y0 + 10), std::min(cpr.g.X0 + 400 * cpr.g.XW / 250, cpr.g.PW));
    EXPECT_GT(traceXAt(cpr, cpr.g.Y0 + 10), cpr.g.X0 + cpr.g.XW);
}

TEST_F(PageFixture, TraceEndsAtTheLastChannelInUse)
{
    // A window reaching past the spectrum (from an analyser) reads nothing beyond it.
    window(0, 1023, 512);
    const ReportPage p = buildReportPage(in, 4961, 7016);
    ASSERT_TRUE(p.mapping.rowsPerChannel());
    const int lastRow = p.trace.back().y() - 1 - p.g.Y0;
    EXPECT_LT(static_cast<int>(lastRow / static_cast<long double>(p.mapping.rpc)), 512);
    EXPECT_GE(static_cast<int>((lastRow + 1) / static_cast<long double>(p.mapping.rpc)), 512);
}

TEST_F(PageFixture, TextsAndWhereTheyStand)
{
    in.header.acqYear = 2026;
    in.header.acqMonth = 3;
    in.header.acqDay = 4;
    in.header.acqHour = 5;
    in.header.acqMinute = 6;
    in.header.acqSecond = 7;
    setHeaderText(in.header.comment, "rice, 1 kg");
    setHeaderText(in.header.sampleId, "S-17");
    in.realTime = 36005;
    in.liveTime = 35000;
    const ReportPage p = buildReportPage(in, 4961, 7016);
    const ReportGeometry& g = p.g; // X0 347, Y0 701, XW 4216, YH 5963, T 49

    struct Expect {
        std::string text;
        int x, y, height;
        bool rotated;
    } expects[] = {
        {"0", 347, 701, 49, true},
        {"2047", 347, 701 + 5963 - 98, 49, true},
        {"250", 347 - 49,
         static_cast<int>(static_cast<int>(250 * static_cast<long double>(5963.0f / 2048.0f) + 701) - 0.7L * 49), 49,
         true},
        {"10E+03", 347 + 49 + 3 * 702, static_cast<int>(701 - 3.5L * 49), 49, true},
        {"Reporting Date: ", static_cast<int>(347 + 4216 + 1.1L * 49), static_cast<int>(701 + 0.05L * 5963), 49, true},
        {"File  Name: ", 347 + 4216 - 49, static_cast<int>(701 + 0.8L * 5963), 49, true},
        {"soil.dat", 347 + 4216 - 49, static_cast<int>(701 + 0.85L * 5963), 49, true},
        {"rice, 1 kg", static_cast<int>(347 + 4216 - 2.5L * 49), static_cast<int>(701 + 0.85L * 5963), 49, true},
        {"2026 / 3 / 4   5 : 6 : 7", 347 + 4216 - 4 * 49, static_cast<int>(701 + 0.85L * 5963), 49, true},
        {"  3600.5", static_cast<int>(347 + 4216 - 5.5L * 49), static_cast<int>(701 + 0.85L * 5963), 49, true},
        {"  3500.0", 347 + 4216 - 7 * 49, static_cast<int>(701 + 0.85L * 5963), 49, true},
        {"S-17", static_cast<int>(347 + 4216 - 8.5L * 49), static_cast<int>(701 + 0.85L * 5963), 49, true},
        {"E n e r g y  [  C h a n n e l  ]", 347 - 98, static_cast<int>(701 + 0.4L * 5963), 73, true},
        {"K O R B [  T e s s a l o r a n  C o . ,]", static_cast<int>(347 + 4216 + 1.7L * 49),
         static_cast<int>(701 + 0.4L * 5963), 73, true},
        {"I n t e n s i t y  [  C o u n t s  ]", static_cast<int>(347 + 0.4L * 4216), 701 - 7 * 49, 73, false},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.text);
        const ReportText* t = findText(p, e.text);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->x, e.x);
        EXPECT_EQ(t->y, e.y);
        EXPECT_EQ(t->height, e.height);
        EXPECT_EQ(t->rotated, e.rotated);
    }
    EXPECT_EQ(g.T, 49);
    // The reporting date and time under "Reporting Date: ", each clear of the
    // one before it, the time without leading blanks.
    const ReportText* label = findText(p, "Reporting Date: ");
    const ReportText* date = findText(p, ShortDateString(in.now));
    std::string time = LongTimeString(in.now);
    time.erase(0, time.find_first_not_of(' '));
    const ReportText* clock = findText(p, time);
    ASSERT_TRUE(label && date && clock);
    EXPECT_GE(date->y, static_cast<int>(701 + 0.05L * 5963 + 7 * 49));
    EXPECT_GT(date->y, reportTextRect(*label).bottom());
    EXPECT_GT(clock->y, reportTextRect(*date).bottom());
    EXPECT_EQ(date->x, label->x);
    EXPECT_EQ(clock->x, label->x);
}

// The result block of a calculation on the page: every figure "%12.1f"
// prints with up to nine digits, its mark and the verdict stand clear of each
// other and of everything else on the sheet.
TEST_F(PageFixture, ResultBlockStandsClearOfEveryOtherText)
{
    const ReportPage plain = buildReportPage(in, 4961, 7016);
    const float figures[][2] = {{499.4f, 264.2f}, {-12.3f, 1139.9f}, {-987654321.0f, 987654321.0f}};
    for (const auto& fig : figures) {
        SCOPED_TRACE(fig[0]);
        in.resultRows = ActivityResults{{{"Cs-All", fig[0], fig[1]},
                                         {"Cs-134", -fig[0], fig[1]},
                                         {"Cs-137", fig[0] / 3, fig[1] / 2},
                                         {"K-40", fig[0], fig[1] / 7}}};
        ResultMarks m;
        m.rows = {"detected", "n.d. < 999999.9", "n.d.", "n.d. < 1.23e+08"};
        m.verdict = "Cs-134 + Cs-137 (General foods 100): Detection limit too high for screening (y# > limit/4)";
        in.resultMarks = m;
        in.resultLines = {"Warning: the background is 45 days older than the sample"};
        const ReportPage p = buildReportPage(in, 4961, 7016);
        ASSERT_EQ(p.texts.size(), plain.texts.size() + 4 * 7 + 1 + 1);
        const QRect sheet(0, 0, 4961, 7016);
        std::vector<QRect> added;
        for (const ReportText& t : p.texts)
            if (std::find_if(plain.texts.begin(), plain.texts.end(), [&](const ReportText& o) {
                    return o.text == t.text && o.x == t.x && o.y == t.y;
                }) == plain.texts.end())
                added.push_back(reportTextRect(t));
        ASSERT_EQ(added.size(), 4u * 7 + 1 + 1);
        for (const ReportText& t : p.texts) {
            const QRect r = reportTextRect(t);
            if (std::find(added.begin(), added.end(), r) == added.end())
                continue;
            EXPECT_TRUE(sheet.contains(r)) << t.text;
            for (const ReportText& o : p.texts) {
                if (&o != &t) {
                    EXPECT_FALSE(r.intersects(reportTextRect(o))) << t.text << " / " << o.text;
                }
            }
        }
        // The analysis's own lines follow the block.
        const ReportText* warning = findText(p, in.resultLines[0]);
        ASSERT_NE(warning, nullptr);
        EXPECT_LT(warning->x, findText(p, m.verdict)->x);
    }
}

// The analysis's lines go in columns left of the data; everything else stays.
TEST_F(PageFixture, ResultLinesAddColumnsAndMoveNothing)
{
    const ReportPage plain = buildReportPage(in, 4961, 7016);
    in.resultLines = {"Details Cs-All: 127.3 +/- 13.1 Bq/Kg", "Corrected Cs-All: 2.5 +/- 11.7 Bq/Kg n.d."};
    const ReportPage p = buildReportPage(in, 4961, 7016);
    ASSERT_EQ(p.texts.size(), plain.texts.size() + 2);
    const auto placed = [&](const ReportPage& page) {
        std::vector<std::tuple<std::string, int, int, int>> out;
        for (const ReportText& t : page.texts)
            if (t.text != in.resultLines[0] && t.text != in.resultLines[1])
                out.emplace_back(t.text, t.x, t.y, t.height);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(placed(p), placed(plain));
    EXPECT_EQ(p.trace, plain.trace);
    const ReportText* details = findText(p, in.resultLines[0]);
    const ReportText* corrected = findText(p, in.resultLines[1]);
    ASSERT_TRUE(details && corrected);
    EXPECT_EQ(details->x, 347 + 4216 - 10 * 49);
    EXPECT_EQ(corrected->x, static_cast<int>(347 + 4216 - 11.5L * 49));
    EXPECT_EQ(details->y, static_cast<int>(701 + 0.8L * 5963));
    EXPECT_TRUE(corrected->rotated);
}

TEST_F(PageFixture, ChannelTicksOfTheWholeSpectrum)
{
    const ReportPage p = buildReportPage(in, 4961, 7016);
    EXPECT_EQ(p.steps.major, 250);
    EXPECT_EQ(p.steps.minor, 50);
    // Both ends, 40 minor ticks (50 .. 2000), 8 major ones (250 .. 2000).
    ASSERT_EQ(p.channelTicks.size(), 2u + 40 + 8);
    const int minorEnd = static_cast<int>(347 - 0.5L * 49);
    EXPECT_EQ(std::count_if(p.channelTicks.begin(), p.channelTicks.end(),
                            [&](const ReportLine& l) { return l.x1 == minorEnd; }),
              40);
    for (const char* label : {"250", "500", "750", "1000", "1250", "1500", "1750", "2000"})
        EXPECT_NE(findText(p, label), nullptr) << label;
    EXPECT_EQ(findText(p, "2250"), nullptr);
    EXPECT_EQ(p.countTicks.size(), 55u);
    EXPECT_EQ(p.grid.size(), 7u);
}

TEST(ReportFont, TahomaOrItsStandIn)
{
    const QFont f = reportFont(49);
    const QFontMetrics m(f);
    // The cell height asked for, within rounding of the em size.
    EXPECT_NEAR(m.ascent() + m.descent(), 49, 2);
    EXPECT_FALSE(reportFontFamily().isEmpty());
}

// The non-white pixels of an image: their bounding box.
QRect inkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

TEST(ReportPaint, RotatedTextRunsDownWithItsTopsToTheRight)
{
    ReportPage p;
    p.texts.push_back({300, 100, "Reporting Date: ", 40});
    QImage image(400, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintReportPage(painter, p);
    }
    const QRect box = inkBox(image);
    ASSERT_FALSE(box.isNull());
    EXPECT_LE(box.right(), 300);
    EXPECT_GE(box.left(), 300 - 40 - 2); // one cell high, give or take the em size rounding
    EXPECT_GE(box.top(), 100);
    EXPECT_GT(box.height(), 5 * box.width());
}

TEST_F(PageFixture, PaintedPage)
{
    // A4 at 150 dpi: 1240 x 1754, frame 1490 rows; 512 channels: rows per channel, black.
    window(0, 511, 512);
    for (std::size_t c = 0; c < 512; ++c)
        spectrum[c] = 100;
    QImage image(1240, 1754, QImage::Format_RGB32);
    image.fill(Qt::white);
    const ReportPage p = buildReportPage(in, image.width(), image.height());
    {
        QPainter painter(&image);
        paintReportPage(painter, p);
    }
    const ReportGeometry& g = p.g; // X0 86, Y0 175, XW 1054, YH 1490, T 12
    const auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
    const int traceX = g.X0 + 2 * (g.XW / 6);
    const int mid = g.Y0 + g.YH / 2;
    // The trace: two units wide, black, two decades across.
    EXPECT_EQ(at(traceX, mid), 0x000000u);
    EXPECT_EQ(at(traceX - 1, mid), 0x000000u);
    EXPECT_EQ(at(traceX + 3, mid), 0xFFFFFFu);
    // Grid lines in dark green, the frame in black.
    const int gridX = gridColumns(g, true)[3];
    EXPECT_EQ(at(gridX, mid + 7), 0x008000u);
    EXPECT_EQ(at(g.X0, mid + 7), 0x000000u);
    EXPECT_EQ(at(g.X0 + g.XW - 1, mid + 7), 0x000000u);
    EXPECT_EQ(at(g.X0 + 200, g.Y0), 0x000000u);
    // A count-axis tick above the frame, a major channel tick left of it.
    EXPECT_EQ(at(countTickColumns(g, true)[1], g.Y0 - g.T / 2), 0x000000u);
    const int majorRow = channelTickRows(0, 512, 50, g)[0];
    EXPECT_EQ(at(g.X0 - g.T + 1, majorRow), 0x000000u);
    EXPECT_EQ(at(g.X0 - 2, majorRow + 3), 0xFFFFFFu);

    // The same window in a frame with channels per row is drawn in the trace colour.
    window(0, 4095, 4096);
    for (std::size_t c = 0; c < 4096; ++c)
        spectrum[c] = 100;
    image.fill(Qt::white);
    const ReportPage q = buildReportPage(in, image.width(), image.height());
    {
        QPainter painter(&image);
        paintReportPage(painter, q);
    }
    EXPECT_EQ(at(traceX, mid), 0x00FF00u);
}

} // namespace
} // namespace detkit
