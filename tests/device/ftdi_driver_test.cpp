// SPDX-License-Identifier: GPL-3.0-or-later
// FtdiDriver through its libftdi seam, on the FT232R link model: what a read
// costs on the wire, and what purge, reset and unplugging do to the handle.

#include <gtest/gtest.h>

#include "device/commands.h"
#include "device/exchange.h"
#include "device/protocol.h"
#include "usb_link.h"

namespace detkit {
namespace {

// Two seconds of a 4096-channel acquisition in the analyser's memory.
void acquire4096(UsbLink& l)
{
    l.s.ChannelCount = 4096;
    ASSERT_EQ(SetMemorySize(l.s, 4096), 1);
    ASSERT_EQ(StartMca(l.s, l.f), 1);
    l.clock.advance(2000);
    ASSERT_EQ(StopAcquisition(l.s, l.f), 1);
}

TEST(FtdiOnFt232r, AReadCostsOneTransferPerReplyAndNoPurge)
{
    UsbLink l;
    acquire4096(l);
    const Ft232rCounters before = l.chip.counters();
    const std::int64_t t0 = l.clock.monotonicMs();
    ASSERT_EQ(ReadSpectrum(l.s), 1);
    ASSERT_EQ(ReadStatus(l.s), 1);
    const std::int64_t tickMs = l.clock.monotonicMs() - t0;
    const Ft232rCounters& after = l.chip.counters();
    // 33 replies, 33 transfers: the queue check never waits out a latency
    // period for bytes that are not due, and no exchange starts with a purge.
    // (One empty transfer may open the read: the idle chip's timer has run out.)
    EXPECT_LE(after.bulkTransfers - before.bulkTransfers, 34);
    EXPECT_LE(after.emptyTransfers - before.emptyTransfers, 1);
    EXPECT_EQ(after.controlTransfers - before.controlTransfers, 0);
    // Frame + 1.7 ms of bytes + the 6 ms latency timer (±1) for each block.
    EXPECT_GE(tickMs, 33 * 7);
    EXPECT_LE(tickMs, 33 * 10);
    const auto counts = l.sim.counts();
    EXPECT_TRUE(std::equal(counts.begin(), counts.begin() + 4096, l.s.LiveSpectrum.begin()));
}

TEST(FtdiOnFt232r, SurplusInTheSameTransferIsLossOfStep)
{
    UsbLink l;
    acquire4096(l);
    const Spectrum before = l.s.LiveSpectrum;
    l.sim.injectReplyFault(ReplyFault::longReply, "$R7;");
    EXPECT_EQ(ReadSpectrumResult(l.s), TransferResult::outOfSync);
    EXPECT_EQ(l.s.LiveSpectrum, before);
    EXPECT_EQ(ReadSpectrum(l.s), 1); // drained: the next read is whole
}

// A status reply that comes 3110 ms late lands in the next spectrum read's
// blocks: that read fails, and no block of it is taken.
TEST(FtdiOnFt232r, ALateStatusReplyIsNeverTakenForABlock)
{
    UsbLink l;
    acquire4096(l);
    l.sim.setLateReplyMs(3110);
    l.sim.injectReplyFault(ReplyFault::lateReply, "$R0;");
    EXPECT_EQ(ReadStatusBlock(PortOf(l.s), l.s.StatusBlock), TransferResult::timedOut);
    const Spectrum before = l.s.LiveSpectrum;
    l.sim.clearCommandLog();
    EXPECT_EQ(ReadSpectrumResult(l.s), TransferResult::outOfSync);
    EXPECT_EQ(l.s.LiveSpectrum, before);
    EXPECT_GT(l.sim.commandsReceived().size(), 1u); // it arrived during a later block
    EXPECT_LT(l.sim.commandsReceived().size(), 32u);
    ASSERT_EQ(ReadSpectrum(l.s), 1);
    const auto counts = l.sim.counts();
    EXPECT_TRUE(std::equal(counts.begin(), counts.begin() + 4096, l.s.LiveSpectrum.begin()));
}

// Every transfer that fails marks the handle broken, and the next open
// replaces it with a new one that works.
TEST(FtdiOnFt232r, AFailedTransferOfAnyKindBreaksTheHandleAndOpenReplacesIt)
{
    struct Case {
        const char* what;
        std::function<void(UsbLink&)> fail; // makes the next use of the handle fail
    };
    const std::vector<Case> cases = {
        {"reset", [](UsbLink& l) { l.chip.failCall(FtdiCall::reset); }},
        {"latency", [](UsbLink& l) { l.chip.failCall(FtdiCall::latency); }},
        {"purge after a time-out",
         [](UsbLink& l) {
             l.sim.injectReplyFault(ReplyFault::noReply, "$S;");
             l.chip.failCall(FtdiCall::purgeReceive);
             EXPECT_EQ(StopAcquisition(l.s, l.f), 0);
         }},
        {"write",
         [](UsbLink& l) {
             l.chip.failCall(FtdiCall::write);
             EXPECT_EQ(StopAcquisition(l.s, l.f), 0);
         }},
        {"read",
         [](UsbLink& l) {
             l.chip.failCall(FtdiCall::read);
             EXPECT_EQ(ReadStatus(l.s), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsbLink l;
        const DriverHandle first = l.s.DeviceTable[0];
        c.fail(l);
        const bool atOpen = std::string(c.what) == "reset" || std::string(c.what) == "latency";
        if (atOpen) {
            McaOpenClick(l.s, l.f); // the reset or latency transfer of this open fails
            EXPECT_EQ(l.f.Edit2.text, "Error");
        }
        McaOpenClick(l.s, l.f);
        EXPECT_EQ(l.f.Edit2.text, "1");
        EXPECT_NE(l.s.DeviceTable[0], first);
        EXPECT_EQ(StopAcquisition(l.s, l.f), 1);
    }
}

TEST(FtdiOnFt232r, UnplugFailsAtOnceAndARePlugNeedsANewOpen)
{
    UsbLink l;
    const DriverHandle first = l.s.DeviceTable[0];
    l.sim.unplug();
    const std::int64_t t0 = l.clock.monotonicMs();
    EXPECT_EQ(StartMca(l.s, l.f), 0);
    EXPECT_LE(l.clock.monotonicMs() - t0, 1); // a dead cable is no reason to wait
    l.sim.plugIn();
    EXPECT_EQ(StartMca(l.s, l.f), 0); // the old handle stays dead
    McaOpenClick(l.s, l.f);
    EXPECT_EQ(l.f.Edit2.text, "1");
    EXPECT_NE(l.s.DeviceTable[0], first);
    EXPECT_EQ(StartMca(l.s, l.f), 1);
}

// Re-plugged while idle, with no failed transfer to tell: the open asks the
// old handle whether it still answers before handing it back.
TEST(FtdiOnFt232r, OpenProbesAHandleThatLooksWell)
{
    UsbLink l;
    const DriverHandle first = l.s.DeviceTable[0];
    McaOpenClick(l.s, l.f);
    EXPECT_EQ(l.s.DeviceTable[0], first); // working: kept
    l.sim.unplug();
    l.sim.plugIn();
    McaOpenClick(l.s, l.f);
    EXPECT_NE(l.s.DeviceTable[0], first);
    EXPECT_EQ(StopAcquisition(l.s, l.f), 1);
}

TEST(Ft232rLinkModel, JitterComesFromTheSeed)
{
    auto tickTimes = [](std::uint64_t seed) {
        ManualClock clock;
        SimulatedAnalyser sim(clock, analyserBehindUsb());
        FtdiDriver driver(std::make_unique<Ft232rLink>(clock, sim, seed));
        SharedState s;
        s.io.clock = &clock;
        s.io.driver = &driver;
        EXPECT_EQ(OpenDevice(s, 0), 1);
        std::vector<std::int64_t> times;
        for (int i = 0; i < 20; ++i) {
            const std::int64_t t0 = clock.monotonicMs();
            EXPECT_EQ(ReadStatus(s), 1);
            times.push_back(clock.monotonicMs() - t0);
        }
        return times;
    };
    EXPECT_EQ(tickTimes(7), tickTimes(7));
    EXPECT_NE(tickTimes(7), tickTimes(8));
}

} // namespace
} // namespace detkit
