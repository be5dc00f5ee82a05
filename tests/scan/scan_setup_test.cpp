// SPDX-License-Identifier: GPL-3.0-or-later
// The scan set-up: what the dialog's fields accept, and what Button7 sends
// and sets on the simulated analyser once the operator confirms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acquisition/mca_setup_click.h"
#include "device/sim_link.h"
#include "platform/convert.h"
#include "scan/scan_setup_click.h"
#include "scan/scan_setup_fields.h"
#include "support/dialog_operator.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

// Drives the scan set-up handler Button7Click on a SimLink whose dialog is scripted, then checks
// what reaches the simulated analyser and the shared state. Operator wraps LoadScanSetUp and
// StoreScanSetUp in a DialogOperator. Each Attempt pairs an optional edit of the loaded fields
// with whether OK is pressed, and the operator records the fields shown and the messages raised.
// run() installs the operator before every click, so its attempts must be set first. The last
// tests call the field functions directly for their exact messages and the cutting of large banks.
struct Operator : DialogOperator<ScanSettings, ScanSetUpFields> {
    Operator() : DialogOperator(LoadScanSetUp, StoreScanSetUp) {}
    // Replaces whatever scan set-up dialog was scripted with this operator's.
    void install(ScriptedDialogs& dialogs) { dialogs.scanSetUp = dialog(); }
};
using Attempt = Operator::Attempt;

// Returns an edit that writes the three dialog fields. Capturing by value lets the edit run after
// set() has returned.
std::function<void(ScanSetUpFields&)> set(int channels, const char* preset, const char* refresh)
{
    return [=](ScanSetUpFields& f) {
        f.channels = channels;
        f.VIREPreSetTime = preset;
        f.DispRefTimer = refresh;
    };
}

struct ScanSetUp : ::testing::Test {
    SimLink link;
    SharedState& s = link.s;
    Form& f = link.f;
    ScriptedDialogs dialogs;
    Operator op;

    // The handler opens its dialog through s.io.dialogs, so it must point at this fixture's
    // script.
    ScanSetUp() { s.io.dialogs = &dialogs; }
    void run(std::vector<Attempt> attempts)
    {
        // Attempts are moved in before installing, so each run starts from its own list.
        op.attempts = std::move(attempts);
        op.install(dialogs);
        Button7Click(s, f);
    }
};

TEST_F(ScanSetUp, FirstOpeningShowsTheStartValues)
{
    // One attempt with no edit and Cancel: only the loaded fields are observed.
    run({{nullptr, false}});
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.shown[0].channels, 2048);
    EXPECT_EQ(op.shown[0].VIREPreSetTime, "10");
    EXPECT_EQ(op.shown[0].DispRefTimer, "100");
    EXPECT_TRUE(link.sim.commandsReceived().empty());
}

TEST_F(ScanSetUp, Preset25And1024ChannelsAreSentAndSetTheInterval)
{
    run({{set(1024, "25", "250")}});
    // Preset and memory size are sent in this order, and the status line shows the preset command.
    EXPECT_EQ(link.sim.commandsReceived(), (std::vector<std::string>{"$P25;", "$M8;"}));
    EXPECT_EQ(f.Edit1.text, "$P25;");
    EXPECT_EQ(link.sim.presetTime(), 25);
    EXPECT_EQ(link.sim.memoryChannels(), 1024);
    EXPECT_EQ(s.ChannelCount, 1024);
    EXPECT_EQ(s.ScanSettings.scanPreset, 25);
    EXPECT_EQ(s.ScanSettings.refreshInterval, 250);
    // The poll timer takes the refresh interval in milliseconds.
    EXPECT_EQ(f.Timer1.interval, 250);
}

TEST_F(ScanSetUp, FourThousandChannelsAreCutTo2048EvenWhenCancelled)
{
    dialogs.mcaSetUp = [](McaSettings& m) {
        m.channels = 4096;
        return true;
    };
    // The MCA set-up first leaves a 4096-channel bank, larger than a scan uses.
    Button10Click(s, f);
    ASSERT_EQ(s.ChannelCount, 4096);
    link.sim.clearCommandLog();

    // Even a cancelled dialog cuts the channel count to 2048 on loading, yet sends nothing and
    // leaves the timer alone.
    run({{nullptr, false}});
    EXPECT_EQ(dialogs.scanSetUpShown, 1);
    EXPECT_EQ(s.ChannelCount, 2048);
    EXPECT_EQ(s.ScanSettings.channels, 2048);
    EXPECT_TRUE(link.sim.commandsReceived().empty());
    EXPECT_EQ(f.Timer1.interval, 100);
}

TEST_F(ScanSetUp, ARefusedMemorySizeLeavesTheChannelCount)
{
    // The analyser refuses the memory-size command. The scan settings keep 512, but ChannelCount
    // stays at 2048 while the timer still takes 200.
    link.sim.injectReplyFault(ReplyFault::refuse, "$M");
    run({{set(512, "10", "200")}});
    EXPECT_EQ(s.ScanSettings.channels, 512);
    EXPECT_EQ(s.ChannelCount, 2048);
    EXPECT_EQ(f.Timer1.interval, 200);
}

