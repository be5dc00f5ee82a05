// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a window that goes with the main window (the "Result details") is
// first put, as plain arithmetic on rectangles so that tests can try any
// screen.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace detkit {

// The top-left corner of a window of frame size `size` beside `mainFrame`,
// `gap` pixels away, on `screen` (the available area of the main window's
// screen): right of the main window when it fits the screen, else below it,
// else left of it, else right all the same: never over the main window's
// controls.
QPoint besideMainWindow(const QRect& mainFrame, const QSize& size, const QRect& screen, int gap);

} // namespace detkit
