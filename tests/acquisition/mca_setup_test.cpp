// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/mca_setup_click.h"
#include "acquisition/mca_setup_fields.h"
#include "device/link_status.h"
#include "device/sim_link.h"
#include "platform/convert.h"
#include "state/form.h"
#include "state/shared_state.h"
#include "support/dialog_operator.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

// Scripts the set-up dialog for a test. Each Attempt pairs an edit of the shown fields with an OK
// flag, which defaults to OK: {{}} is an unchanged OK and {nullptr, false} is Cancel. The attempts
// are played in order; the "close box" case shows that running out of attempts leaves the dialog
// unconfirmed. LoadMcaSetUp fills the fields that are recorded in shown, and StoreMcaSetUp takes
// them back on OK. Every refusal adds one message to errors.
struct Operator : DialogOperator<McaSettings, McaSetUpFields> {
    Operator() : DialogOperator(LoadMcaSetUp, StoreMcaSetUp) {}
    // After this, both runMcaSetUp and Button10Click's dialog play this operator's attempts.
    void install(ScriptedDialogs& dialogs) { dialogs.mcaSetUp = dialog(); }
};
using Attempt = Operator::Attempt;

// No SimLink is attached here, so Button10Click acts as with no open analyser: it stores settings
// and headers without sending any command.
struct McaSetUpTest : ::testing::Test {
    SharedState s;
    Form form;
    ScriptedDialogs dialogs;
    Operator op;

    // Without this the click's dialog would not reach the scripted operator.
    void SetUp() override { s.io.dialogs = &dialogs; }
    // Only the attempts are replaced on each run; shown keeps growing across runs, so shown.back()
    // is the latest opening.
    void run(std::vector<Attempt> attempts)
    {
        op.attempts = std::move(attempts);
        op.install(dialogs);
        Button10Click(s, form);
    }
};

// The preset is held in tenths of a second, so the default 36000 shows as 3600.0 s. Numbers are
// shown right-aligned in nine characters with one decimal.
TEST_F(McaSetUpTest, FirstOpeningShowsTheStartValues)
{
    run({{nullptr, false}});
    ASSERT_EQ(op.shown.size(), 1u);
    const McaSetUpFields& f = op.shown[0];
    EXPECT_EQ(f.channels, 2048);
    EXPECT_EQ(f.PresetRT, "   3600.0");
    EXPECT_EQ(f.DeadTime, "      1.8");
    EXPECT_EQ(f.SPCLLD, "0");
    EXPECT_EQ(f.SpcLabel1, "");
    EXPECT_EQ(f.SpcLabel2, "");
}

// Each errorsNaming entry must be the start of the matching error text, checked with rfind(name,
// 0) == 0.
struct StoreCase {
    const char* what;
    std::vector<Attempt> attempts;
    bool confirmed;
    int channels;
    std::int32_t presetTime;
    float deadTimePerEvent;
    std::int32_t lowerLevel;
    std::vector<const char*> errorsNaming; // one entry per error shown
};

