// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_placement.h"

namespace detkit {

QPoint besideMainWindow(const QRect& mainFrame, const QSize& size, const QRect& screen, int gap)
{
    // QRect::right() is the last pixel inside the frame, hence the +1: a frame spanning x 0 to 799
    // with a gap of 8 puts the window at x 808.
    const QPoint right(mainFrame.right() + 1 + gap, mainFrame.top());
    if (right.x() + size.width() <= screen.right() + 1)
        return right;
    const QPoint below(mainFrame.left(), mainFrame.bottom() + 1 + gap);
    if (below.y() + size.height() <= screen.bottom() + 1)
        return below;
    const QPoint left(mainFrame.left() - gap - size.width(), mainFrame.top());
    // If the left position would also leave the screen, the right position is returned even though
    // it overflows.
    return left.x() >= screen.left() ? left : right;
}

} // namespace detkit
