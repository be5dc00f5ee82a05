// SPDX-License-Identifier: GPL-3.0-or-later
// Where the "Result details" window first goes: beside the main window on
// its screen, never over it while there is room anywhere around it.
#include <gtest/gtest.h>

#include "app/window_placement.h"

namespace detkit {
namespace {

TEST(WindowPlacement, BesideTheMainWindowWhereverItFits)
{
    constexpr int kGap = 8;
    const QSize details(600, 500);
    struct Case {
        const char* what;
        QRect main;
        QRect screen; // the available area of the main window's screen
        QPoint expected;
    };
    const Case cases[] = {
        {"room on the right", {0, 0, 800, 600}, {0, 0, 1920, 1080}, {808, 0}},
        {"right edge exactly reached", {0, 0, 1312, 600}, {0, 0, 1920, 1080}, {1320, 0}},
        {"one pixel short on the right: below", {0, 0, 1313, 400}, {0, 0, 1920, 1080}, {0, 408}},
        {"no room right or below: left", {700, 0, 800, 700}, {0, 0, 1920, 1080}, {92, 0}},
        {"a screen smaller than the window: right all the same", {0, 0, 640, 400}, {0, 0, 640, 480}, {648, 0}},
        {"main window partly off the screen's right edge: below",
         {1500, 100, 800, 400},
         {0, 0, 1920, 1080},
         {1500, 508}},
        {"main window partly off the top: right, level with it",
         {100, -200, 800, 600},
         {0, 0, 1920, 1080},
         {908, -200}},
        {"main window off the left edge, no room right or below: right",
         {-300, 0, 1700, 700},
         {0, 0, 1920, 1080},
         {1408, 0}},
        // Two screens side by side: only the main window's own screen counts.
        {"second screen, room on the right", {2000, 0, 800, 600}, {1920, 0, 1920, 1080}, {2808, 0}},
        {"second screen, against its left edge: below", {1920, 0, 1400, 400}, {1920, 0, 1920, 1080}, {1920, 408}},
        {"second screen, no room right or below: left onto the same screen",
         {2600, 0, 1200, 700},
         {1920, 0, 1920, 1080},
         {1992, 0}},
        {"second screen, left would reach the first screen: right",
         {2000, 0, 1800, 700},
         {1920, 0, 1920, 1080},
         {3808, 0}},
        {"screen below the other, with its offset", {0, 1100, 800, 600}, {0, 1080, 1920, 1080}, {808, 1100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = besideMainWindow(c.main, details, c.screen, kGap);
        EXPECT_EQ(at, c.expected) << at.x() << "," << at.y();
        // Never over the main window while there is room on the screen beside it.
        if (QRect(at, details).intersects(c.main))
            ADD_FAILURE() << "over the main window";
    }
}

} // namespace
} // namespace detkit