TEST(ScanSetUpWithoutAnalyser, OnlyTheHostsSideTakesEffect)
{
    // The link is not opened, so no command can reach the analyser.
    SimLink link(instantReplies(), /*open=*/false);
    ScriptedDialogs dialogs;
    link.s.io.dialogs = &dialogs;
    dialogs.scanSetUp = [](ScanSettings& settings) {
        StoreScanSetUp({1024, "25", "300"}, settings);
        return true;
    };
    Button7Click(link.s, link.f);
    EXPECT_TRUE(link.sim.commandsReceived().empty());
    // Nothing was sent: the status line says so instead of showing the command.
    EXPECT_EQ(link.f.Edit1.text, "MCA No Response !");
    EXPECT_EQ(link.s.ChannelCount, 2048);
    EXPECT_EQ(link.f.Timer1.interval, 300);
}

// One row of the store table. confirmed tells whether the values took effect: commands sent and
// the timer changed.
struct StoreCase {
    const char* what;
    std::vector<Attempt> attempts;
    bool confirmed;
    int channels;
    int scanPreset;
    int refreshInterval;
    std::vector<const char*> errorsBeginWith; // one per message shown
};

TEST_F(ScanSetUp, StoreTable)
{
    // Closes the dialog after a refused OK, since a refusal keeps it open.
    const auto cancel = Attempt{nullptr, false};
    const StoreCase cases[] = {
        {"OK unchanged", {{}}, true, 2048, 10, 100, {}},
        {"new values", {{set(512, "25", "50")}}, true, 512, 25, 50, {}},
        {"blanks around", {{set(1024, " 30 ", "  1000")}}, true, 1024, 30, 1000, {}},
        {"smallest values", {{set(2048, "1", "1")}}, true, 2048, 1, 1, {}},
        {"cancel", {{set(512, "25", "50"), false}}, false, 2048, 10, 100, {}},
        // A field that is not a decimal integer: one message naming it, nothing stored.
        {"letters", {{set(512, "abc", "50")}, cancel}, false, 2048, 10, 100, {"PreSet Time: 'abc'"}},
        {"decimal point", {{set(512, "2.5", "50")}, cancel}, false, 2048, 10, 100, {"PreSet Time"}},
        {"empty refresh", {{set(512, "25", "")}, cancel}, false, 2048, 10, 100, {"ReFlesh Timer"}},
        {"past int32", {{set(512, "25", "99999999999")}, cancel}, false, 2048, 10, 100, {"ReFlesh Timer"}},
        // 0 or less would divide the pass rate by zero or leave the poll loop without pause.
        {"preset 0", {{set(512, "0", "50")}, cancel}, false, 2048, 10, 100, {"PreSet Time: '0'"}},
        {"preset -5", {{set(512, "-5", "50")}, cancel}, false, 2048, 10, 100, {"PreSet Time"}},
        {"refresh 0", {{set(512, "25", "0")}, cancel}, false, 2048, 10, 100, {"ReFlesh Timer: '0'"}},
        {"refresh -1", {{set(512, "25", "-1")}, cancel}, false, 2048, 10, 100, {"ReFlesh Timer"}},
        {"both bad: the first is named", {{set(512, "0", "0")}, cancel}, false, 2048, 10, 100, {"PreSet Time"}},
        // The dialog stays open: the corrected OK stores.
        {"bad, then corrected", {{set(512, "x", "50")}, {set(512, "40", "50")}}, true, 512, 40, 50, {"PreSet Time"}},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is shared by all rows, so settings, timer, operator and command log are
        // reset each time.
        s.ScanSettings = ScanSettings{};
        f.Timer1.interval = 100;
        op = Operator{};
        link.sim.clearCommandLog();
        run(c.attempts);
        EXPECT_EQ(s.ScanSettings.channels, c.channels);
        EXPECT_EQ(s.ScanSettings.scanPreset, c.scanPreset);
        EXPECT_EQ(s.ScanSettings.refreshInterval, c.refreshInterval);
        // The timer takes the refresh interval only when the store was confirmed; otherwise it
        // keeps 100.
        EXPECT_EQ(f.Timer1.interval, c.confirmed ? c.refreshInterval : 100);
        // Commands are sent exactly when the store was confirmed.
        EXPECT_EQ(link.sim.commandsReceived().empty(), !c.confirmed);
        ASSERT_EQ(op.errors.size(), c.errorsBeginWith.size());
        for (std::size_t i = 0; i < op.errors.size(); ++i)
            EXPECT_EQ(op.errors[i].rfind(c.errorsBeginWith[i], 0), 0u) << op.errors[i];
    }
}

TEST(ScanSetUpFields, TheRefusalsSayWhatIsNeeded)
{
    ScanSettings settings;
    try {
        StoreScanSetUp({1024, "0", "100"}, settings);
        FAIL() << "a pass of 0 was accepted";
    } catch (const ConversionError& e) {
        // The message names the field, echoes the text entered and states the minimum and unit.
        EXPECT_STREQ(e.what(), "PreSet Time: '0' is too small; it must be 1 or more (x 100 msec)");
    }
    try {
        StoreScanSetUp({1024, "10", "-20"}, settings);
        FAIL() << "a period of -20 ms was accepted";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "ReFlesh Timer: '-20' is too small; it must be 1 or more msec");
    }
}

TEST(ScanSetUpFields, LoadingCutsABankLargerThan2048)
{
    ScanSettings settings;
    settings.channels = 4096;
    // Loading also writes the cut back into the settings it was given.
    EXPECT_EQ(LoadScanSetUp(settings).channels, 2048);
    EXPECT_EQ(settings.channels, 2048);
    // 256 is not one of the three banks, so 2048 is offered.
    settings.channels = 256; // not a bank size: the largest is offered
    EXPECT_EQ(LoadScanSetUp(settings).channels, 2048);
}

} // namespace
} // namespace detkit
