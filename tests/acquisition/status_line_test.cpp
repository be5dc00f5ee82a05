// SPDX-License-Identifier: GPL-3.0-or-later
// The status line after each fault of the analyser link, on the real driver
// over the FT232R link model: the failed command says so, and the first good
// exchange after it replaces the fault message. One row per fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QImage>

#include "acquisition/acquisition_control.h"
#include "acquisition/mca_setup_click.h"
#include "acquisition/preset_progress.h"
#include "acquisition/scan_plot.h"
#include "device/clock_sync.h"
#include "device/link.h"
#include "device/link_status.h"
#include "device/usb_link.h"
#include "scan/scan_control.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

// Test fixture made of the FT232R link model and scripted dialogs. The dialogs are wired into the
// shared state in the constructor, before any row's command runs.
struct Rig {
    explicit Rig(bool open) : link(open) { link.s.io.dialogs = &dialogs; }
    UsbLink link;
    ScriptedDialogs dialogs;
    // The references are declared after link and are bound only once it exists, so they must stay
    // below it.
    SharedState& s = link.s;
    Form& f = link.f;
    // Mirrors the timer: returns false once the timer is disabled, which ends the bounded tick
    // loops. The clock is advanced by the interval first, so the handler sees time pass.
    bool tick()
    {
        if (!f.Timer1.enabled)
            return false;
        link.clock.advance(f.Timer1.interval);
        Timer1Timer(s, f);
        return true;
    }
    // Starts a run and asserts it is acquiring, then ticks; used by rows whose fault comes
    // mid-run.
    void startAndTick(int ticks)
    {
        McaStartClick(s, f);
        EXPECT_EQ(s.Acquiring, 1);
        for (int i = 0; i < ticks; ++i)
            EXPECT_TRUE(tick());
    }
};

using Step = std::function<void(Rig&)>;

// One fault per row, with the status text expected after the fault and after the next good
// command.
struct StatusCase {
    const char* what;
    bool open;  // an analyser opened before the row begins
    Step fault; // the fault, and the command that meets it
    const char* afterFault;
    Step next;             // the next command, which goes through
    // When null, the status line must show the first command the link received after the log was
    // cleared.
    const char* afterNext; // null: the command just sent stays shown
};

