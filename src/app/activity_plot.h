// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Figures from the register over time, drawn with QPainter: one point and,
// where it has one, a vertical bar for its interval per value, oldest left;
// several series in their own colours with a legend.

#include <cstdint>
#include <string>
#include <vector>

#include <QWidget>

#include "register/register_view.h"

namespace detkit {

struct PlotSeries {
    std::string name; // in the legend; none for a plot of one series
    QRgb colour = qRgb(0, 0, 160);
    std::vector<ActivityPoint> points; // oldest first
    // A line from a point to the next when they are at most this far apart
    // (0: points only), so that a gap in the record is not drawn as a trend.
    std::int64_t joinWithinMs = 0;
};

// Whether `series` draws a line from its point i - 1 to its point i.
bool joinsPrevious(const PlotSeries& series, std::size_t i);

class ActivityPlot : public QWidget {
    Q_OBJECT
  public:
    explicit ActivityPlot(QWidget* parent = nullptr);
    // One nuclide's activities with their intervals, in kPointColor.
    void setSeries(std::vector<ActivityPoint> points, std::string title);
    void setSeriesList(std::vector<PlotSeries> list, std::string title);
    // The first series' points.
    const std::vector<ActivityPoint>& series() const;
    const std::vector<PlotSeries>& seriesList() const { return series_; }

    static constexpr QRgb kPointColor = qRgb(0, 0, 160);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<PlotSeries> series_;
    std::string title_;
};

} // namespace detkit