// The table calls runMcaSetUp on a bare McaSettings rather than through Button10Click, so only the
// Load, dialog-loop and Store path is tested. Presets are stored in tenths: 12.34 s gives 123, and
// 1000.0 s gives 10000.
TEST_F(McaSetUpTest, StoreTable)
{
    // Each helper builds an edit that sets one text field to the given text.
    const auto preset = [](const char* t) { return [t](McaSetUpFields& f) { f.PresetRT = t; }; };
    const auto dead = [](const char* t) { return [t](McaSetUpFields& f) { f.DeadTime = t; }; };
    const auto lld = [](const char* t) { return [t](McaSetUpFields& f) { f.SPCLLD = t; }; };
    // OK with the edit, refused; then Cancel.
    const auto refusedAlone = [](std::function<void(McaSetUpFields&)> edit) {
        // OK with the edit is refused, then Cancel ends the dialog. The case is unconfirmed, shows
        // exactly one error, and keeps every default.
        return std::vector<Attempt>{{std::move(edit)}, {nullptr, false}};
    };
    const auto edits = [](McaSetUpFields& f) {
        f.channels = 512;
        f.DeadTime = "2.5";
        f.SPCLLD = "40";
    };
    // Accepted ranges from the rows: preset 0.1 s to 20000000 s, dead time 0 to 500 µs, LLD 0 up
    // to the channel count in force. A text past int32 or float range, an empty text or "1.5" for
    // the LLD is refused. Channels 0 (no radio checked) keeps 2048 and is not an error.
    const StoreCase cases[] = {
        {"OK unchanged", {{}}, true, 2048, 36000, 1.8f, 0, {}},
        {"12.34 s", {{preset("12.34")}}, true, 2048, 123, 1.8f, 0, {}},
        {"1000.0 s", {{preset("1000.0")}}, true, 2048, 10000, 1.8f, 0, {}},
        {"0.1 s, the shortest", {{preset("0.1")}}, true, 2048, 1, 1.8f, 0, {}},
        {"the longest preset", {{preset("20000000")}}, true, 2048, 200000000, 1.8f, 0, {}},
        {"0 us dead time", {{dead("0")}}, true, 2048, 36000, 0.0f, 0, {}},
        {"500 us dead time", {{dead("500")}}, true, 2048, 36000, 500.0f, 0, {}},
        {"LLD at the channel count", {{lld("2048")}}, true, 2048, 36000, 1.8f, 2048, {}},
        {"LLD of 256 channels",
         {{[](McaSetUpFields& f) {
             // An LLD equal to the channel count chosen in the same edit is taken.
             f.channels = 256;
             f.SPCLLD = "256";
         }}},
         true,
         256,
         36000,
         1.8f,
         256,
         {}},
        {"1.27 us", {{dead("1.27")}}, true, 2048, 36000, 1.27f, 0, {}},
        {"all fields", {{edits}}, true, 512, 36000, 2.5f, 40, {}},
        // Cancel drops every edit.
        {"cancel", {{edits, false}}, false, 2048, 36000, 1.8f, 0, {}},
        {"cancel 0 s", {{preset("0"), false}}, false, 2048, 36000, 1.8f, 0, {}},
        // A bad field: one error naming it, nothing stored, the dialog stays open.
        {"abc then cancel",
         {{[](McaSetUpFields& f) {
              // These valid edits are lost with the bad preset, because a refused OK stores no
              // field at all.
              f.channels = 512;
              f.DeadTime = "2.5";
              f.PresetRT = "abc";
          }},
          {nullptr, false}},
         false,
         2048,
         36000,
         1.8f,
         0,
         {"Preset Time"}},
        {"abc then 600", {{preset("abc")}, {preset("600")}}, true, 2048, 6000, 1.8f, 0, {"Preset Time"}},
        {"bad LLD",
         {{[](McaSetUpFields& f) { f.SPCLLD = "1.5"; }}, {nullptr, false}},
         false,
         2048,
         36000,
         1.8f,
         0,
         {"SPC_LLD"}},
        {"bad dead time", {{dead("")}, {nullptr, false}}, false, 2048, 36000, 1.8f, 0, {"Dead Time per Event"}},
        {"preset past int32", {{preset("1e12")}, {nullptr, false}}, false, 2048, 36000, 1.8f, 0, {"Preset Time"}},
        {"dead time past float",
         {{dead("1e39")}, {nullptr, false}},
         false,
         2048,
         36000,
         1.8f,
         0,
         {"Dead Time per Event"}},
        // Fault: impossible values were stored ("$P-49;" ended the run at once,
        // 1e30 us printed a dead time of 214748364.7 %): refused, nothing stored.
        {"0.05 s", refusedAlone(preset("0.05")), false, 2048, 36000, 1.8f, 0, {"Preset Time"}},
        {"0 s", refusedAlone(preset("0")), false, 2048, 36000, 1.8f, 0, {"Preset Time"}},
        {"-5 s", refusedAlone(preset("-5")), false, 2048, 36000, 1.8f, 0, {"Preset Time"}},
        {"past the analyser's clock", refusedAlone(preset("20000001")), false, 2048, 36000, 1.8f, 0, {"Preset Time"}},
        {"negative dead time", refusedAlone(dead("-0.1")), false, 2048, 36000, 1.8f, 0, {"Dead Time per Event"}},
        {"1e30 us dead time", refusedAlone(dead("1e30")), false, 2048, 36000, 1.8f, 0, {"Dead Time per Event"}},
        {"500.1 us dead time", refusedAlone(dead("500.1")), false, 2048, 36000, 1.8f, 0, {"Dead Time per Event"}},
        {"LLD -100", refusedAlone(lld("-100")), false, 2048, 36000, 1.8f, 0, {"SPC_LLD"}},
        {"LLD past 2048 channels", refusedAlone(lld("2049")), false, 2048, 36000, 1.8f, 0, {"SPC_LLD"}},
        {"LLD past the 512 channels chosen with it",
         refusedAlone([](McaSetUpFields& f) {
             f.channels = 512;
             f.SPCLLD = "600";
         }),
         false,
         2048,
         36000,
         1.8f,
         0,
         {"SPC_LLD"}},
        {"refused, corrected, taken", {{preset("-5")}, {preset("5")}}, true, 2048, 50, 1.8f, 0, {"Preset Time"}},
        {"no radio checked", {{[](McaSetUpFields& f) { f.channels = 0; }}}, true, 2048, 36000, 1.8f, 0, {}},
        {"close box", {}, false, 2048, 36000, 1.8f, 0, {}},
    };
    // A fresh SharedState gives each case the same defaults (2048, 36000, 1.8, 0), and a fresh
    // Operator keeps errors from piling up across cases.
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        SharedState fresh;
        McaSettings settings = fresh.McaSettings;
        Operator o;
        o.attempts = c.attempts;
        ScriptedDialogs d;
        o.install(d);
        // runMcaSetUp returns true only when an OK was taken.
        EXPECT_EQ(d.runMcaSetUp(settings), c.confirmed);
        EXPECT_EQ(settings.channels, c.channels);
        EXPECT_EQ(settings.presetTime, c.presetTime);
        EXPECT_EQ(settings.deadTimePerEvent, c.deadTimePerEvent);
        EXPECT_EQ(settings.lowerLevel, c.lowerLevel);
        // This is an ASSERT so that the loop below never indexes past either vector.
        ASSERT_EQ(o.errors.size(), c.errorsNaming.size());
        for (std::size_t i = 0; i < o.errors.size(); ++i)
            EXPECT_EQ(o.errors[i].rfind(c.errorsNaming[i], 0), 0u) << o.errors[i];
    }
}

