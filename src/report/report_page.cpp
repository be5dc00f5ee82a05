// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_page.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "display/plot.h"
#include "display/result_block.h"
#include "display/vertical_scale.h"
#include "platform/format.h"
#include "report/report_font.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

// Positions are worked out in long double and truncated toward zero here, so 12.9 gives 12 and
// -0.5 gives 0.
int trunc(long double v)
{
    return static_cast<int>(v);
}

// The trace, one point per printer row: with rows per channel the channel
// under the row; with channels per row the largest offset of the row's cpr
// channels. Only the first cpr x YH channels of the window are drawn, and the
// trace ends at the first row whose channels lie outside the spectrum.
std::vector<QPoint> tracePoints(const ReportInputs& in, const ReportPage& p)
{
    const ReportGeometry& g = p.g;
    const auto size = static_cast<std::int64_t>(in.spectrum.size());
    const bool rpcCase = p.mapping.rowsPerChannel();
    const std::int32_t F = in.fullScale;
    std::vector<QPoint> points;
    // Each row after the first adds two points, so YH x 2 covers the whole trace.
    points.reserve(static_cast<std::size_t>(g.YH) * 2);
    for (int i = 0; i < g.YH; ++i) {
        const int y = g.Y0 + i;
        std::int64_t offset = 0;
        if (rpcCase) {
            // The row's channel is first + i / rpc, truncated. With YH 1000 and N 250, rpc is 4,
            // so row 9 gives 9 / 4 = 2.25 and channel first + 2.
            const auto ch = static_cast<std::int64_t>(in.first + i / static_cast<long double>(p.mapping.rpc));
            // The trace stops at the first row past the spectrum's end. A negative first stops it
            // at row 0.
            if (ch >= size || ch < 0)
                break;
            offset = countOffset(in.spectrum[static_cast<std::size_t>(ch)], in.logScale, F, g.XW, true);
        } else {
            bool any = false;
            for (std::int64_t k = 0; k < p.mapping.cpr; ++k) {
                // Row i covers channels cpr x i + first up to cpr - 1 beyond it. With cpr 3 and
                // first 100, row 2 covers 106, 107 and 108.
                const std::int64_t ch = p.mapping.cpr * i + in.first + k;
                if (ch < 0 || ch >= size)
                    continue;
                const std::int64_t o =
                    countOffset(in.spectrum[static_cast<std::size_t>(ch)], in.logScale, F, g.XW, false);
                // The first channel in range seeds the row's offset, and the others can only raise
                // it.
                offset = any ? std::max(offset, o) : o;
                any = true;
            }
            // A row is drawn if at least one of its channels lies in the spectrum. The first row
            // with none ends the trace.
            if (!any)
                break;
        }
        // On paper a count past the edge is lost anyway; holding it there keeps
        // device coordinates in range for any count.
        const int x = static_cast<int>(std::clamp<std::int64_t>(g.X0 + offset, 0, g.PW));
        points.emplace_back(x, y);
        // From the second row on, each row adds a point one unit lower. The polyline therefore
        // runs across at the row's y and then down one unit, so each count shows as a short
        // vertical run.
        if (i > 0)
            points.emplace_back(x, y + 1);
    }
    return points;
}

void addChannelAxis(const ReportInputs& in, ReportPage& p)
{
    const ReportGeometry& g = p.g;
    // Full-length ticks mark the frame's top and bottom edges, where the first and last channels
    // are labelled.
    p.channelTicks.push_back({g.X0, g.Y0, g.X0 - g.T, g.Y0});
    p.channelTicks.push_back({g.X0, g.Y0 + g.YH, g.X0 - g.T, g.Y0 + g.YH});
    // Minor ticks reach half as far as major ones. With X0 70 and T 10 they end at 65.
    const int minorEnd = trunc(g.X0 - 0.5L * g.T);
    for (int y : channelTickRows(in.first, p.N, p.steps.minor, g))
        p.channelTicks.push_back({g.X0, y, minorEnd, y});
    std::vector<std::int64_t> channels;
    // `channels` is filled in step with the rows, so channels[k] is the label of majors[k].
    const std::vector<int> majors = channelTickRows(in.first, p.N, p.steps.major, g, &channels);
    for (int y : majors)
        p.channelTicks.push_back({g.X0, y, g.X0 - g.T, y});

    p.texts.push_back({g.X0, g.Y0, Format("%d", in.first), g.T});
    // The last channel's label starts 2 T above the bottom edge, so it runs down toward that edge.
    p.texts.push_back({g.X0, g.Y0 + g.YH - 2 * g.T, Format("%d", in.last), g.T});
    for (std::size_t k = 0; k < majors.size(); ++k)
        p.texts.push_back(
            {g.X0 - g.T, trunc(majors[k] - 0.7L * g.T), Format("%lld", static_cast<long long>(channels[k])), g.T});
}

