// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/protocol.h"

#include <algorithm>
#include <array>
#include <span>

#include "device/commands.h"
#include "device/exchange.h"
#include "device/replies.h"

namespace detkit {

namespace {

// Channels of LiveSpectrum in use, never more than it holds.
std::span<std::int32_t> channelsInUse(SharedState& s)
{
    // A negative ChannelCount gives an empty span, and one above kMaxChannels is cut to
    // kMaxChannels.
    const auto n = static_cast<std::size_t>(std::clamp(s.ChannelCount, 0, kMaxChannels));
    return std::span(s.LiveSpectrum).first(n);
}

// 1 only for an acknowledgement; refused, garbled and failed all give 0.
int acknowledged(ExchangeResult r)
{
    return r == ExchangeResult::acknowledged ? 1 : 0;
}

void restartProgress(SharedState& s)
{
    s.AnalyserProgress = {};
}

} // namespace

ExchangeResult CommandExchange(SharedState& s, std::string_view command)
{
    return CommandExchange(PortOf(s), command);
}

// The reply lands in a 512-byte buffer, and the acknowledgement is judged on the stored bytes
// only, even when the transfer failed.
ExchangeResult CommandExchange(const LinkPort& port, std::string_view command)
{
    std::array<std::uint8_t, 512> reply{};
    std::size_t stored = 0;
    const TransferResult r = Transact(port, command, 1, reply, stored);
    const bool ack = IsAcknowledged(std::span(reply).first(stored));
    if (r == TransferResult::ok)
        return ack ? ExchangeResult::acknowledged : ExchangeResult::refused;
    // "!" with more after it is still the analyser taking the command; the
    // surplus is gone with the drain. Anything else out of step is no answer.
    if (r == TransferResult::outOfSync)
        return ack ? ExchangeResult::acknowledged : ExchangeResult::garbled;
    // Time-outs, driver failures and any other transfer result mean no answer.
    return ExchangeResult::failed;
}

// The exchange holds a copy of the port and of the command, never SharedState, so it may run on
// the link thread. An empty take is skipped.
LinkRequest CommandRequest(const SharedState& s, std::string command, std::function<void(ExchangeResult)> take)
{
    return MakeLinkRequest<ExchangeResult>(
        [port = PortOf(s), command = std::move(command)] { return CommandExchange(port, command); },
        [take = std::move(take)](ExchangeResult r) {
            if (take)
                take(r);
        });
}

ExchangeResult PresetAndSize::outcome() const
{
    // The preset's result wins unless it was acknowledged and a memory command went out. A refused
    // preset gives refused; an acknowledged preset with a garbled memory reply gives garbled.
    if (preset != ExchangeResult::acknowledged || !memory)
        return preset;
    return *memory;
}

LinkRequest PresetAndSizeRequest(const SharedState& s, int presetTime, int channels,
                                 std::function<void(const PresetAndSize&)> take)
{
    return MakeLinkRequest<PresetAndSize>(
        [port = PortOf(s), preset = PresetCommand(presetTime), memory = MemorySizeCommand(AnalyserChannels(channels))] {
            PresetAndSize r;
            r.preset = CommandExchange(port, preset);
            // The memory command goes out even when the preset failed, and outcome still reports
            // the preset first.
            if (memory)
                r.memory = CommandExchange(port, *memory);
            return r;
        },
        std::move(take));
}

int StartMca(SharedState& s, Form& f)
{
    // The mode is set before the exchange and stays set even if the start fails.
    s.AcquisitionMode = 1;
    return TakeStartMca(s, f, CommandExchange(s, kStartMcaCommand));
}

int TakeStartMca(SharedState& s, Form& f, ExchangeResult r)
{
    if (r == ExchangeResult::acknowledged) {
        f.Timer1.enabled = true;
        s.Acquiring = 1;
    } else if (r == ExchangeResult::refused) {
        // Only a refusal clears Acquiring; a failed or garbled start leaves it as it was.
        s.Acquiring = 0;
    }
    return acknowledged(r);
}

int StartScan(SharedState& s, Form& f)
{
    s.AcquisitionMode = 0;
    return TakeStartScan(s, f, CommandExchange(s, kStartScanCommand));
}

int TakeStartScan(SharedState& s, Form& f, ExchangeResult r)
{
    if (r == ExchangeResult::acknowledged) {
        // A scan sets the timer to its refresh interval, while an MCA start keeps the interval
        // already set.
        f.Timer1.interval = s.ScanSettings.refreshInterval;
        f.Timer1.enabled = true;
        s.ScanCount = 0;
        s.Acquiring = 1;
        restartProgress(s); // a scan starts its memory afresh
    } else if (r == ExchangeResult::refused) {
        s.Acquiring = 0;
    }
    return acknowledged(r);
}

ExchangeResult SendStop(SharedState& s, Form& f)
{
    return TakeStop(s, f, CommandExchange(s, kStopCommand));
}

ExchangeResult TakeStop(SharedState& s, Form& f, ExchangeResult r)
{
    if (r == ExchangeResult::acknowledged) {
        // The timer and the flag change only on acknowledgement, so a stop with no answer leaves
        // acquisition marked on.
        f.Timer1.enabled = false;
        s.Acquiring = 0;
    }
    return r;
}

int StopAcquisition(SharedState& s, Form& f)
{
    return acknowledged(SendStop(s, f));
}

int ClearMca(SharedState& s)
{
    return TakeClear(s, CommandExchange(s, kClearMcaCommand));
}

int TakeClear(SharedState& s, ExchangeResult r)
{
    if (r == ExchangeResult::acknowledged) {
        // Only the channels in use are zeroed, as clamped by channelsInUse.
        std::ranges::fill(channelsInUse(s), 0);
        restartProgress(s);
    }
    return acknowledged(r);
}

int ClearScan(SharedState& s)
{
    // The scan count is zeroed before the exchange, whatever its result.
    s.ScanCount = 0;
    return TakeClear(s, CommandExchange(s, kClearScanCommand));
}

int SendPreset(SharedState& s, Form& f, int presetTime)
{
    const std::string command = PresetCommand(presetTime);
    // Edit1 shows the command text before it is sent, whatever the outcome.
    f.Edit1.text = command;
    return acknowledged(CommandExchange(s, command));
}

int SetMemorySize(SharedState& s, int channels)
{
    const std::optional<std::string> command = MemorySizeCommand(AnalyserChannels(channels));
    // With no memory command for this channel count, this returns 0 and nothing is sent.
    if (!command)
        return 0;
    return TakeMemorySize(s, CommandExchange(s, *command));
}

int TakeMemorySize(SharedState& s, ExchangeResult r)
{
    if (r == ExchangeResult::acknowledged)
        restartProgress(s);
    return acknowledged(r);
}

int SetCursor(SharedState& s, int channel)
{
    return acknowledged(CommandExchange(s, CursorCommand(channel)));
}

int SendDisplayCommand(SharedState& s, std::string_view command)
{
    return acknowledged(CommandExchange(s, command));
}

TransferResult ReadSpectrumCounts(const LinkPort& port, int channels, std::span<std::int32_t> counts)
{
    // When the analyser's channel count differs from the host's, the blocks are read into a spare
    // array, and channel pairs are combined into counts afterwards.
    const int analyserChannels = std::clamp(AnalyserChannels(channels), 0, kMaxChannels);
    const bool paired = analyserChannels != channels;
    Spectrum pairs{};
    const std::span<std::int32_t> into = paired ? std::span<std::int32_t>(pairs) : counts;
    std::array<std::uint8_t, kSpectrumBlockBytes> reply{};
    // Blocks are numbered from 1, and their count is the analyser channels divided by
    // ReadBlockChannels, rounded down.
    for (int b = 1; b <= analyserChannels / ReadBlockChannels; ++b) {
        std::size_t stored = 0;
        // A block that did not arrive whole would shift counts: stop there.
        if (const TransferResult r = Transact(port, ReadBlockCommand(b), reply.size(), reply, stored);
            r != TransferResult::ok)
            return r;
        PlaceSpectrumBlock(reply, b, into);
    }
    if (paired)
        CombineChannelPairs(std::span(pairs).first(static_cast<std::size_t>(analyserChannels)), counts);
    return TransferResult::ok;
}

TransferResult ReadStatusBlock(const LinkPort& port, detkit::StatusBlock& status)
{
    std::array<std::uint8_t, StatusBlock::kSize> reply{};
    std::size_t stored = 0;
    const TransferResult r = Transact(port, kReadStatusCommand, reply.size(), reply, stored);
    if (r == TransferResult::ok)
        CopyStatusBlock(reply, status);
    return r;
}

TransferResult ReadSpectrumResult(SharedState& s)
{
    // Read aside and take the spectrum whole: a read that fails half-way must
    // not leave a spectrum that is half this tick's and half the last one's.
    Spectrum counts{};
    const std::span<std::int32_t> inUse = channelsInUse(s);
    const TransferResult r = ReadSpectrumCounts(PortOf(s), static_cast<int>(inUse.size()), counts);
    if (r != TransferResult::ok)
        return r;
    TakeSpectrumCounts(s, counts);
    return TransferResult::ok;
}

void TakeSpectrumCounts(SharedState& s, std::span<const std::int32_t> counts)
{
    const std::span<std::int32_t> inUse = channelsInUse(s);
    // At most the channels in use are copied; a shorter counts leaves the remaining channels as
    // they were.
    std::copy_n(counts.begin(), std::min(inUse.size(), counts.size()), inUse.begin());
    const SpectrumSummary summary = SummariseSpectrum(inUse);
    // MaxCount and CountRate come from the whole in-use span, including any channels not copied
    // this time.
    s.MaxCount = summary.maxCount;
    s.CountRate = summary.total;
}

int ReadSpectrum(SharedState& s)
{
    return ReadSpectrumResult(s) == TransferResult::ok ? 1 : 0;
}

int ReadStatus(SharedState& s)
{
    // Reads straight into s.StatusBlock. Since ReadStatusBlock copies only on success, a failed
    // read keeps the previous block.
    return ReadStatusBlock(PortOf(s), s.StatusBlock) == TransferResult::ok ? 1 : 0;
}

} // namespace detkit