// A dead time of 1.27 is stored exactly but shown rounded to one decimal.
TEST_F(McaSetUpTest, DeadTimeIsShownRoundedAndStoredOnlyByOk)
{
    run({{[](McaSetUpFields& f) { f.DeadTime = "1.27"; }}});
    EXPECT_EQ(s.McaSettings.deadTimePerEvent, 1.27f);
    run({{nullptr, false}});
    EXPECT_EQ(op.shown.back().DeadTime, "      1.3");
    EXPECT_EQ(s.McaSettings.deadTimePerEvent, 1.27f);
    // An unchanged OK parses the shown "1.3", so merely reopening and confirming replaces 1.27
    // with 1.3.
    run({{}});
    EXPECT_EQ(s.McaSettings.deadTimePerEvent, 1.3f);
}

// Load puts the settings back in range before showing them: 8192 channels become 4096, and a
// preset of 0 or -5 becomes 100 (10.0 s).
TEST_F(McaSetUpTest, LoadPutsOutOfRangeSettingsBackInRange)
{
    McaSettings settings;
    settings.channels = 8192;
    settings.presetTime = 0;
    McaSetUpFields f = LoadMcaSetUp(settings);
    EXPECT_EQ(settings.channels, 4096);
    EXPECT_EQ(settings.presetTime, 100);
    EXPECT_EQ(f.channels, 4096);
    EXPECT_EQ(f.PresetRT, "     10.0");

    // A count that has no radio button is not changed in the settings; the fields just keep the
    // form's default of 2048.
    settings.channels = 300; // not offered: the form's 2048 stays checked
    settings.presetTime = -5;
    f = LoadMcaSetUp(settings);
    EXPECT_EQ(f.channels, 2048);
    EXPECT_EQ(settings.channels, 300);
    EXPECT_EQ(settings.presetTime, 100);
}

// With no analyser, OK sets ChannelCount, SpcLld and both headers. The preset, 600 s, reaches
// McaHeader as 6000 tenths, but AcquisitionTimes keeps 36000.
TEST_F(McaSetUpTest, OkWithoutAnalyserAppliesChannelsAndHeaders)
{
    run({{[](McaSetUpFields& f) {
        f.channels = 512;
        f.PresetRT = "600";
        f.SPCLLD = "12";
        f.SpcLabel1 = "soil 3";
        f.SpcLabel2 = "S-017";
    }}});
    EXPECT_EQ(s.ChannelCount, 512);
    EXPECT_EQ(s.SpcLld, 12);
    EXPECT_EQ(s.AcquisitionTimes.presetTime, 36000); // only an open analyser takes the preset
    EXPECT_EQ(s.McaHeader.channels, 512);
    EXPECT_EQ(s.McaHeader.presetTime, 6000);
    EXPECT_STREQ(s.WorkingHeader.comment.data(), "soil 3");
    EXPECT_STREQ(s.WorkingHeader.sampleId.data(), "S-017");
}

// A default SharedState equals the fixture's state before the run, so every field compared must be
// unchanged after Cancel.
TEST_F(McaSetUpTest, CancelChangesNothing)
{
    const SharedState before;
    run({{[](McaSetUpFields& f) {
              f.channels = 4096;
              f.PresetRT = "0";
              f.DeadTime = "2.5";
              f.SpcLabel1 = "abandoned";
          },
          false}});
    // This proves the dialog really opened, so the unchanged state is due to Cancel.
    EXPECT_EQ(dialogs.mcaSetUpShown, 1);
    EXPECT_EQ(s.ChannelCount, before.ChannelCount);
    EXPECT_EQ(s.McaSettings.presetTime, before.McaSettings.presetTime);
    EXPECT_EQ(s.McaSettings.deadTimePerEvent, before.McaSettings.deadTimePerEvent);
    EXPECT_EQ(s.McaHeader, before.McaHeader);
    EXPECT_EQ(s.WorkingHeader, before.WorkingHeader);
}

