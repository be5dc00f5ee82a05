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
    points_ = std::move(points);
    title_ = std::move(title);
    update();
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
    if (points_.empty())
        return;

    // The y range holds every interval and zero, so a result near the
    // decision threshold is seen against nothing.
    double yLow = 0, yHigh = 0;
    for (const ActivityPoint& p : points_) {
        yLow = std::min({yLow, p.low, p.activity});
        yHigh = std::max({yHigh, p.high, p.activity});
    }
    if (yHigh - yLow <= 0)
        yHigh = yLow + 1;
    yHigh += 0.05 * (yHigh - yLow);
    // One measurement, or several at the same time, sit in the middle.
    double tLow = static_cast<double>(points_.front().utcMs), tHigh = static_cast<double>(points_.back().utcMs);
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
    painter.drawText(QRect(area.left(), textY, area.width(), fm.height()), Qt::AlignLeft,
                     dateOf(points_.front().utcMs));
    painter.drawText(QRect(area.left(), textY, area.width(), fm.height()), Qt::AlignRight,
                     dateOf(points_.back().utcMs));

    const QColor colour = QColor::fromRgb(kPointColor);
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(colour);
    for (const ActivityPoint& p : points_) {
        const double px = x(static_cast<double>(p.utcMs));
        painter.drawLine(QPointF(px, y(p.low)), QPointF(px, y(p.high)));
        painter.drawLine(QPointF(px - 4, y(p.low)), QPointF(px + 4, y(p.low)));
        painter.drawLine(QPointF(px - 4, y(p.high)), QPointF(px + 4, y(p.high)));
        painter.drawEllipse(QPointF(px, y(p.activity)), 3.5, 3.5);
    }
}

} // namespace detkit