void addCountAxis(const ReportInputs& in, ReportPage& p)
{
    const ReportGeometry& g = p.g;
    for (int x : gridColumns(g, in.logScale))
        p.grid.push_back({x, g.Y0, x, g.Y0 + g.YH});
    for (int x : countTickColumns(g, in.logScale))
        p.countTicks.push_back({x, g.Y0, x, g.Y0 - g.T});
    // Labels start 3.5 T above the frame: Y0 100 and T 10 give 65. With the cell left of x, a
    // label at X0 + T + k D fills the T-wide column just right of division k.
    const int y = trunc(g.Y0 - 3.5L * g.T);
    for (const AxisLabel& l : countLabels(g, in.logScale, in.fullScale))
        p.texts.push_back({l.x, y, l.text, g.T});
}

// The length of a text down the page, in device units.
int textLength(const std::string& text, int height)
{
    // The text is measured with the report font at that height, without a paint device, and
    // converted from Latin-1 as drawText converts it.
    const QFontMetrics metrics(reportFont(height));
    return metrics.horizontalAdvance(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

// The plot's result block as a table, one column of the page per row, from
// half-way down the frame; the figures right-aligned in columns as long as
// the widest "%12.1f" figure, the marks after them, then the verdict. `x`
// moves left past what is placed.
void addResultBlock(const ReportInputs& in, ReportPage& p, long double& x)
{
    // With no result rows, x is left as it was, so the result lines start where the block would
    // have.
    if (!in.resultRows)
        return;
    const int T = p.g.T;
    const int gap = T / 2;
    // The figure column starts as wide as the widest "%12.1f" figure and is widened below by each
    // row's own figures.
    int figure = widestFigureWidth([T](const std::string& text) { return textLength(text, T); });
    int name = 0;
    for (const ActivityRow& r : *in.resultRows) {
        name = std::max(name, textLength(r.name, T));
        figure = std::max({figure, textLength(blockFigure(r.activity), T), textLength(blockFigure(r.uncertainty), T)});
    }
    const int unit = textLength("Bq/Kg", T);
    const int top = trunc(p.g.Y0 + 0.5L * p.g.YH);
    // Positions run down the page from half-way down the frame: name, gap, activity, gap, unit,
    // gap, "+/-", gap, uncertainty, gap, unit, two gaps, mark. With top 500, name 60, gap 10 and
    // figure 80, the activity ends at 650 and its unit starts at 660.
    const int activityEnd = top + name + gap + figure;
    const int unit1 = activityEnd + gap;
    const int plusMinus = unit1 + unit + gap;
    const int uncertaintyEnd = plusMinus + textLength("+/-", T) + gap + figure;
    const int unit2 = uncertaintyEnd + gap;
    const int mark = unit2 + unit + 2 * gap;
    for (std::size_t i = 0; i < in.resultRows->size(); ++i) {
        const ActivityRow& r = (*in.resultRows)[i];
        const int column = trunc(x);
        const std::string activity = blockFigure(r.activity);
        const std::string uncertainty = blockFigure(r.uncertainty);
        p.texts.push_back({column, top, r.name, T});
        // Each figure starts at the column's end minus its own length, so all figures in a column
        // end on the same row.
        p.texts.push_back({column, activityEnd - textLength(activity, T), activity, T});
        p.texts.push_back({column, unit1, "Bq/Kg", T});
        p.texts.push_back({column, plusMinus, "+/-", T});
        p.texts.push_back({column, uncertaintyEnd - textLength(uncertainty, T), uncertainty, T});
        p.texts.push_back({column, unit2, "Bq/Kg", T});
        // rows[i] is read for each result row. An empty entry places no mark.
        if (in.resultMarks && !in.resultMarks->rows[i].empty())
            p.texts.push_back({column, mark, in.resultMarks->rows[i], T});
        // Each row is one column 1.5 T further left, leaving 0.5 T between cells T high. With x
        // 800 and T 10, the columns are at 800, 785 and 770.
        x -= 1.5L * T;
    }
    if (in.resultMarks && !in.resultMarks->verdict.empty()) {
        p.texts.push_back({trunc(x), top, in.resultMarks->verdict, T});
        x -= 1.5L * T;
    }
    x -= 0.5L * T; // a little air before the lines that follow
}

void addReportData(const ReportInputs& in, ReportPage& p)
{
    const ReportGeometry& g = p.g;
    const int T = g.T;
    // The cell lies left of x, so the column spans from 0.1 T to 1.1 T right of the frame.
    const int xr = trunc(g.X0 + g.XW + 1.1L * T);
    const long double top = g.Y0 + 0.05L * g.YH;
    std::string time = LongTimeString(in.now);
    // Leading spaces are removed so the time starts right at its position.
    time.erase(0, time.find_first_not_of(' '));
    // Each after the one before it on the same line: the label is longer than
    // the 7 T its date once stood from it.
    const std::string label = "Reporting Date: ";
    const std::string date = ShortDateString(in.now);
    // The date goes 7 T below the top or just past the label, whichever is lower. With top 100, T
    // 10 and a label 120 long, that is max(170, 225) = 225.
    const int dateY = std::max(trunc(top + 7.0L * T), trunc(top) + textLength(label, T) + T / 2);
    const int timeY = std::max(trunc(top + 12.0L * T), dateY + textLength(date, T) + T);
    p.texts.push_back({xr, trunc(top), label, T});
    p.texts.push_back({xr, dateY, date, T});
    p.texts.push_back({xr, timeY, time, T});

    const SpectrumHeader& h = in.header;
    const struct {
        const char* label;
        int x;
        std::string value;
    } pairs[] = {
        {"File  Name: ", g.X0 + g.XW - T, in.fileName},
        {"Data Com.: ", trunc(g.X0 + g.XW - 2.5L * T), headerText(h.comment)},
        {"Acq.  Date: ", g.X0 + g.XW - 4 * T,
         Format("%4d /%2d /%2d  %2d :%2d :%2d", int{h.acqYear}, int{h.acqMonth}, int{h.acqDay}, int{h.acqHour},
                int{h.acqMinute}, int{h.acqSecond})},
        {"Real  Time: ", trunc(g.X0 + g.XW - 5.5L * T), Format("%8.1f", in.realTime * 0.1)},
        {"Live  Time: ", g.X0 + g.XW - 7 * T, Format("%8.1f", in.liveTime * 0.1)},
        {"Sample ID: ", trunc(g.X0 + g.XW - 8.5L * T), headerText(h.sampleId)},
    };
    const int labelY = trunc(g.Y0 + 0.8L * g.YH);
    // With Y0 100 and YH 1000, labels start at 900 and values at 950.
    const int valueY = trunc(g.Y0 + 0.85L * g.YH);
    for (const auto& pair : pairs) {
        p.texts.push_back({pair.x, labelY, pair.label, T});
        p.texts.push_back({pair.x, valueY, pair.value, T});
    }
    // Further columns to the left of the data: the trace is low there (high
    // channels, high counts), and nothing else of the page moves.
    long double x = g.X0 + g.XW - 10.0L * T;
    // x is passed by reference, so the result lines continue left of the block. Two rows without
    // marks leave x at the start minus 3.5 T.
    addResultBlock(in, p, x);
    for (const std::string& line : in.resultLines) {
        p.texts.push_back({trunc(x), labelY, line, T});
        x -= 1.5L * T;
    }
}

void addCaptions(ReportPage& p)
{
    const ReportGeometry& g = p.g;
    const int h = trunc(1.5L * g.T);
    const int y = trunc(g.Y0 + 0.4L * g.YH);
    // The caption's cell, 1.5 T high and left of X0 - 2 T, sits just beyond the major-tick labels.
    p.texts.push_back({g.X0 - 2 * g.T, y, "E n e r g y  [  C h a n n e l  ]", h});
    p.texts.push_back({trunc(g.X0 + g.XW + 1.7L * g.T), y, "K O R B [  T e s s a l o r a n  C o . ,]", h});
    // This caption is not rotated. It lies across the page above the count labels, starting 40% of
    // the way across the frame.
    p.texts.push_back({trunc(g.X0 + 0.4L * g.XW), g.Y0 - 7 * g.T, "I n t e n s i t y  [  C o u n t s  ]", h, false});
}

QColor qColor(Color c)
{
    return QColor::fromRgb(toQRgb(c));
}

void drawLines(QPainter& painter, const std::vector<ReportLine>& lines)
{
    for (const ReportLine& l : lines)
        painter.drawLine(l.x0, l.y0, l.x1, l.y1);
}

void drawText(QPainter& painter, const ReportText& t)
{
    const QFont font = reportFont(t.height);
    painter.setFont(font);
    // The metrics are bound to the painter's device, so the ascent matches what is drawn.
    const QFontMetrics metrics(font, painter.device());
    const QString text = QString::fromLatin1(t.text.data(), static_cast<qsizetype>(t.text.size()));
    // save and restore let each text start from the untransformed painter.
    painter.save();
    painter.translate(t.x, t.y);
    if (t.rotated)
        painter.rotate(90); // runs down the page, tops to the right
    // drawText takes the baseline, so moving down by the ascent puts the cell's top-left at (x,
    // y). After a 90 degree turn, the cell lies left of x.
    painter.drawText(0, metrics.ascent(), text);
    painter.restore();
}

} // namespace

QRect reportTextRect(const ReportText& t)
{
    const int length = textLength(t.text, t.height);
    if (t.rotated)
        return QRect(t.x - t.height, t.y, t.height, length);
    return QRect(t.x, t.y, length, t.height);
}

ReportInputs reportInputs(const SharedState& s, const Clock& clock)
{
    ReportInputs in;
    in.spectrum = spectrumInUse(s);
    in.first = s.DisplayWindow.first;
    in.last = s.DisplayWindow.last;
    // Only LogScale 1 gives the log scale; any other value is linear.
    in.logScale = s.LogScale == 1;
    in.fullScale = fullScaleOf(s.FullScaleIndex);
    in.traceColor = s.TraceColor;
    in.fileName = s.DataFileName;
    in.header = s.WorkingHeader;
    in.realTime = s.AcquisitionTimes.realTime;
    in.liveTime = s.AcquisitionTimes.liveTime;
    in.now = clock.now();
    // Results are taken only while ResultsShown is 1. Marks are taken only when there are results
    // and the resultMarks hook is set. resultLines stays empty here.
    if (s.ResultsShown == 1) {
        const ActivityEvaluation e = shownActivities(s);
        in.resultRows = e.results;
        if (e.results && s.io.resultMarks)
            in.resultMarks = s.io.resultMarks(s);
    }
    return in;
}

ReportPage buildReportPage(const ReportInputs& in, int PW, int PH)
{
    ReportPage p;
    p.g = reportGeometry(PW, PH);
    // Worked in 64 bits so last - first cannot overflow. last 99 with first 100 gives 0, held at
    // 1.
    p.N = std::max<std::int64_t>(1, std::int64_t{in.last} - in.first + 1);
    p.mapping = rowMapping(p.N, p.g.YH);
    p.steps = channelSteps(p.N);
    // The trace is black with rows per channel and takes its own colour with channels per row.
    p.traceColor = p.mapping.rowsPerChannel() ? clBlack : in.traceColor;
    // The geometry and mapping must be set before the trace is built. Texts are painted in the
    // order they are added: count labels, channel labels, data, captions.
    p.trace = tracePoints(in, p);
    addCountAxis(in, p);
    addChannelAxis(in, p);
    addReportData(in, p);
    addCaptions(p);
    return p;
}

void paintReportPage(QPainter& painter, const ReportPage& page)
{
    const ReportGeometry& g = page.g;
    painter.save();
    // Antialiasing is off, so the lines are drawn without blending into their neighbours.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);

    painter.setPen(QPen(qColor(page.traceColor), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPolyline(page.trace.data(), static_cast<int>(page.trace.size()));

    painter.setPen(QPen(qColor(kReportGridColor), 1));
    drawLines(painter, page.grid);

    painter.setPen(QPen(qColor(clBlack), 1));
    // Outline only, right and bottom edges one unit inside as the forms' rectangles are.
    if (g.XW > 0 && g.YH > 0)
        painter.drawRect(g.X0, g.Y0, g.XW - 1, g.YH - 1);
    drawLines(painter, page.countTicks);
    drawLines(painter, page.channelTicks);
    for (const ReportText& t : page.texts)
        drawText(painter, t);
    painter.restore();
}

void paintReport(QPainter& painter, int PW, int PH, const ReportInputs& in)
{
    // The page description is temporary: built, painted, then dropped.
    paintReportPage(painter, buildReportPage(in, PW, PH));
}

} // namespace detkit
