// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <numeric>

#include "device/commands.h"
#include "device/exchange.h"
#include "device/protocol.h"
#include "sim_link.h"

namespace detkit {
namespace {

// Spectrum block commands are numbered from 1, "$R1;" to "$R<blocks>;"; "$R0;" is the status read,
// which ReadStatus sends.
std::vector<std::string> blockCommands(int blocks)
{
    std::vector<std::string> out;
    for (int b = 1; b <= blocks; ++b)
        out.push_back("$R" + std::to_string(b) + ";");
    return out;
}

TEST(ReadSpectrum, OneBlockPerHundredTwentyEightChannels)
{
    // 256 channels are the analyser's 512 read in pairs.
    const std::vector<std::pair<int, int>> rows = {{256, 4}, {512, 4}, {1024, 8}, {2048, 16}, {4096, 32}};
    for (const auto& [channels, blocks] : rows) {
        SimLink link;
        link.s.ChannelCount = channels;
        EXPECT_EQ(ReadSpectrum(link.s), 1) << channels;
        EXPECT_EQ(link.sim.commandsReceived(), blockCommands(blocks)) << channels;
    }
}

TEST(ReadSpectrum, FillsChannelsAndSetsMaxAndTotal)
{
    SimLink link;
    Form f;
    ASSERT_EQ(StartMca(link.s, f), 1);
    // Ten seconds of counting, so the spectrum has counts to compare.
    link.clock.advance(10000);
    ASSERT_EQ(ReadSpectrum(link.s), 1);
    const auto counts = link.sim.counts();
    for (int c = 0; c < 2048; ++c)
        ASSERT_EQ(link.s.LiveSpectrum[static_cast<std::size_t>(c)], counts[static_cast<std::size_t>(c)]) << c;
    const std::int64_t total = std::accumulate(counts.begin(), counts.begin() + 2048, std::int64_t{0});
    EXPECT_GT(total, 0);
    // CountRate is the sum over the 2048 channels in use, stored as a float.
    EXPECT_EQ(link.s.CountRate, static_cast<float>(total));
    EXPECT_EQ(link.s.MaxCount, *std::max_element(counts.begin(), counts.begin() + 2048));
    // Channels beyond the count in use are not touched.
    EXPECT_EQ(link.s.LiveSpectrum[2048], 2048);
}

TEST(ReadSpectrum, LongBlocksAreRefusedNotShifted)
{
    SimLink link;
    Form f;
    ASSERT_EQ(StartMca(link.s, f), 1);
    link.clock.advance(5000);
    ASSERT_EQ(StopAcquisition(link.s, f), 1);
    // Bytes beyond a block mean replies and commands no longer line up: the
    // read fails and nothing of it is stored.
    const Spectrum before = link.s.LiveSpectrum;
    // The "$R" prefix matches every spectrum block command.
    link.sim.injectReplyFault(ReplyFault::longReply, "$R", 1, /*after=*/5);
    EXPECT_EQ(ReadSpectrum(link.s), 0);
    // All or nothing: a read that fails partway leaves the stored spectrum exactly as it was.
    EXPECT_EQ(link.s.LiveSpectrum, before);
    // The drain left the line clean: the next read is whole and in place.
    ASSERT_EQ(ReadSpectrum(link.s), 1);
    const auto counts = link.sim.counts();
    EXPECT_TRUE(std::equal(counts.begin(), counts.begin() + 2048, link.s.LiveSpectrum.begin()));
    // A long reply at the last block of a full spectrum stays within LiveSpectrum.
    link.s.ChannelCount = 4096;
    // With 4096 channels, "$R32;" is the last block (4096 / 128 = 32), so surplus bytes there
    // would run past the end of the spectrum.
    link.sim.injectReplyFault(ReplyFault::longReply, "$R32;");
    EXPECT_EQ(ReadSpectrum(link.s), 0);
}

TEST(ReadSpectrum, ABlockThatArrivesLateOrShortEndsTheRead)
{
    // Block 3 fails in each of the three ways; the read stops there, so only "$R1;" to "$R3;" are
    // sent.
    for (const ReplyFault fault : {ReplyFault::shortReply, ReplyFault::lateReply, ReplyFault::noReply}) {
        SimLink link;
        link.s.MaxCount = 77;
        link.s.CountRate = 5.5f;
        link.sim.injectReplyFault(fault, "$R3;");
        EXPECT_EQ(ReadSpectrum(link.s), 0);
        EXPECT_EQ(link.sim.commandsReceived(), blockCommands(3));
        // All or nothing: blocks 1 and 2 arrived, but a torn spectrum is not taken.
        EXPECT_EQ(link.s.LiveSpectrum[5], 5);
        EXPECT_EQ(link.s.LiveSpectrum[261], 261);
        EXPECT_EQ(link.s.MaxCount, 77);
        EXPECT_EQ(link.s.CountRate, 5.5f);
        // The time-out, then a short drain until the line is quiet.
        EXPECT_LE(link.clock.monotonicMs(), kReplyTimeoutMs + kQuietLineMs + 1);
    }
}

TEST(Exchange, StaleBytesAreDroppedBeforeEachCommand)
{
    SimLink link;
    Form f;
    // "$G;" answers after the time-out: the start fails ...
    link.sim.injectReplyFault(ReplyFault::lateReply, "$G;");
    EXPECT_EQ(StartMca(link.s, f), 0);
    EXPECT_EQ(link.s.Acquiring, 0);
    // ... and its late "!" must not acknowledge a stop the analyser refuses.
    link.clock.advance(1000);
    // If the stale byte left by "$G;" were not dropped before "$S;", it would be read as the
    // stop's reply and the refused stop would look accepted.
    link.sim.injectReplyFault(ReplyFault::refuse, "$S;");
    EXPECT_EQ(StopAcquisition(link.s, f), 0);
}

TEST(Exchange, SurplusReplyBytesDoNotShiftTheNextBlock)
{
    SimLink link;
    Form f;
    ASSERT_EQ(StartMca(link.s, f), 1);
    link.clock.advance(3000);
    ASSERT_EQ(StopAcquisition(link.s, f), 1);
    // The acknowledgement of the clear comes with 64 bytes more, arriving at once.
    link.sim.injectReplyFault(ReplyFault::longReply, "$P");
    EXPECT_EQ(SendPreset(link.s, f, 100), 1);
    ASSERT_EQ(ReadSpectrum(link.s), 1);
    const auto counts = link.sim.counts();
    EXPECT_TRUE(std::equal(counts.begin(), counts.begin() + 2048, link.s.LiveSpectrum.begin()));
}

TEST(Exchange, WaitSleepsAndEndsAtTheTimeout)
{
    SimLink link;
    link.sim.injectReplyFault(ReplyFault::noReply);
    const std::int64_t start = link.clock.monotonicMs();
    // With no reply the exchange fails after the time-out, having waited at least kReplyTimeoutMs
    // and at most one quiet-line drain longer.
    EXPECT_EQ(CommandExchange(link.s, "$G;"), ExchangeResult::failed);
    const std::int64_t waited = link.clock.monotonicMs() - start;
    EXPECT_GE(waited, kReplyTimeoutMs);
    EXPECT_LE(waited, kReplyTimeoutMs + kQuietLineMs + 1);
}

TEST(Exchange, RepliesComeAfterTheirLatency)
{
    SimulatedAnalyserOptions o;
    o.latencyPerExchangeMs = 4;
    o.transferUsPerByte = 10; // 512 bytes in 5.12 ms, rounded up to 6
    SimLink link(o);
    const std::int64_t t0 = link.clock.monotonicMs();
    EXPECT_EQ(CommandExchange(link.s, "$S;"), ExchangeResult::acknowledged);
    // A 1-byte reply takes 10 us, which rounds up to 1 ms, so 4 + 1 = 5 ms.
    EXPECT_EQ(link.clock.monotonicMs() - t0, 5); // 4 ms + 1 byte
    link.s.ChannelCount = 256;
    const std::int64_t t1 = link.clock.monotonicMs();
    EXPECT_EQ(ReadSpectrum(link.s), 1);
    // Each of the 4 blocks costs 4 ms of latency plus 6 ms of transfer, so 4 x 10 = 40 ms.
    EXPECT_EQ(link.clock.monotonicMs() - t1, 4 * (4 + 6)); // 256 channels: 4 blocks
}

TEST(Acknowledged, StartMcaEffects)
{
    SimLink link;
    Form f;
    link.s.AcquisitionMode = 0;
    EXPECT_EQ(StartMca(link.s, f), 1);
    // AcquisitionMode becomes 1 whether or not the start is acknowledged (see the refused case
    // below); only Acquiring and Timer1 depend on the reply.
    EXPECT_EQ(link.s.AcquisitionMode, 1);
    EXPECT_EQ(link.s.Acquiring, 1);
    EXPECT_TRUE(f.Timer1.enabled);
    EXPECT_TRUE(link.sim.acquiring());

    SimLink refused;
    Form g;
    refused.s.AcquisitionMode = 0;
    refused.s.Acquiring = 1;
    refused.sim.injectReplyFault(ReplyFault::refuse, "$G;");
    EXPECT_EQ(StartMca(refused.s, g), 0);
    EXPECT_EQ(refused.s.AcquisitionMode, 1);
    // A refused start clears an Acquiring flag that was already set.
    EXPECT_EQ(refused.s.Acquiring, 0);
    EXPECT_FALSE(g.Timer1.enabled);
    EXPECT_FALSE(refused.sim.acquiring());
}

TEST(Acknowledged, StartScanSetsTheRefreshInterval)
{
    SimLink link;
    Form f;
    link.s.ScanSettings.refreshInterval = 250;
    link.s.ScanCount = 9;
    EXPECT_EQ(StartScan(link.s, f), 1);
    EXPECT_EQ(link.s.AcquisitionMode, 0);
    // Timer1 takes its interval from the scan settings, and ScanCount goes back to zero.
    EXPECT_EQ(f.Timer1.interval, 250);
    EXPECT_TRUE(f.Timer1.enabled);
    EXPECT_EQ(link.s.ScanCount, 0);
    EXPECT_EQ(link.s.Acquiring, 1);
    EXPECT_TRUE(link.sim.scanMode());
}

TEST(Acknowledged, ClearsTouchOnlyTheChannelsInUse)
{
    SimLink link;
    link.s.ChannelCount = 512;
    EXPECT_EQ(ClearMca(link.s), 1);
    EXPECT_EQ(link.s.LiveSpectrum[511], 0);
    // Only channels below ChannelCount are zeroed: 511 is cleared, while 512 keeps its index.
    EXPECT_EQ(link.s.LiveSpectrum[512], 512);

    link.s.ScanCount = 4;
    link.s.ChannelCount = 1024;
    link.sim.injectReplyFault(ReplyFault::refuse, "$CX;");
    EXPECT_EQ(ClearScan(link.s), 0);
    // ScanCount is zeroed even though the clear is refused, while channel 600, inside the 1024 in
    // use, keeps its index.
    EXPECT_EQ(link.s.ScanCount, 0); // cleared before sending
    EXPECT_EQ(link.s.LiveSpectrum[600], 600);
}

TEST(Acknowledged, PresetMemorySizeAndCursor)
{
    SimLink link;
    Form f;
    EXPECT_EQ(SendPreset(link.s, f, 100), 1);
    EXPECT_EQ(f.Edit1.text, "$P100;");
    EXPECT_EQ(link.sim.presetTime(), 100);

    EXPECT_EQ(SetMemorySize(link.s, 4096), 1);
    EXPECT_EQ(link.sim.memoryChannels(), 4096);
    link.sim.clearCommandLog();
    // 300 is not a size the analyser takes, so the call fails before anything is written.
    EXPECT_EQ(SetMemorySize(link.s, 300), 0); // no such size: nothing is sent
    EXPECT_TRUE(link.sim.commandsReceived().empty());
    // "$M" carries the number of 128-channel blocks: 4 x 128 = 512 on the analyser, read as 256 on
    // the host.
    EXPECT_EQ(SetMemorySize(link.s, 256), 1); // 512 on the analyser, read in pairs
    EXPECT_EQ(link.sim.commandsReceived(), std::vector<std::string>{"$M4;"});
    EXPECT_EQ(link.sim.memoryChannels(), 512);

    EXPECT_EQ(SetCursor(link.s, 5), 1);
    EXPECT_EQ(link.sim.display().cursor(), 5);
    // The cursor position is written as four digits, zero-padded.
    EXPECT_EQ(link.sim.commandsReceived().back(), "$@C0005;");
}

TEST(ReadStatus, ReplacesTheStatusBlock)
{
    SimLink link;
    Form f;
    ASSERT_EQ(StartMca(link.s, f), 1);
    link.clock.advance(10150);
    ASSERT_EQ(ReadStatus(link.s), 1);
    EXPECT_EQ(link.sim.commandsReceived().back(), "$R0;");
    // After 10150 ms of counting elapsed() reads 1015, one unit for every 10 ms.
    EXPECT_EQ(link.s.StatusBlock.elapsed(), 1015);
    EXPECT_EQ(link.s.StatusBlock.totalCounts(), link.sim.totalCounts());
    EXPECT_EQ(link.s.StatusBlock.windowFirst(), 0);
    EXPECT_EQ(link.s.StatusBlock.windowLast(), 2047);
    // The window spans all 2048 channels, and the cursor sits at 1024, the middle.
    EXPECT_EQ(link.s.StatusBlock.cursor(), 1024);
    EXPECT_EQ(link.s.StatusBlock.vfsIndex(), 0);
}

TEST(ReadStatus, AFailedReadKeepsThePreviousBlockWhole)
{
    SimLink link;
    // A marker byte in every position shows whether a failed read wrote any part of the block.
    link.s.StatusBlock.bytes.fill(0x42);
    link.sim.injectReplyFault(ReplyFault::shortReply, "$R0;");
    EXPECT_EQ(ReadStatus(link.s), 0);
    for (const std::uint8_t b : link.s.StatusBlock.bytes)
        ASSERT_EQ(b, 0x42);
}

} // namespace
} // namespace detkit
