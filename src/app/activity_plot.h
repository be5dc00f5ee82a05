// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A nuclide's activity with its interval over time, drawn with QPainter:
// one point and one vertical bar per recorded measurement, oldest left.

#include <string>
#include <vector>

#include <QWidget>

#include "register/register_view.h"

namespace detkit {

class ActivityPlot : public QWidget {
    Q_OBJECT
  public:
    explicit ActivityPlot(QWidget* parent = nullptr);
    void setSeries(std::vector<ActivityPoint> points, std::string title);
    const std::vector<ActivityPoint>& series() const { return points_; }

    static constexpr QRgb kPointColor = qRgb(0, 0, 160);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<ActivityPoint> points_;
    std::string title_;
};

} // namespace detkit
