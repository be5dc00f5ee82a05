// SPDX-License-Identifier: GPL-3.0-or-later
// The window controls during an acquisition on the simulated analyser: the
// analyser owns the window, the controls send it commands, and the next tick
// shows what it then reports.
#include <gtest/gtest.h>

#include "acquisition/acquisition_control.h"
#include "device/sim_link.h"
#include "display/x_axis.h"
#include "support/timer1_tick.h"

namespace detkit {
namespace {

class WindowWhileAcquiring : public ::testing::Test {
  protected:
    WindowWhileAcquiring()
    {
        McaStartClick(s, f);
        EXPECT_EQ(s.Acquiring, 1);
        EXPECT_TRUE(Timer1Tick(link));
        link.sim.clearCommandLog();
    }
    const std::vector<std::string>& sent() const { return link.sim.commandsReceived(); }

    SimLink link;
    SharedState& s = link.s;
    Form& f = link.f;
};

TEST_F(WindowWhileAcquiring, ExpandSendsTheCommandAndTheNextTickShowsTheNewWindow)
{
    ASSERT_EQ(s.DisplayWindow, (DisplayWindow{0, 2047}));
    ExpandClick(s, f);
    EXPECT_EQ(sent(), (std::vector<std::string>{"$E;", "$R0;"}));
    // The acknowledged expand rereads the window for the ruler at once.
    EXPECT_EQ(s.DisplayWindow, (DisplayWindow{512, 1535}));
    ASSERT_TRUE(Timer1Tick(link));
    EXPECT_EQ(f.Label1.text, "512ch");
    EXPECT_EQ(f.Label2.text, "1535ch");

    CompresClick(s, f);
    ASSERT_TRUE(Timer1Tick(link));
    EXPECT_EQ(s.DisplayWindow, (DisplayWindow{0, 2047}));
    EXPECT_EQ(f.Label1.text, "0ch");
}

TEST_F(WindowWhileAcquiring, ScrollSendsOneCommandPerEvent)
{
    ExpandClick(s, f);
    link.sim.clearCommandLog();
    int position = 0;
    ScrollBar1Scroll(s, f, ScrollCode::scLineDown, position);
    ScrollBar1Scroll(s, f, ScrollCode::scEndScroll, position);
    ScrollBar1Scroll(s, f, ScrollCode::scLineUp, position);
    ScrollBar1Scroll(s, f, ScrollCode::scEndScroll, position);
    ScrollBar1Scroll(s, f, ScrollCode::scLineDown, position);
    EXPECT_EQ(sent(), (std::vector<std::string>{"$r;", "$ ;", "$l;", "$ ;", "$r;"}));
    EXPECT_EQ(position, 0);                                 // the bar itself does not move while the analyser scrolls
    EXPECT_EQ(s.DisplayWindow, (DisplayWindow{512, 1535})); // until the next tick
    ASSERT_TRUE(Timer1Tick(link));
    EXPECT_EQ(s.DisplayWindow, (DisplayWindow{522, 1545}));
    EXPECT_EQ(f.Label1.text, "522ch");
}

TEST_F(WindowWhileAcquiring, UnansweredCommandsChangeNothing)
{
    link.sim.injectReplyFault(ReplyFault::refuse, "$E;");
    ExpandClick(s, f);
    EXPECT_EQ(sent(), std::vector<std::string>{"$E;"}); // no status read after a refusal
    ASSERT_TRUE(Timer1Tick(link));
    EXPECT_EQ(s.DisplayWindow, (DisplayWindow{0, 2047}));
}

TEST_F(WindowWhileAcquiring, CursorByMouseAndSnapGoesToTheAnalyser)
{
    PaintBox1MouseDown(s, f, MouseButton::mbLeft, 16 + 100, 50);
    EXPECT_EQ(s.CursorChannel, 400);
    ASSERT_FALSE(sent().empty());
    EXPECT_EQ(sent().front(), "$@C0400;");
    ASSERT_TRUE(Timer1Tick(link));
    EXPECT_EQ(f.Label3.text, "400");
}

TEST(WindowIdleAnalyser, LocalStepsSendNothingAndKeepItsWindowCopy)
{
    SimLink link;
    ExpandClick(link.s, link.f);
    int position = 0;
    ScrollBar1Scroll(link.s, link.f, ScrollCode::scLineDown, position);
    EXPECT_TRUE(link.sim.commandsReceived().empty());
    EXPECT_EQ(link.s.DisplayWindow, (DisplayWindow{522, 1545}));
    // With the analyser open, a press maps through its copy of the window.
    PaintBox1MouseDown(link.s, link.f, MouseButton::mbLeft, 16 + 10, 0);
    EXPECT_EQ(link.s.CursorChannel, 542);
}

} // namespace
} // namespace detkit
