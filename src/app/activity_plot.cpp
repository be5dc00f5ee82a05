// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/activity_plot.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QPainter>

namespace detkit {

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
    one.push_back({{}, kPointColor, std::move(points), false});
    setSeriesList(std::move(one), std::move(title));
}

void ActivityPlot::setSeriesList(std::vector<PlotSeries> list, std::string title)
{
    series_ = std::move(list);
    title_ = std::move(title);
    update();
}

const std::vector<ActivityPoint>& ActivityPlot::series() const
{
    static const std::vector<ActivityPoint> none;
    return series_.empty() ? none : series_.front().points;
}

void ActivityPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = painter.fontMetrics();
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 2, width(), fm.height()), Qt::AlignHCenter, QString::fromStdString(title_));
    const QRect area(70, fm.height() + 8, std::max(10, width() - 90), std::max(10, height() - 2 * fm.height() - 20));
    painter.drawRect(area);
    std::vector<const ActivityPoint*> all;
    for (const PlotSeries& series : series_)
        for (const ActivityPoint& p : series.points)
            all.push_back(&p);
    if (all.empty())
        return;

    // The y range holds every interval and zero, so a result near the
    // decision threshold is seen against nothing.
    double yLow = 0, yHigh = 0;
    double tLow = static_cast<double>(all.front()->utcMs), tHigh = tLow;
    for (const ActivityPoint* p : all) {
        yLow = std::min({yLow, p->low, p->activity});
        yHigh = std::max({yHigh, p->high, p->activity});
        tLow = std::min(tLow, static_cast<double>(p->utcMs));
        tHigh = std::max(tHigh, static_cast<double>(p->utcMs));
    }
    const auto first = static_cast<std::int64_t>(tLow), last = static_cast<std::int64_t>(tHigh);
    if (yHigh - yLow <= 0)
        yHigh = yLow + 1;
    yHigh += 0.05 * (yHigh - yLow);
    // One measurement, or several at the same time, sit in the middle.
    if (tHigh <= tLow) {
        tLow -= 86400e3;
        tHigh += 86400e3;
    }
    const double pad = 0.04 * (tHigh - tLow);
    tLow -= pad;
    tHigh += pad;
    auto x = [&](double t) { return area.left() + (t - tLow) / (tHigh - tLow) * area.width(); };
    auto y = [&](double v) { return area.bottom() - (v - yLow) / (yHigh - yLow) * area.height(); };

    for (int i = 0; i <= 4; ++i) {
        const double v = yLow + (yHigh - yLow) * i / 4;
        const double py = y(v);
        painter.setPen(QColor(220, 220, 220));
        painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, py - fm.height() / 2.0, area.left() - 4, fm.height()), Qt::AlignRight,
                         QString::number(v, 'g', 3));
    }
    if (yLow < 0) {
        painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        painter.drawLine(QPointF(area.left(), y(0)), QPointF(area.right(), y(0)));
    }
    painter.setPen(Qt::black);
    const auto dateOf = [](std::int64_t ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().toString("yyyy-MM-dd");
    };
    const int textY = area.bottom() + 4;
    painter.drawText(QRect(area.left(), textY, area.width(), fm.height()), Qt::AlignLeft, dateOf(first));
    painter.drawText(QRect(area.left(), textY, area.width(), fm.height()), Qt::AlignRight, dateOf(last));

    int legendX = area.left() + 8;
    for (const PlotSeries& series : series_) {
        const QColor colour = QColor::fromRgb(series.colour);
        painter.setPen(QPen(colour, 1.5));
        painter.setBrush(colour);
        for (std::size_t i = 0; i < series.points.size(); ++i) {
            const ActivityPoint& p = series.points[i];
            const double px = x(static_cast<double>(p.utcMs));
            if (series.joined && i > 0)
                painter.drawLine(
                    QPointF(x(static_cast<double>(series.points[i - 1].utcMs)), y(series.points[i - 1].activity)),
                    QPointF(px, y(p.activity)));
            if (p.high > p.low) {
                painter.drawLine(QPointF(px, y(p.low)), QPointF(px, y(p.high)));
                painter.drawLine(QPointF(px - 4, y(p.low)), QPointF(px + 4, y(p.low)));
                painter.drawLine(QPointF(px - 4, y(p.high)), QPointF(px + 4, y(p.high)));
            }
            painter.drawEllipse(QPointF(px, y(p.activity)), 3.5, 3.5);
        }
        if (!series.name.empty()) {
            const QString name = QString::fromStdString(series.name);
            painter.drawEllipse(QPointF(legendX + 4, area.top() + 6 + fm.height() / 2.0), 3.5, 3.5);
            painter.drawText(QPointF(legendX + 12, area.top() + 6 + fm.ascent()), name);
            legendX += 24 + fm.horizontalAdvance(name);
        }
    }
}

} // namespace detkit
