// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange layer and the reads built on it (CommandExchange, ReadSpectrum,
// ReadStatus and the commands) over a driver whose every answer comes from the
// input: failing status codes, reply lengths, first bytes, delays on a stepped
// clock, short reads and overstated queue counts. Whatever the link does, a
// read stores nothing past what it owns, a failed status read leaves the old
// status whole, and no exchange waits past its time-out.

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "device/commands.h"
#include "device/exchange.h"
#include "device/protocol.h"
#include "device/usb_serial_driver.h"
#include "fuzz_input.h"
#include "harness.h"
#include "one_device_driver.h"
#include "platform/clock.h"

namespace detkit::fuzz {

namespace {

// The decisions the driver takes, each one byte of the input.
enum class Decision { operation, purge, write, replyLength, replyFirst, replyDelay, queue, read };

using Source = std::function<std::uint8_t(Decision, std::string_view command)>;

constexpr int kChannelChoices[] = {256, 512, 1024, 2048, 4096};
constexpr std::size_t kMaxOperations = 16;
constexpr int kMaxDelayStepMs = 64 * 50;
// One bounded wait of the exchange layer: a time-out, overshot by at most one
// jump of the clock. An exchange has three at most: draining stray bytes
// first, waiting for the reply, draining after a failure.
constexpr std::int64_t kWaitMs = kReplyTimeoutMs + kMaxDelayStepMs + 1;
constexpr std::int64_t kMaxGapMs = 3 * kWaitMs;

// A status byte below 4 is a failure with that code (0 when the input has run out).
DriverStatus statusOf(std::uint8_t b)
{
    return b < 4 ? static_cast<DriverStatus>(b == 0 ? 3 : b) : DriverStatus::ok;
}

class ScriptedLink final : public OneDeviceDriver {
  public:
    ScriptedLink(ManualClock& clock, Source source) : clock_(clock), source_(std::move(source)) {}

    DriverStatus purge(DriverHandle, unsigned flags) override
    {
        if (const DriverStatus st = statusOf(source_(Decision::purge, command_)); st != DriverStatus::ok)
            return st;
        if ((flags & purgeReceive) != 0)
            arrived_.clear();
        return DriverStatus::ok;
    }
    DriverStatus write(DriverHandle, std::span<const std::uint8_t> bytes, std::size_t& written) override
    {
        written = 0;
        // From one command to the next, or from the start of the host's
        // operation to its first command, no more than one exchange's waits.
        check(clock_.monotonicMs() - markMs_ <= kMaxGapMs, "no exchange outlasts its time-outs");
        markMs_ = clock_.monotonicMs();
        command_.assign(bytes.begin(), bytes.end());
        if (const DriverStatus st = statusOf(source_(Decision::write, command_)); st != DriverStatus::ok)
            return st;
        written = bytes.size();
        // The reply: a length, a first byte, a recognisable filling, a delay.
        const std::size_t length = source_(Decision::replyLength, command_) * 5u;
        const std::uint8_t first = source_(Decision::replyFirst, command_);
        std::vector<std::uint8_t> reply(length);
        for (std::size_t i = 0; i < length; ++i)
            reply[i] = i == 0 ? first : static_cast<std::uint8_t>(i * 7 + first);
        const std::int64_t due = clock_.monotonicMs() + source_(Decision::replyDelay, command_) * 50;
        inFlight_.push_back({due, std::move(reply)});
        return DriverStatus::ok;
    }
    // Below 4: failure; to 127: the truth; to 191: more than there is; else the
    // clock jumps ahead first, up to beyond the read time-out.
    DriverStatus queueStatus(DriverHandle, std::size_t& waiting) override
    {
        waiting = 0;
        const std::uint8_t b = source_(Decision::queue, command_);
        if (const DriverStatus st = statusOf(b); st != DriverStatus::ok)
            return st;
        if (b >= 192)
            clock_.advance((b - 191) * 50);
        deliverDue();
        waiting = arrived_.size() + (b >= 128 && b < 192 ? (b - 127) * 16u : 0u);
        return DriverStatus::ok;
    }
    // Below 4: failure; to 63: a part of what is there; else all that fits.
    DriverStatus read(DriverHandle, std::span<std::uint8_t> dest, std::size_t& got) override
    {
        got = 0;
        const std::uint8_t b = source_(Decision::read, command_);
        if (const DriverStatus st = statusOf(b); st != DriverStatus::ok)
            return st;
        deliverDue();
        const std::size_t there = std::min(dest.size(), arrived_.size());
        got = b < 64 ? there * b / 64 : there;
        std::copy_n(arrived_.begin(), got, dest.begin());
        arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(got));
        return DriverStatus::ok;
    }

    // A host operation starts now; false when the last one waited too long.
    bool startOperation()
    {
        const bool inTime = clock_.monotonicMs() - markMs_ <= kMaxGapMs;
        markMs_ = clock_.monotonicMs();
        return inTime;
    }

  private:
    struct Reply {
        std::int64_t dueMs;
        std::vector<std::uint8_t> bytes;
    };
    void deliverDue()
    {
        for (auto it = inFlight_.begin(); it != inFlight_.end();) {
            if (it->dueMs <= clock_.monotonicMs()) {
                arrived_.insert(arrived_.end(), it->bytes.begin(), it->bytes.end());
                it = inFlight_.erase(it);
            } else {
                ++it;
            }
        }
    }