TEST(StatusLine, EveryFaultSaysSoAndTheNextGoodExchangeReplacesIt)
{
    // Set-up with a 600 (60 s) preset, run through Button10Click; it is both the refused command
    // and the good one in the set-up row.
    const auto setUpPreset = [](Rig& r) {
        r.dialogs.mcaSetUp = [](McaSettings& m) {
            m.presetTime = 600;
            return true;
        };
        Button10Click(r.s, r.f);
    };
    const StatusCase cases[] = {
        {"Start to a mute analyser", true,
         [](Rig& r) {
             // The fault is armed for one command string, so only the Start command meets it.
             r.link.sim.injectReplyFault(ReplyFault::noReply, "$G;");
             McaStartClick(r.s, r.f);
         },
         kNoResponseMessage, [](Rig& r) { McaStartClick(r.s, r.f); }, kAcquiringMessage},
        {"Start refused", true,
         [](Rig& r) {
             r.link.sim.injectReplyFault(ReplyFault::refuse, "$G;");
             McaStartClick(r.s, r.f);
         },
         kStartErrorMessage, [](Rig& r) { McaStartClick(r.s, r.f); }, kAcquiringMessage},
        {"Start with the cable pulled, then re-plug, OpenMCA, Start", true,
         [](Rig& r) {
             // Unplugging makes Start meet no analyser at all, so reconnecting needs plugIn and
             // OpenMCA before Start works again.
             r.link.sim.unplug();
             McaStartClick(r.s, r.f);
         },
         kNoResponseMessage,
         [](Rig& r) {
             r.link.sim.plugIn();
             McaOpenClick(r.s, r.f);
             McaStartClick(r.s, r.f);
         },
         kAcquiringMessage},
        {"cable pulled during a tick, then re-plug, OpenMCA, Start and ticks", true,
         [](Rig& r) {
             r.startAndTick(3);
             // The unplug is tied to the status read, so it strikes during the next tick and not
             // during Start.
             r.link.sim.injectReplyFault(ReplyFault::unplug, "$R0;");
             r.tick();
         },
         kNoResponseMessage,
         [](Rig& r) {
             r.link.sim.plugIn();
             McaOpenClick(r.s, r.f);
             McaClearClick(r.s, r.f); // the analyser starts from nothing: the operator lets the old counts go
             McaStartClick(r.s, r.f);
             for (int i = 0; i < 3; ++i)
                 r.tick();
             EXPECT_EQ(r.s.Acquiring, 1);
         },
         kAcquiringMessage},
        {"Stop refused", true,
         [](Rig& r) {
             r.startAndTick(3);
             r.link.sim.injectReplyFault(ReplyFault::refuse, "$S;");
             McaStopClick(r.s, r.f);
         },
         kStopErrorMessage, [](Rig& r) { McaStopClick(r.s, r.f); }, kStoppedMessage},
        {"Stop to a mute analyser", true,
         [](Rig& r) {
             r.startAndTick(3);
             r.link.sim.injectReplyFault(ReplyFault::noReply, "$S;");
             McaStopClick(r.s, r.f);
         },
         kNoResponseMessage, [](Rig& r) { McaStopClick(r.s, r.f); }, kStoppedMessage},
        {"Clear refused while acquiring, then a good tick", true,
         [](Rig& r) {
             r.startAndTick(3);
             r.link.sim.injectReplyFault(ReplyFault::refuse, "$C;");
             McaClearClick(r.s, r.f);
             EXPECT_EQ(r.s.Acquiring, 1);
         },
         kClearErrorMessage, [](Rig& r) { EXPECT_TRUE(r.tick()); }, kAcquiringMessage},
        {"a late status reply, then Start and good ticks", true,
         [](Rig& r) {
             r.startAndTick(3);
             // A status reply 3110 ms late must count as no response.
             r.link.sim.setLateReplyMs(3110);
             r.link.sim.injectReplyFault(ReplyFault::lateReply, "$R0;");
             r.tick();
         },
         kNoResponseMessage,
         [](Rig& r) {
             McaStartClick(r.s, r.f);
             for (int i = 0; i < 5; ++i)
                 r.tick();
             EXPECT_EQ(r.s.Acquiring, 1);
         },
         kAcquiringMessage},
        {"the stop at the preset end refused: the spectrum is whole, the analyser may count on", true,
         [](Rig& r) {
             // A 1 s preset ends the run within the loop. The stop sent at the preset end is
             // refused, yet Acquiring is 0 afterwards and the status line shows the stop error.
             r.dialogs.mcaSetUp = [](McaSettings& m) {
                 m.presetTime = 10; // 1 s
                 return true;
             };
             Button10Click(r.s, r.f);
             r.link.sim.injectReplyFault(ReplyFault::refuse, "$S;");
             McaStartClick(r.s, r.f);
             // The loop ends when tick returns false, or after 100 ticks so it cannot run forever.
             for (int i = 0; i < 100 && r.tick(); ++i) {
             }
             EXPECT_EQ(r.s.Acquiring, 0);
         },
         kStopErrorMessage, [](Rig& r) { McaStopClick(r.s, r.f); }, kStoppedMessage},
        {"set-up refused", true,
         [&](Rig& r) {
             // Matched by the prefix "$P", so any set-up command is refused.
             r.link.sim.injectReplyFault(ReplyFault::refuse, "$P");
             setUpPreset(r);
         },
         kSetUpErrorMessage, setUpPreset, nullptr},
        {"ClockSYNC with no analyser open", false, [](Rig& r) { ClockSYNC1Click(r.s, r.f); }, kNoResponseMessage,
         [](Rig& r) {
             McaOpenClick(r.s, r.f);
             ClockSYNC1Click(r.s, r.f);
         },
         nullptr},
        {"scan Start to a mute analyser", true,
         [](Rig& r) {
             r.link.sim.injectReplyFault(ReplyFault::noReply, "$X;");
             VireStartClick(r.s, r.f);
         },
         kNoResponseMessage, [](Rig& r) { VireStartClick(r.s, r.f); }, kAcquiringMessage},
        {"scan Stop refused", true,
         [](Rig& r) {
             VireStartClick(r.s, r.f);
             r.link.sim.injectReplyFault(ReplyFault::refuse, "$S;");
             VireStopClick(r.s, r.f);
         },
         kStopErrorMessage, [](Rig& r) { VireStopClick(r.s, r.f); }, kStoppedMessage},
    };
    // A new rig per row. Faults and the command log are cleared between the two steps, so the
    // check after next sees only that step's commands.
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r(c.open);
        c.fault(r);
        EXPECT_EQ(r.f.Edit1.text, c.afterFault);
        r.link.sim.clearFaults();
        r.link.sim.clearCommandLog();
        c.next(r);
        if (c.afterNext != nullptr) {
            EXPECT_EQ(r.f.Edit1.text, c.afterNext);
        } else {
            ASSERT_FALSE(r.link.sim.commandsReceived().empty());
            EXPECT_EQ(r.f.Edit1.text, r.link.sim.commandsReceived().front());
        }
    }
}

