// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Figures from the register over time, drawn with QPainter: one point and,
// where it has one, a vertical bar for its interval per value, oldest left;
// several series in their own colours with a legend.

#include <string>
#include <vector>

#include <QWidget>

#include "register/register_view.h"

namespace detkit {

struct PlotSeries {
    std::string name; // in the legend; none for a plot of one series
    QRgb colour = qRgb(0, 0, 160);
    std::vector<ActivityPoint> points; // oldest first
    bool joined = false;               // a line from each point to the next
};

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
