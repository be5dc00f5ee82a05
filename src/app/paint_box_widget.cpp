// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/paint_box_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace detkit {

void PaintBoxWidget::paintEvent(QPaintEvent*)
{
    // A paint that follows showComposed skips the handler, so a picture drawn by a tick is shown
    // as is. Clearing composed_ lets the next window-system paint redraw in full.
    if (!composed_ && paintHandler_)
        paintHandler_();
    composed_ = false;
    QPainter p(this);
    p.drawImage(0, 0, surface_.image());
}

void PaintBoxWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit mouseDown(static_cast<int>(event->button()), pos.x(), pos.y());
}

} // namespace detkit
