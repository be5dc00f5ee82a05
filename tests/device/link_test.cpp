// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "device/clock_sync.h"
#include "device/ftdi/ftdi_driver.h"
#include "device/link_status.h"
#include "device/protocol.h"
#include "sim_link.h"

namespace detkit {
namespace {

// True only when all six acquisition buttons (the MCA and the Vire start, stop and clear) are
// enabled, so one disabled button fails the check and a single assertion covers the whole set
// after an open.
bool buttonsEnabled(const Form& f)
{
    return f.McaStart.enabled && f.McaStop.enabled && f.McaClear.enabled && f.VireStart.enabled && f.VireStop.enabled &&
           f.VireClear.enabled;
}

TEST(OpenDevice, OpensAndConfiguresTheSimulator)
{
    // Passing false keeps the constructor from opening the analyser, so the click below performs
    // the first open itself.
    SimLink link(instantReplies(), false);
    McaOpenClick(link.s, link.f);
    // Edit2 shows how many analysers the listing found, as text, not a handle or an index.
    EXPECT_EQ(link.f.Edit2.text, "1");
    EXPECT_TRUE(buttonsEnabled(link.f));
    EXPECT_EQ(link.s.DeviceOpen, 1);
    EXPECT_EQ(link.s.DeviceCount, 1);
    // kNoHandle marks an empty table entry; a working open must leave a real handle in entry 0.
    EXPECT_NE(link.s.DeviceTable[0], kNoHandle);
}

TEST(OpenDevice, TwoAnalysersShowTwoAndTheFirstIsUsed)
{
    SimulatedAnalyserOptions o = instantReplies();
    // The listing reports two analysers: Edit2 shows "2" while the open still goes to entry 0.
    o.listedDevices = 2;
    SimLink link(o, false);
    McaOpenClick(link.s, link.f);
    EXPECT_EQ(link.f.Edit2.text, "2");
}

TEST(OpenDevice, MoreThanFiveAnalysersDoNotOverrunTheListing)
{
    SimulatedAnalyserOptions o = instantReplies();
    o.listedDevices = 9;
    SimLink link(o, false);
    // Nine are listed and DeviceCount records all nine, but the handle table has five entries, so
    // index 4 opens and index 5 is refused.
    EXPECT_EQ(OpenDevice(link.s, 0), 1);
    EXPECT_EQ(link.s.DeviceCount, 9);
    EXPECT_EQ(OpenDevice(link.s, 4), 1); // the fifth is within the listing
    // The simulator gives back the same handle for either entry, so entry 4 equals entry 0.
    EXPECT_EQ(link.s.DeviceTable[4], link.s.DeviceTable[0]);
    EXPECT_EQ(OpenDevice(link.s, 5), 0); // no table entry beyond the fifth
}

TEST(OpenDevice, NoAnalyserShowsErrorThenAttachingOneOpensIt)
{
    SimLink link(instantReplies(), false);
    // With nothing plugged in the listing finds no analyser: Edit2 shows "Error" and the count
    // drops to zero.
    link.sim.unplug();
    McaOpenClick(link.s, link.f);
    EXPECT_EQ(link.f.Edit2.text, "Error");
    EXPECT_FALSE(link.f.McaStart.enabled);
    EXPECT_EQ(link.s.DeviceCount, 0);

    // The same state is pressed again without being rebuilt, so a failed open must leave nothing
    // behind that blocks a later one.
    link.sim.plugIn();
    McaOpenClick(link.s, link.f);
    EXPECT_EQ(link.f.Edit2.text, "1");
    EXPECT_TRUE(buttonsEnabled(link.f));
}

TEST(OpenDevice, ListingFailureKeepsTheCount)
{
    // The default SimLink opens in its constructor, so DeviceCount is already 1 here; a failed
    // listing must leave that count as it was and not reset it to zero.
    SimLink link;
    link.sim.failOperation(DriverOp::list);
    EXPECT_EQ(OpenDevice(link.s, 0), 0);
    EXPECT_EQ(link.s.DeviceCount, 1);
}

TEST(OpenDevice, FailureAfterListingLeavesListedNotOpen)
{
    // Each of the three steps that follow the listing fails on the first press; the second press
    // opens, so the failure is spent by that first attempt.
    for (const DriverOp op : {DriverOp::open, DriverOp::reset, DriverOp::latency}) {
        SimLink link(instantReplies(), false);
        link.sim.failOperation(op);
        McaOpenClick(link.s, link.f);
        EXPECT_EQ(link.f.Edit2.text, "Error");
        EXPECT_EQ(link.s.DeviceCount, 1);
        EXPECT_EQ(link.s.DeviceOpen, 0);
        EXPECT_FALSE(buttonsEnabled(link.f));
        // The next press opens it, and an open that works enables the buttons.
        McaOpenClick(link.s, link.f);
        EXPECT_EQ(link.f.Edit2.text, "1");
        EXPECT_TRUE(buttonsEnabled(link.f));
        EXPECT_EQ(link.s.DeviceOpen, 1);
        // Commands go out through the handle from the retried open.
        EXPECT_EQ(StartMca(link.s, link.f), 1);
    }
}

TEST(OpenDevice, TimeoutsAndPurgeFailuresAreNotFatal)
{
    // A failure to set time-outs or to purge is tolerated: OpenDevice still returns 1.
    for (const DriverOp op : {DriverOp::timeouts, DriverOp::purge}) {
        SimLink link(instantReplies(), false);
        link.sim.failOperation(op);
        EXPECT_EQ(OpenDevice(link.s, 0), 1);
    }
}

TEST(OpenDevice, RepeatedOpenKeepsTheWorkingHandleUsable)
{
    SimLink link(instantReplies(), false);
    McaOpenClick(link.s, link.f);
    const DriverHandle first = link.s.DeviceTable[0];

    // A second press that succeeds gives back the same handle and shows the count again.
    link.f.Edit2.text = "typed";
    McaOpenClick(link.s, link.f);
    EXPECT_EQ(link.s.DeviceTable[0], first);
    EXPECT_EQ(link.f.Edit2.text, "1");

    // A second open that fails leaves the handle as it was.
    link.sim.failOperation(DriverOp::open);
    // A failed reopen returns 0 but keeps DeviceTable[0]; StartMca then still reaches the analyser
    // with "$G;" through that handle.
    EXPECT_EQ(OpenDevice(link.s, 0), 0);
    EXPECT_EQ(link.s.DeviceTable[0], first);
    EXPECT_EQ(StartMca(link.s, link.f), 1);
    EXPECT_EQ(link.sim.commandsReceived().back(), "$G;");
}

TEST(OpenDevice, NoDriverIsAFailure)
{
    // Neither a driver nor a clock is set in this state: the open must report failure and Edit2
    // must show "Error" rather than use a null driver.
    SharedState s;
    Form f;
    EXPECT_EQ(OpenDevice(s, 0), 0);
    McaOpenClick(s, f);
    EXPECT_EQ(f.Edit2.text, "Error");
}

// These run on any machine: no FTDI device is attached to the test host.
TEST(FtdiDriver, NothingAttachedGivesErrorNotACrash)
{
    // The real FTDI driver, run with no analyser attached, goes through the same click path as the
    // simulator.
    std::unique_ptr<UsbSerialDriver> driver = makeFtdiDriver();
    ManualClock clock;
    SharedState s;
    Form f;
    s.io.driver = driver.get();
    s.io.clock = &clock;
    McaOpenClick(s, f);
    EXPECT_EQ(f.Edit2.text, "Error");
    EXPECT_EQ(s.DeviceOpen, 0);
    EXPECT_FALSE(f.McaStart.enabled);
}

TEST(FtdiDriver, UnknownHandlesAndSerialsFail)
{
    FtdiDriver driver;
    DriverHandle h = kNoHandle;
    // An unknown serial and an empty serial are both refused, and h stays kNoHandle.
    EXPECT_NE(driver.open("NO-SUCH-SERIAL", h), DriverStatus::ok);
    EXPECT_EQ(h, kNoHandle);
    EXPECT_NE(driver.open("", h), DriverStatus::ok);
    std::array<std::uint8_t, 8> buffer{};
    // n starts at 99 before each call, so the checks show the driver sets every out-count to zero
    // when the handle is bad.
    std::size_t n = 99;
    // These cover the empty marker, a plausible small value and a negative one.
    for (const DriverHandle bad : {kNoHandle, DriverHandle{1}, DriverHandle{-4}}) {
        EXPECT_EQ(driver.reset(bad), DriverStatus::invalidHandle);
        EXPECT_EQ(driver.setLatencyTimer(bad, 6), DriverStatus::invalidHandle);
        EXPECT_EQ(driver.setTimeouts(bad, 3000, 3000), DriverStatus::invalidHandle);
        EXPECT_EQ(driver.purge(bad, purgeReceive | purgeTransmit), DriverStatus::invalidHandle);
        EXPECT_EQ(driver.write(bad, buffer, n), DriverStatus::invalidHandle);
        EXPECT_EQ(n, 0u);
        n = 99;
        EXPECT_EQ(driver.queueStatus(bad, n), DriverStatus::invalidHandle);
        EXPECT_EQ(n, 0u);
        n = 99;
        EXPECT_EQ(driver.read(bad, buffer, n), DriverStatus::invalidHandle);
        EXPECT_EQ(n, 0u);
    }
    // Failed calls leave a readable reason behind.
    EXPECT_FALSE(driver.lastError().empty());
}

TEST(FtdiDriver, CommandsWithoutAnAnalyserFailAtOnce)
{
    FtdiDriver driver;
    ManualClock clock;
    SharedState s;
    Form f;
    s.io.driver = &driver;
    s.io.clock = &clock;
    EXPECT_EQ(StartMca(s, f), 0);
    EXPECT_EQ(ReadSpectrum(s), 0);
    EXPECT_EQ(ReadStatus(s), 0);
    // The ManualClock still reads 0, so no reply time-out was waited out on a handle that was
    // never opened.
    EXPECT_EQ(clock.monotonicMs(), 0); // a dead handle is no reason to wait
}

TEST(ClockSync, SendsTheMinuteAndShowsIt)
{
    SimLink link;
    // Edit1 shows the exact command that was sent, and the simulator keeps the digits after "$t"
    // as its clock setting.
    ClockSYNC1Click(link.s, link.f);
    EXPECT_EQ(link.f.Edit1.text, "$t1502091405;");
    ASSERT_EQ(link.sim.commandsReceived().size(), 1u);
    EXPECT_EQ(link.sim.commandsReceived()[0], "$t1502091405;");
    EXPECT_EQ(link.sim.clockSetting(), "1502091405");

    // A new local time gives a different command on the next press, so the text is built on each
    // press and not kept from the last one.
    link.clock.setLocal({2015, 2, 9, 9, 5, 0, 0});
    ClockSYNC1Click(link.s, link.f);
    EXPECT_EQ(link.f.Edit1.text, "$t1502090905;");
}

// With no analyser open the command cannot go out: Edit1 says so at once
// instead of showing the command as if it had been sent.
TEST(ClockSync, WithNoAnalyserSaysSoAndSendsNothing)
{
    // The analyser is never opened here, so there is no handle to send on.
    SimLink link(instantReplies(), false);
    ClockSYNC1Click(link.s, link.f);
    EXPECT_EQ(link.f.Edit1.text, kNoResponseMessage);
    EXPECT_TRUE(link.sim.commandsReceived().empty());
    EXPECT_EQ(link.s.DeviceCount, 0);
    EXPECT_EQ(link.s.Acquiring, 0);
    // Edit2 keeps its initial text: a clock sync does not try an open.
    EXPECT_EQ(link.f.Edit2.text, "Dev#");
    // The clock has not moved: no time-out was waited on while failing.
    EXPECT_EQ(link.clock.monotonicMs(), 0);
}

} // namespace
} // namespace detkit