    ManualClock& clock_;
    Source source_;
    std::string command_;
    std::vector<Reply> inFlight_;
    std::vector<std::uint8_t> arrived_;
    std::int64_t markMs_ = 0; // the last command, or the start of the host's operation
};

constexpr std::string_view kCommands[] = {kStartMcaCommand,   kStopCommand,      kClearMcaCommand,
                                          kLogDisplayCommand, kExpandCommand,    kScrollOtherCommand,
                                          kStartScanCommand,  kClearScanCommand, kFullScaleLowerCommand};

// One operation of the host, chosen by the input; checks what must hold.
void operate(SharedState& s, Form& f, ScriptedLink& link, std::uint8_t choice)
{
    check(link.startOperation(), "no exchange outlasts its time-outs");
    switch (choice % 7) {
    case 0:
        CommandExchange(s, kCommands[(choice / 7) % std::size(kCommands)]);
        break;
    case 1: {
        const Spectrum before = s.LiveSpectrum;
        ReadSpectrum(s);
        const auto owned = static_cast<std::size_t>(std::clamp(s.ChannelCount, 0, kMaxChannels));
        check(std::equal(before.begin() + owned, before.end(), s.LiveSpectrum.begin() + owned),
              "a spectrum read stays within ChannelCount");
        break;
    }
    case 2: {
        const StatusBlock before = s.StatusBlock;
        if (ReadStatus(s) != 1)
            check(before.bytes == s.StatusBlock.bytes, "a failed status read leaves the old status whole");
        break;
    }
    case 3:
        SendPreset(s, f, (choice / 7) * 997);
        break;
    case 4:
        SetMemorySize(s, kChannelChoices[(choice / 7) % 5]);
        break;
    case 5:
        SetCursor(s, (choice / 7) * 300 - 1000);
        break;
    default:
        s.ChannelCount = choice < 128 ? kChannelChoices[(choice / 7) % 5] : (choice - 160) * 37;
        break;
    }
}

// Runs up to kMaxOperations host operations; an operation byte of 0 (or the
// end of the input) ends the session.
void runSession(const Source& source)
{
    ManualClock clock;
    ScriptedLink link(clock, source);
    SharedState* const s = &freshState();
    Form f;
    s->io.clock = &clock;
    s->io.driver = &link;
    s->DeviceTable[0] = 1;
    s->DeviceOpen = 1;
    s->ChannelCount = 256;
    for (std::size_t i = 0; i < kMaxOperations; ++i) {
        const std::uint8_t op = source(Decision::operation, {});
        if (op == 0)
            break;
        operate(*s, f, link, op);
    }
    check(link.startOperation(), "no exchange outlasts its time-outs");
}

using Fault = std::function<std::optional<std::uint8_t>(Decision, std::string_view command)>;

// A seed is a recording: the operations run against a healthy analyser, or
// one with a single kind of fault, and every decision is written down in the
// order the harness will read it back.
std::vector<std::uint8_t> record(const std::vector<std::uint8_t>& operations, const Fault& fault)
{
    const auto healthy = [](Decision d, std::string_view command) -> std::uint8_t {
        switch (d) {
        case Decision::replyLength: // units of 5 bytes: 310, 515 and 5
            return command == kReadStatusCommand ? 62 : command.starts_with("$R") ? 103 : 1;
        case Decision::replyFirst:
            return command.starts_with("$R") ? 0 : kAcknowledge;
        case Decision::replyDelay:
            return 0;
        default:
            return 100; // ok, the true count, a whole read
        }
    };
    std::vector<std::uint8_t> script;
    std::size_t next = 0;
    runSession([&](Decision d, std::string_view command) {
        std::uint8_t b = 0;
        if (d == Decision::operation)
            b = next < operations.size() ? operations[next++] : 0;
        else if (const auto faulty = fault ? fault(d, command) : std::nullopt)
            b = *faulty;
        else
            b = healthy(d, command);
        script.push_back(b);
        return b;
    });
    return script;
}

} // namespace

std::vector<std::vector<std::uint8_t>> seeds()
{
    // Operation bytes: % 7 picks the operation, / 7 its parameter.
    constexpr std::uint8_t start = 63, stop = 7, spectrum = 1, status = 2, preset = 3 + 7 * 20, memory = 4 + 7 * 2,
                           cursor = 5 + 7 * 5, channels2048 = 6 + 7 * 3;
    const Fault none;
    const Fault overstated = [](Decision d, std::string_view) -> std::optional<std::uint8_t> {
        return d == Decision::queue ? std::optional<std::uint8_t>(140) : std::nullopt;
    };
    const Fault late = [](Decision d, std::string_view) -> std::optional<std::uint8_t> {
        if (d == Decision::replyDelay)
            return 70;                                                                 // 3.5 s
        return d == Decision::queue ? std::optional<std::uint8_t>(212) : std::nullopt; // 1.05 s per poll
    };
    const Fault halfBlock = [](Decision d, std::string_view c) -> std::optional<std::uint8_t> {
        if (d == Decision::queue)
            return 200; // 450 ms per poll: the time-out comes in a few
        return d == Decision::replyLength && c.starts_with("$R") && c != kReadStatusCommand
                   ? std::optional<std::uint8_t>(51)
                   : std::nullopt;
    };
    const Fault refused = [](Decision d, std::string_view) -> std::optional<std::uint8_t> {
        return d == Decision::replyFirst ? std::optional<std::uint8_t>('?') : std::nullopt;
    };
    const Fault failingReads = [](Decision d, std::string_view) -> std::optional<std::uint8_t> {
        return d == Decision::read ? std::optional<std::uint8_t>(3) : std::nullopt;
    };
    return {
        record({start, status, spectrum}, none),         record({channels2048, spectrum, status, stop}, none),
        record({status, spectrum}, overstated),          record({status, spectrum}, late),
        record({spectrum, status}, halfBlock),           record({preset, memory, cursor}, refused),
        record({status, spectrum, start}, failingReads),
    };
}

} // namespace detkit::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit::fuzz;
    FuzzInput in(std::span(data, size));
    runSession([&in](Decision, std::string_view) { return in.byte(); });
    return 0;
}