// A 32-byte comment with no NUL shows only its first 31 bytes. A 45-character sample id is cut to
// 31, and the header keeps a NUL at index 31.
TEST_F(McaSetUpTest, TextsComeFromTheWorkingHeaderAndAreCutTo31)
{
    const std::string s31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
    // A header comment filling all 32 bytes, without a NUL, shows its first 31.
    std::memcpy(s.WorkingHeader.comment.data(), (s31 + "5").data(), 32);
    run({{[&](McaSetUpFields& f) { f.SpcLabel2 = s31 + "56789 too long"; }}});
    EXPECT_EQ(op.shown[0].SpcLabel1, s31);
    EXPECT_EQ(s.McaSettings.sampleId, s31);
    EXPECT_EQ(std::string(s.WorkingHeader.sampleId.data()), s31);
    EXPECT_EQ(s.WorkingHeader.sampleId[31], '\0');
    EXPECT_EQ(std::string(s.WorkingHeader.comment.data()), s31);
}

// Store cuts a 40-character label to 31 even when called directly, outside the dialog.
TEST_F(McaSetUpTest, StoreCutsLongTexts)
{
    McaSettings settings;
    McaSetUpFields f = LoadMcaSetUp(settings);
    f.SpcLabel1 = std::string(40, 'c');
    StoreMcaSetUp(f, settings);
    EXPECT_EQ(settings.comment, std::string(31, 'c'));
}

// commands is the exact list sent to the analyser; analyserChannels is the memory size the
// simulator reports afterwards.
struct SetUpWithAnalyserCase {
    const char* what;
    int channels;
    bool refuseMemorySize;
    std::vector<std::string> commands;
    int analyserChannels;
};

// Each case sends the preset in tenths ($P6000; for 600 s) and then a memory size of channels /
// 128: 512 gives $M4; and 4096 gives $M32;. In the refused case the simulator keeps 2048 while
// ChannelCount still becomes 1024.
TEST(McaSetUpWithAnalyser, SendsPresetAndMemorySize)
{
    const SetUpWithAnalyserCase cases[] = {
        {"512 channels", 512, false, {"$P6000;", "$M4;"}, 512},
        {"4096 channels", 4096, false, {"$P6000;", "$M32;"}, 4096},
        // 256 runs the analyser at 512, read in pairs: the full range whatever it had.
        {"256 channels", 256, false, {"$P6000;", "$M4;"}, 512},
        // A refused size still leaves the host reading the chosen count.
        {"memory size refused", 1024, true, {"$P6000;", "$M8;"}, 2048},
    };
    for (const SetUpWithAnalyserCase& c : cases) {
        SCOPED_TRACE(c.what);
        SimLink link;
        ScriptedDialogs dialogs;
        link.s.io.dialogs = &dialogs;
        // Only commands starting with "$M" are refused, so the preset is still taken.
        if (c.refuseMemorySize)
            link.sim.injectReplyFault(ReplyFault::refuse, "$M");
        Operator op;
        op.attempts = {{[&](McaSetUpFields& f) {
            f.channels = c.channels;
            f.PresetRT = "600";
        }}};
        op.install(dialogs);
        Button10Click(link.s, link.f);
        EXPECT_EQ(link.sim.commandsReceived(), c.commands);
        // The command stays shown when taken; a refused size says the set-up failed.
        EXPECT_EQ(link.f.Edit1.text, c.refuseMemorySize ? kSetUpErrorMessage : "$P6000;");
        EXPECT_EQ(link.s.AcquisitionTimes.presetTime, 6000);
        EXPECT_EQ(link.s.ChannelCount, c.channels);
        EXPECT_EQ(link.sim.memoryChannels(), c.analyserChannels);
        // The plot label differs from that of a default Form, so the set-up redrew it.
        EXPECT_NE(link.f.Label7.text, Form{}.Label7.text); // the plot was redrawn
    }
}

// Cancel sends no command and leaves the preset of 36000 in the acquisition times.
TEST(McaSetUpWithAnalyser, CancelSendsNothing)
{
    SimLink link;
    ScriptedDialogs dialogs; // unscripted: the operator cancels
    link.s.io.dialogs = &dialogs;
    Button10Click(link.s, link.f);
    EXPECT_EQ(dialogs.mcaSetUpShown, 1);
    EXPECT_TRUE(link.sim.commandsReceived().empty());
    EXPECT_EQ(link.s.AcquisitionTimes.presetTime, 36000);
}

} // namespace
} // namespace detkit
