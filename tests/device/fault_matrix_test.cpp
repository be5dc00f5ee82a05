// SPDX-License-Identifier: GPL-3.0-or-later
// Every operation of the link against every fault the analyser or the driver
// can show: the right result, the right state effects on the host and on the
// analyser, no write out of bounds and no wait beyond the time-out.

#include <gtest/gtest.h>

#include <functional>

#include "device/clock_sync.h"
#include "device/commands.h"
#include "device/exchange.h"
#include "device/link_status.h"
#include "device/protocol.h"
#include "sim_link.h"

namespace detkit {
namespace {

// One entry per column of the matrix. The order must match names in name(), which indexes that
// array by the enumerator's value.
enum class Fault {
    none,
    refuse,
    failWrite,
    failQueueStatus,
    failRead,
    noReply,
    shortReply,
    longReply,
    garbage,
    late,
    unplugged,
    failPurge
};

const char* name(Fault f)
{
    // Kept in the declaration order of Fault. A new Fault needs its string in the same position.
    static const char* names[] = {"none",     "refuse",  "failWrite",  "failQueueStatus",
                                  "failRead", "noReply", "shortReply", "longReply",
                                  "garbage",  "late",    "unplugged",  "failPurge"};
    return names[static_cast<int>(f)];
}

// The three results the host can see of a command that expects an acknowledgement.
enum class Outcome { acknowledged, refused, failed };

// What the host sees of each fault on an acknowledged command.
Outcome ackOutcome(Fault f)
{
    // A long reply still counts as acknowledged, and garbage counts as refused. Every other fault
    // counts as failed: a failed driver call, no reply, a short or late reply, unplugging, and a
    // time-out whose purge also fails.
    switch (f) {
    case Fault::none:
    case Fault::longReply:
        return Outcome::acknowledged;
    case Fault::refuse:
    case Fault::garbage:
        return Outcome::refused;
    default:
        return Outcome::failed;
    }
}

// ... and on a read: garbage of the right length cannot be told from counts;
// bytes beyond the reply mean the link lost step, and the read fails.
bool readSucceeds(Fault f)
{
    return f == Fault::none || f == Fault::garbage;
}

// Whether the command got to the analyser, which then did it whatever became
// of its reply. A refusal, a failed write, a pulled cable and a failed look at
// the receive queue (taken before the command is sent) keep its state as it was.
bool reachesTheAnalyser(Fault f)
{
    return f != Fault::refuse && f != Fault::failWrite && f != Fault::failQueueStatus && f != Fault::unplugged;
}

// One row of the matrix. prepare is optional and runs before the fault is armed. check receives
// the fault so it can work out the state expected for it.
struct Operation {
    const char* name;
    std::string target; // the command a reply fault hits
    std::function<void(SimLink&)> prepare;
    std::function<int(SimLink&)> run; // returns the result, or -1 when there is none
    std::function<void(SimLink&, Fault)> check;
};

// Written into Acquiring and ScanCount before each run. Finding it afterwards shows the operation
// left the field untouched. For example, a StartMca that fails keeps Acquiring at 5.
constexpr std::int32_t kSentinel = 5;

// Reply faults hit only the command named by target. Driver faults make the named driver operation
// fail. Unplugging affects the whole link.
void arm(SimLink& link, Fault fault, const std::string& target)
{
    SimulatedAnalyser& sim = link.sim;
    switch (fault) {
    case Fault::none:
        break;
    case Fault::refuse:
        sim.injectReplyFault(ReplyFault::refuse, target);
        break;
    case Fault::failWrite:
        sim.failOperation(DriverOp::write);
        break;
    case Fault::failQueueStatus:
        sim.failOperation(DriverOp::queueStatus);
        break;
    case Fault::failRead:
        sim.failOperation(DriverOp::read);
        break;
    case Fault::noReply:
        sim.injectReplyFault(ReplyFault::noReply, target);
        break;
    case Fault::shortReply:
        sim.injectReplyFault(ReplyFault::shortReply, target);
        break;
    case Fault::longReply:
        sim.injectReplyFault(ReplyFault::longReply, target);
        break;
    case Fault::garbage:
        sim.injectReplyFault(ReplyFault::garbage, target);
        break;
    case Fault::late:
        sim.injectReplyFault(ReplyFault::lateReply, target);
        break;
    case Fault::unplugged:
        sim.unplug();
        break;
    case Fault::failPurge:
        // Purging follows a failure only: a time-out whose purge fails too.
        sim.failOperation(DriverOp::purge);
        sim.injectReplyFault(ReplyFault::noReply, target);
        break;
    }
}

std::vector<Operation> operations()
{
    std::vector<Operation> ops;
    // AcquisitionMode is expected to be 1 whatever the outcome. Acquiring becomes 1 on
    // acknowledgement, 0 on refusal, and keeps the sentinel on failure. Timer1 runs only after an
    // acknowledgement.
    ops.push_back({"StartMca",
                   "$G;",
                   {},
                   [](SimLink& l) { return StartMca(l.s, l.f); },
                   [](SimLink& l, Fault f) {
                       EXPECT_EQ(l.s.AcquisitionMode, 1);
                       const Outcome o = ackOutcome(f);
                       EXPECT_EQ(l.s.Acquiring, o == Outcome::acknowledged ? 1 : o == Outcome::refused ? 0 : kSentinel);
                       EXPECT_EQ(l.f.Timer1.enabled, o == Outcome::acknowledged);
                   }});
    // The mode is 0 in every case. On acknowledgement the timer takes the 250 ms refreshInterval
    // set by the loop and ScanCount resets. Any other outcome leaves the interval at 100 and
    // ScanCount at the sentinel.
    ops.push_back({"StartScan",
                   "$X;",
                   {},
                   [](SimLink& l) { return StartScan(l.s, l.f); },
                   [](SimLink& l, Fault f) {
                       EXPECT_EQ(l.s.AcquisitionMode, 0);
                       const Outcome o = ackOutcome(f);
                       EXPECT_EQ(l.s.Acquiring, o == Outcome::acknowledged ? 1 : o == Outcome::refused ? 0 : kSentinel);
                       EXPECT_EQ(l.f.Timer1.enabled, o == Outcome::acknowledged);
                       EXPECT_EQ(l.f.Timer1.interval, o == Outcome::acknowledged ? 250 : 100);
                       EXPECT_EQ(l.s.ScanCount, o == Outcome::acknowledged ? 0 : kSentinel);
                   }});
    // prepare starts Timer1 so that a stop that is not acknowledged can be seen to leave it
    // running.
    ops.push_back({"StopAcquisition", "$S;", [](SimLink& l) { l.f.Timer1.enabled = true; },
                   [](SimLink& l) { return StopAcquisition(l.s, l.f); },
                   [](SimLink& l, Fault f) {
                       const bool ack = ackOutcome(f) == Outcome::acknowledged;
                       EXPECT_EQ(l.s.Acquiring, ack ? 0 : kSentinel);
                       EXPECT_EQ(l.f.Timer1.enabled, !ack);
                   }});
    ops.push_back(
        {"ClearMca",
         "$C;",
         {},
         [](SimLink& l) { return ClearMca(l.s); },
         [](SimLink& l, Fault f) { EXPECT_EQ(l.s.LiveSpectrum[7], ackOutcome(f) == Outcome::acknowledged ? 0 : 7); }});
    // Unlike StartScan, ScanCount is expected to be 0 after every fault, including refusal and
    // failure.
    ops.push_back({"ClearScan",
                   "$CX;",
                   {},
                   [](SimLink& l) { return ClearScan(l.s); },
                   [](SimLink& l, Fault f) {
                       EXPECT_EQ(l.s.ScanCount, 0);
                       EXPECT_EQ(l.s.LiveSpectrum[7], ackOutcome(f) == Outcome::acknowledged ? 0 : 7);
                   }});
    // Edit1 shows the built preset command whatever became of the exchange.
    ops.push_back({"SendPreset",
                   "$P",
                   {},
                   [](SimLink& l) { return SendPreset(l.s, l.f, 100); },
                   [](SimLink& l, Fault) { EXPECT_EQ(l.f.Edit1.text, "$P100;"); }});
    // The analyser starts with 2048 channels, the cursor on 1024, the log
    // scale and the whole window 0-2047 on its display.
    ops.push_back(
        {"SetMemorySize",
         "$M",
         {},
         [](SimLink& l) { return SetMemorySize(l.s, 1024); },
         [](SimLink& l, Fault f) { EXPECT_EQ(l.sim.memoryChannels(), reachesTheAnalyser(f) ? 1024 : 2048); }});
    // The cursor follows whether the command reached the analyser, not whether its reply arrived.
    // It is 100 once the command was delivered and stays at 1024 otherwise.
    ops.push_back(
        {"SetCursor",
         "$@C",
         {},
         [](SimLink& l) { return SetCursor(l.s, 100); },
         [](SimLink& l, Fault f) { EXPECT_EQ(l.sim.display().cursor(), reachesTheAnalyser(f) ? 100 : 1024); }});
    // Index 12 travels as "$V<;". When the command never arrives the display keeps index 0.
    ops.push_back({"FullScale",
                   "$V",
                   {},
                   [](SimLink& l) { return SendDisplayCommand(l.s, FullScaleCommand(12)); },
                   [](SimLink& l, Fault f) { EXPECT_EQ(l.sim.display().vfsIndex(), reachesTheAnalyser(f) ? 12 : 0); }});
    // An expanded window must be narrower than 2048 channels and still contain the cursor at 1024.
    ops.push_back({"Expand",
                   "$E;",
                   {},
                   [](SimLink& l) { return SendDisplayCommand(l.s, kExpandCommand); },
                   [](SimLink& l, Fault f) {
                       const AnalyserDisplay& d = l.sim.display();
                       if (reachesTheAnalyser(f)) {
                           EXPECT_LT(d.last() - d.first() + 1, 2048);
                           EXPECT_LE(d.first(), 1024);
                           EXPECT_GE(d.last(), 1024);
                       } else {
                           EXPECT_EQ(d.first(), 0);
                           EXPECT_EQ(d.last(), 2047);
                       }
                   }});
    // Setup runs unfaulted. It builds a 4096-channel memory and counts for 20 simulated seconds,
    // so the read has nonzero data. The fault targets "$R32;", the last block, so it strikes after
    // 31 good blocks.
    ops.push_back({"ReadSpectrum", "$R32;",
                   [](SimLink& l) {
                       l.s.ChannelCount = 4096;
                       ASSERT_EQ(SetMemorySize(l.s, 4096), 1);
                       ASSERT_EQ(CommandExchange(l.s, "$G;"), ExchangeResult::acknowledged);
                       l.clock.advance(20000);
                       ASSERT_EQ(CommandExchange(l.s, "$S;"), ExchangeResult::acknowledged);
                       l.sim.clearCommandLog();
                   },
                   [](SimLink& l) { return ReadSpectrum(l.s); },
                   [](SimLink& l, Fault f) {
                       // A failed read must leave MaxCount and CountRate at the -1 the loop set,
                       // so no summary of a partial spectrum is stored.
                       if (!readSucceeds(f)) {
                           EXPECT_EQ(l.s.MaxCount, -1);
                           EXPECT_EQ(l.s.CountRate, -1.0f);
                           return;
                       }
                       EXPECT_GT(l.s.MaxCount, 0);
                       // Garbage of the right length is stored as counts, so only a clean read is
                       // compared with the analyser's memory.
                       if (f != Fault::garbage) {
                           const auto counts = l.sim.counts();
                           EXPECT_TRUE(std::equal(counts.begin(), counts.end(), l.s.LiveSpectrum.begin()));
                       }
                   }});
    ops.push_back({"ReadStatus",
                   "$R0;",
                   {},
                   [](SimLink& l) { return ReadStatus(l.s); },
                   [](SimLink& l, Fault f) {
                       // The loop fills the block with 0x42. A good read must overwrite it, and a
                       // failed one must leave every byte as it was, with no partial copy. ASSERT
                       // stops at the first changed byte.
                       if (readSucceeds(f))
                           EXPECT_NE(l.s.StatusBlock.bytes[256], 0x42);
                       else
                           for (const std::uint8_t b : l.s.StatusBlock.bytes)
                               ASSERT_EQ(b, 0x42);
                   }});
    // A click handler with no result, so it returns -1 and is judged only by check. The test
    // clock's fixed time gives "$t1502091405;".
    ops.push_back({"ClockSYNC",
                   "$t",
                   {},
                   [](SimLink& l) {
                       ClockSYNC1Click(l.s, l.f);
                       return -1;
                   },
                   // The command stays shown when taken; otherwise Edit1 says what went wrong.
                   [](SimLink& l, Fault f) {
                       const Outcome o = ackOutcome(f);
                       EXPECT_EQ(l.f.Edit1.text, o == Outcome::acknowledged ? "$t1502091405;"
                                                 : o == Outcome::refused    ? kClockErrorMessage
                                                                            : kNoResponseMessage);
                       // clockSetting stays empty when the command never reached the analyser.
                       EXPECT_EQ(l.sim.clockSetting(), reachesTheAnalyser(f) ? "1502091405" : "");
                   }});
    return ops;
}

TEST(FaultMatrix, EveryOperationAgainstEveryFault)
{
    const std::vector<Fault> faults = {Fault::none,     Fault::refuse,  Fault::failWrite,  Fault::failQueueStatus,
                                       Fault::failRead, Fault::noReply, Fault::shortReply, Fault::longReply,
                                       Fault::garbage,  Fault::late,    Fault::unplugged,  Fault::failPurge};
    for (const Operation& op : operations()) {
        // Operations named Read... are judged by readSucceeds. All others are judged by
        // ackOutcome.
        const bool isRead = std::string(op.name).starts_with("Read");
        for (const Fault fault : faults) {
            SCOPED_TRACE(std::string(op.name) + " x " + name(fault));
            // A fresh link for every cell, so no fault, clock time or analyser state carries into
            // the next one.
            SimLink link;
            if (op.prepare)
                op.prepare(link);
            // The sentinels are set after prepare, so state changed by setup, such as the
            // ReadSpectrum acquisition, cannot hide what the operation itself did.
            link.s.Acquiring = kSentinel;
            link.s.ScanCount = kSentinel;
            link.s.ScanSettings.refreshInterval = 250;
            link.s.MaxCount = -1;
            link.s.CountRate = -1.0f;
            link.s.StatusBlock.bytes.fill(0x42);
            // Armed after prepare, so the setup exchanges run without the fault.
            arm(link, fault, op.target);

            const std::int64_t start = link.clock.monotonicMs();
            const int result = op.run(link);
            // Measured on the simulated clock, which the link advances while it waits for a reply.
            const std::int64_t waited = link.clock.monotonicMs() - start;

            EXPECT_LE(waited, kReplyTimeoutMs + kQuietLineMs + 1); // a time-out and the drain after it
            if (result != -1) {
                const bool success = isRead ? readSucceeds(fault) : ackOutcome(fault) == Outcome::acknowledged;
                EXPECT_EQ(result, success ? 1 : 0);
            }
            if (op.check)
                op.check(link, fault);
        }
    }
}

// After any fault the link works again for the next command (except unplugged).
TEST(FaultMatrix, TheNextExchangeIsClean)
{
    // Each reply fault strikes one status read. The link must then answer a second read and a
    // cursor command normally.
    for (const ReplyFault fault : {ReplyFault::refuse, ReplyFault::noReply, ReplyFault::shortReply,
                                   ReplyFault::longReply, ReplyFault::garbage, ReplyFault::lateReply}) {
        SimLink link;
        link.sim.injectReplyFault(fault, "$R0;");
        ReadStatus(link.s);
        link.clock.advance(1000); // a late reply has arrived by now
        EXPECT_EQ(ReadStatus(link.s), 1);
        // A real status reply shows the analyser's starting window, which ends at 2047.
        EXPECT_EQ(link.s.StatusBlock.windowLast(), 2047);
        EXPECT_EQ(SetCursor(link.s, 7), 1);
        EXPECT_EQ(link.sim.display().cursor(), 7);
    }
}

} // namespace
} // namespace detkit