// "Preset reached" belongs to the run that reached it: the next run's Start
// and its manual Stop each replace it with their own outcome.
TEST(StatusLine, PresetReachedGivesWayToTheNextRun)
{
    // A 1 s preset, ticked until the timer stops, reaches its end and shows the preset-reached
    // message.
    Rig r(true);
    r.dialogs.mcaSetUp = [](McaSettings& m) {
        m.presetTime = 10; // 1 s
        return true;
    };
    Button10Click(r.s, r.f);
    McaStartClick(r.s, r.f);
    int ticks = 0;
    while (r.tick() && ticks < 100)
        ++ticks;
    ASSERT_EQ(r.f.Edit1.text, kPresetReachedMessage);
    // Clear comes before the next Start, as the operator would do, and Start alone must then
    // replace the message.
    McaClearClick(r.s, r.f);
    McaStartClick(r.s, r.f);
    EXPECT_EQ(r.f.Edit1.text, kAcquiringMessage);
    r.tick();
    McaStopClick(r.s, r.f);
    EXPECT_EQ(r.f.Edit1.text, kStoppedMessage);
}

// Scan mode has no MCA preset to count down, and its profile loses the
// acquiring mark once a Stop is taken.
TEST(StatusLine, ScanStartClearsThePresetLineAndStopTheAcquiringMark)
{
    // Two ticks of an MCA run leave preset progress text, which a scan Start must then empty.
    Rig r(true);
    r.startAndTick(2);
    ASSERT_FALSE(r.f.PresetProgress.text.empty());
    McaStopClick(r.s, r.f);
    VireStartClick(r.s, r.f);
    ASSERT_EQ(r.s.Acquiring, 1);
    EXPECT_TRUE(r.f.PresetProgress.text.empty());

    // Drawn while acquiring, then the Stop draws again. Putting Acquiring back to 1 and redrawing
    // the same status must reproduce the first image exactly, so the two drawings differ only by
    // the acquiring mark.
    DrawScanProfile(r.s);
    const QImage acquiring = r.s.surfaces.PlotImage.image().copy();
    VireStopClick(r.s, r.f);
    ASSERT_EQ(r.s.Acquiring, 0);
    const QImage stopped = r.s.surfaces.PlotImage.image().copy();
    r.s.Acquiring = 1;
    DrawScanProfile(r.s); // the same status with the mark: the stop's drawing differs only by it
    EXPECT_EQ(r.s.surfaces.PlotImage.image(), acquiring);
    EXPECT_NE(acquiring, stopped);
}

} // namespace
} // namespace detkit
