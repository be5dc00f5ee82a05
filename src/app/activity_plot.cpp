// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/activity_plot.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QPainter>

namespace detkit {

// The palette's Window colour only fills the widget because auto-fill is on; without it the white
// set below would not be painted behind the plot.
ActivityPlot::ActivityPlot(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(180);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void ActivityPlot::setSeries(std::vector<ActivityPoint> points, std::string title)
{
    std::vector<PlotSeries> one;
    // A single unnamed series: with an empty name no legend row is reserved, and joinWithinMs 0
    // joins only points whose later time is not after the earlier one.
    one.push_back({{}, kPointColor, std::move(points), 0});
    setSeriesList(std::move(one), std::move(title));
}

void ActivityPlot::setSeriesList(std::vector<PlotSeries> list, std::string title)
{
    series_ = std::move(list);
    title_ = std::move(title);
    // Nothing is drawn here; update() schedules a paintEvent that reads the new list and title.
    update();
}

const std::vector<ActivityPoint>& ActivityPlot::series() const
{
    // A static empty list lets a reference be returned with no series; a returned reference to
    // front().points lasts only until the list is next replaced.
    static const std::vector<ActivityPoint> none;
    return series_.empty() ? none : series_.front().points;
}

bool joinsPrevious(const PlotSeries& series, std::size_t i)
{
    if (i == 0 || i >= series.points.size())
        return false;
    // A negative or zero gap always joins. Example: points at 1000 and 61000 ms with joinWithinMs
    // 60000 give a gap of 60000, so a line is drawn.
    return series.points[i].utcMs - series.points[i - 1].utcMs <= series.joinWithinMs;
}

namespace {

// Where values and times go in the plot's area.
struct PlotScale {
    QRect area;
    double yLow = 0, yHigh = 0, tLow = 0, tHigh = 0;

    // Linear map of tLow..tHigh onto the area's width; scaleFor keeps tHigh above tLow and yHigh
    // above yLow, so neither divisor is zero.
    double x(double t) const { return area.left() + (t - tLow) / (tHigh - tLow) * area.width(); }
    // Screen y grows downward, so the value is subtracted from the bottom edge.
    double y(double v) const { return area.bottom() - (v - yLow) / (yHigh - yLow) * area.height(); }
};

PlotScale scaleFor(const std::vector<ActivityPoint>& points, const QRect& area)
{
    PlotScale sc;
    sc.area = area;
    // The y range holds every interval and zero, so a result near the
    // decision threshold is seen against nothing.
    for (const ActivityPoint& p : points) {
        // yLow and yHigh start at 0, so zero is always inside the range even when every value is
        // positive.
        sc.yLow = std::min({sc.yLow, p.low, p.activity});
        sc.yHigh = std::max({sc.yHigh, p.high, p.activity});
    }
    if (sc.yHigh - sc.yLow <= 0)
        sc.yHigh = sc.yLow + 1;
    // Headroom of 5 % at the top only: values 0 .. 10 end with yHigh 10.5.
    sc.yHigh += 0.05 * (sc.yHigh - sc.yLow);
    // One measurement, or several at the same time, sit in the middle.
    sc.tLow = static_cast<double>(points.front().utcMs);
    sc.tHigh = static_cast<double>(points.back().utcMs);
    if (sc.tHigh <= sc.tLow) {
        // A single instant is widened by one day (86400e3 ms) on each side.
        sc.tLow -= 86400e3;
        sc.tHigh += 86400e3;
    }
    // 4 % of the span is added on each side: a 10-day span gains 0.4 day at each end.
    const double pad = 0.04 * (sc.tHigh - sc.tLow);
    sc.tLow -= pad;
    sc.tHigh += pad;
    return sc;
}

// Grid lines with their values, the zero line under a negative range, and
// the first and last dates under the area.
void drawAxes(QPainter& painter, const PlotScale& sc, const QRect& area, std::int64_t firstMs, std::int64_t lastMs)
{
    const QFontMetrics fm = painter.fontMetrics();
    // Five grid lines at quarters of the range, each labelled with three significant digits,
    // right-aligned in the margin left of the area.
    for (int i = 0; i <= 4; ++i) {
        const double v = sc.yLow + (sc.yHigh - sc.yLow) * i / 4;
        const double py = sc.y(v);
        painter.setPen(QColor(220, 220, 220));
        painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, py - fm.height() / 2.0, area.left() - 4, fm.height()), Qt::AlignRight,
                         QString::number(v, 'g', 3));
    }
    // When yLow is 0 the zero line is the frame's bottom edge, so the dashed line is drawn only
    // for a range below zero.
    if (sc.yLow < 0) {
        painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        painter.drawLine(QPointF(area.left(), sc.y(0)), QPointF(area.right(), sc.y(0)));
    }
    painter.setPen(Qt::black);
    const auto dateOf = [](std::int64_t ms) {
        // Times are kept as UTC milliseconds but shown as local dates.
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().toString("yyyy-MM-dd");
    };
    const int textY = area.bottom() + 4;
    painter.drawText(QRect(area.left(), textY, area.width(), fm.height()), Qt::AlignLeft, dateOf(firstMs));
    painter.drawText(QRect(area.left(), textY, area.width(), fm.height()), Qt::AlignRight, dateOf(lastMs));
}

} // namespace

void ActivityPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = painter.fontMetrics();
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 2, width(), fm.height()), Qt::AlignHCenter, QString::fromStdString(title_));
    // A legend gets a row of its own under the title, so that no point or
    // line at the top of the range runs through it.
    const bool legend =
        std::any_of(series_.begin(), series_.end(), [](const PlotSeries& s) { return !s.name.empty(); });
    const int legendY = fm.height() + 6;
    // The area starts below the title, and below one more text row when any series has a name.
    const int top = legendY + (legend ? fm.height() + 6 : 2);
    // A 70-pixel left margin holds the value labels; both sides are held to at least 10 pixels.
    const QRect area(70, top, std::max(10, width() - 90), std::max(10, height() - top - fm.height() - 12));
    painter.drawRect(area);
    // Every series on one scale, the points of all of them oldest first.
    std::vector<ActivityPoint> all;
    // All series are merged so one scale covers every point; the stable sort gives scaleFor the
    // earliest and latest first and last.
    for (const PlotSeries& series : series_)
        all.insert(all.end(), series.points.begin(), series.points.end());
    // With no points only the title and the empty frame are drawn.
    if (all.empty())
        return;
    std::stable_sort(all.begin(), all.end(),
                     [](const ActivityPoint& a, const ActivityPoint& b) { return a.utcMs < b.utcMs; });

    const PlotScale sc = scaleFor(all, area);
    drawAxes(painter, sc, area, all.front().utcMs, all.back().utcMs);

    int legendX = area.left();
    // Each series is drawn in its own point order; joinsPrevious looks at neighbours within that
    // series, not in the merged list.
    for (const PlotSeries& series : series_) {
        const QColor colour = QColor::fromRgb(series.colour);
        painter.setPen(QPen(colour, 1.5));
        // The brush fills the point and legend dots in the series colour.
        painter.setBrush(colour);
        for (std::size_t i = 0; i < series.points.size(); ++i) {
            const ActivityPoint& p = series.points[i];
            const double px = sc.x(static_cast<double>(p.utcMs));
            if (joinsPrevious(series, i))
                painter.drawLine(
                    QPointF(sc.x(static_cast<double>(series.points[i - 1].utcMs)), sc.y(series.points[i - 1].activity)),
                    QPointF(px, sc.y(p.activity)));
            // An interval is a vertical bar with 8-pixel caps at both ends; a point whose high
            // does not exceed its low gets only its dot.
            if (p.high > p.low) {
                painter.drawLine(QPointF(px, sc.y(p.low)), QPointF(px, sc.y(p.high)));
                painter.drawLine(QPointF(px - 4, sc.y(p.low)), QPointF(px + 4, sc.y(p.low)));
                painter.drawLine(QPointF(px - 4, sc.y(p.high)), QPointF(px + 4, sc.y(p.high)));
            }
            painter.drawEllipse(QPointF(px, sc.y(p.activity)), 3.5, 3.5);
        }
        if (!series.name.empty()) {
            const QString name = QString::fromStdString(series.name);
            painter.drawEllipse(QPointF(legendX + 4, legendY + fm.height() / 2.0), 3.5, 3.5);
            painter.drawText(QPointF(legendX + 12, legendY + fm.ascent()), name);
            // The next legend entry starts 24 pixels plus this name's width to the right.
            legendX += 24 + fm.horizontalAdvance(name);
        }
    }
}

} // namespace detkit
