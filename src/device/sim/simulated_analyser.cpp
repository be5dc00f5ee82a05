// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/sim/simulated_analyser.h"

#include <algorithm>
#include <cmath>

#include "device/commands.h"
#include "platform/clock.h"
#include "platform/format.h"

namespace detkit {

namespace {

// Simulates the analyser behind a USB serial driver. Written bytes are cut into "$...;" commands,
// each command goes to the model for a reply, and the reply is scheduled to arrive after an
// exchange latency plus a per-byte transfer time. Replies wait in inFlight_, sorted by arrival
// time; purge, queueStatus and read first advance the model and move the due ones into received_,
// which reads drain. Driver faults fail an operation with ioError before any other check, and
// reply-fault rules, matched by command prefix, alter or withhold replies. Unplugging drops every
// handle and buffered byte.
constexpr std::size_t kLongReplyExtra = 64;
// A partial command longer than this, counted from its "$", is thrown away, so noise with a "$"
// and no ";" cannot grow input_ without bound.
constexpr std::size_t kMaxPendingInput = 256;

} // namespace

SimulatedAnalyser::SimulatedAnalyser(Clock& clock, SimulatedAnalyserOptions options)
    : clock_(clock), options_(options), model_(options.seed, options.deadTimeUs, clock.monotonicMs()),
      noise_(static_cast<std::uint32_t>(options.seed))
{
}

std::string SimulatedAnalyser::serialNumber(int index)
{
    // Index 1 gives "DKSIM0001". open accepts only the serials for indexes 1 to listedDevices.
    return Format("DKSIM%04d", index);
}

// ---- faults --------------------------------------------------------------

void SimulatedAnalyser::failOperation(DriverOp op, int times)
{
    driverFaults_.arm(op, times);
}

void SimulatedAnalyser::injectReplyFault(ReplyFault fault, std::string commandPrefix, int times, int after)
{
    // Rules are kept in order, and handleCommand uses the first one whose prefix matches and whose
    // times is not zero, so an earlier rule for a prefix shadows a later one.
    replyFaults_.push_back({fault, std::move(commandPrefix), times, after});
}

void SimulatedAnalyser::clearFaults()
{
    driverFaults_.clear();
    replyFaults_.clear();
}

void SimulatedAnalyser::unplug()
{
    plugged_ = false;
    // While unplugged, checkHandle reports deviceNotFound. After plugIn, an old handle is no
    // longer listed and gets invalidHandle, and a new open draws a fresh number because
    // nextHandle_ keeps counting.
    handles_.clear();
    input_.clear();
    inFlight_.clear();
    received_.clear();
}

void SimulatedAnalyser::plugIn()
{
    // A second plugIn does nothing, so plugCount_ counts only real reconnections and the model is
    // not powered up twice.
    if (plugged_)
        return;
    plugged_ = true;
    ++plugCount_;
    model_.powerUp(clock_.monotonicMs());
}

void SimulatedAnalyser::setLatency(int perExchangeMs, double transferUsPerByte)
{
    // Only replies queued after this call use the new values; replies already in flight keep their
    // arrival time.
    options_.latencyPerExchangeMs = perExchangeMs;
    options_.transferUsPerByte = transferUsPerByte;
}

bool SimulatedAnalyser::takeDriverFault(DriverOp op)
{
    if (!driverFaults_.take(op))
        return false;
    lastError_ = "injected driver failure";
    return true;
}

DriverStatus SimulatedAnalyser::checkHandle(DriverHandle handle, DriverOp op)
{
    // The order of checks is injected fault first, then the plug, then the handle, so an armed
    // fault fires even on an unplugged analyser.
    if (takeDriverFault(op))
        return DriverStatus::ioError;
    if (!plugged_) {
        lastError_ = "device unplugged";
        return DriverStatus::deviceNotFound;
    }
    if (std::ranges::find(handles_, handle) == handles_.end()) {
        lastError_ = "unknown handle";
        return DriverStatus::invalidHandle;
    }
    return DriverStatus::ok;
}

// ---- driver operations ---------------------------------------------------

void SimulatedAnalyser::update()
{
    model_.update(clock_.monotonicMs());
}

DriverStatus SimulatedAnalyser::listSerialNumbers(std::span<std::string> serials, std::int32_t& attached)
{
    attached = 0;
    if (takeDriverFault(DriverOp::list))
        return DriverStatus::ioError;
    if (!plugged_)
        return DriverStatus::ok;
    // attached reports every listed device even when serials has less room; only the first
    // serials.size() entries are filled.
    attached = std::max(options_.listedDevices, 0);
    for (std::size_t i = 0; i < serials.size() && i < static_cast<std::size_t>(attached); ++i)
        serials[i] = serialNumber(static_cast<int>(i) + 1);
    return DriverStatus::ok;
}

DriverStatus SimulatedAnalyser::open(const std::string& serial, DriverHandle& handle)
{
    if (takeDriverFault(DriverOp::open))
        return DriverStatus::ioError;
    bool known = false;
    for (int i = 1; i <= options_.listedDevices; ++i)
        known = known || serial == serialNumber(i);
    if (!plugged_ || !known) {
        lastError_ = "no such device";
        return DriverStatus::deviceNotFound;
    }
    // The first open after an unplug creates a handle, and every later open returns that same one.
    if (handles_.empty())
        handles_.push_back(nextHandle_++);
    handle = handles_.front(); // one analyser, one working handle
    return DriverStatus::ok;
}

DriverStatus SimulatedAnalyser::reset(DriverHandle handle)
{
    if (const DriverStatus st = checkHandle(handle, DriverOp::reset); st != DriverStatus::ok)
        return st;
    input_.clear();
    received_.clear();
    return DriverStatus::ok;
}

DriverStatus SimulatedAnalyser::setLatencyTimer(DriverHandle handle, int ms)
{
    if (const DriverStatus st = checkHandle(handle, DriverOp::latency); st != DriverStatus::ok)
        return st;
    // The value is only range-checked, not kept: 0 or 256 gives invalidArgument.
    return ms >= 1 && ms <= 255 ? DriverStatus::ok : DriverStatus::invalidArgument;
}

DriverStatus SimulatedAnalyser::setTimeouts(DriverHandle handle, int, int)
{
    return checkHandle(handle, DriverOp::timeouts);
}

DriverStatus SimulatedAnalyser::purge(DriverHandle handle, unsigned flags)
{
    if (const DriverStatus st = checkHandle(handle, DriverOp::purge); st != DriverStatus::ok)
        return st;
    // Due replies are delivered before the purge, so a receive purge also drops replies that have
    // arrived by now. Replies still in flight survive it and arrive later.
    update();
    deliverDue();
    if ((flags & purgeReceive) != 0)
        received_.clear();
    if ((flags & purgeTransmit) != 0)
        input_.clear();
    return DriverStatus::ok;
}

DriverStatus SimulatedAnalyser::write(DriverHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written)
{
    written = 0;
    if (const DriverStatus st = checkHandle(handle, DriverOp::write); st != DriverStatus::ok)
        return st;
    update();
    // Writing "xx$A;$B" runs "$A;" and leaves "$B" waiting for its ";" in a later write.
    input_.append(bytes.begin(), bytes.end());
    written = bytes.size();
    // Commands run from "$" to ";"; anything before a "$" is line noise.
    for (;;) {
        const std::size_t start = input_.find('$');
        if (start == std::string::npos) {
            input_.clear();
            break;
        }
        const std::size_t end = input_.find(';', start);
        if (end == std::string::npos) {
            // Keeps the text from the "$" onward and drops the noise before it.
            input_.erase(0, start);
            if (input_.size() > kMaxPendingInput)
                input_.clear();
            break;
        }
        const std::string command = input_.substr(start, end - start + 1);
        input_.erase(0, end + 1);
        handleCommand(command);
    }
    return DriverStatus::ok;
}

DriverStatus SimulatedAnalyser::queueStatus(DriverHandle handle, std::size_t& waiting)
{
    waiting = 0;
    if (const DriverStatus st = checkHandle(handle, DriverOp::queueStatus); st != DriverStatus::ok)
        return st;
    update();
    deliverDue();
    waiting = received_.size();
    return DriverStatus::ok;
}

DriverStatus SimulatedAnalyser::read(DriverHandle handle, std::span<std::uint8_t> dest, std::size_t& got)
{
    got = 0;
    if (const DriverStatus st = checkHandle(handle, DriverOp::read); st != DriverStatus::ok)
        return st;
    update();
    deliverDue();
    const std::size_t n = std::min(dest.size(), received_.size());
    std::copy_n(received_.begin(), n, dest.begin());
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(n));
    got = n;
    return DriverStatus::ok;
}

// ---- replies and their timing --------------------------------------------

void SimulatedAnalyser::handleCommand(const std::string& command)
{
    commands_.push_back(command);
    auto rule = std::ranges::find_if(replyFaults_, [&](const ReplyFaultRule& r) {
        // A rule whose times is 0 is used up and skipped. A negative times matches for ever,
        // because the count is only decremented while it is above zero.
        return r.times != 0 && command.compare(0, r.prefix.size(), r.prefix) == 0;
    });
    // While its after count runs down, the first matching rule lets the command through untouched
    // and no later rule is tried for it.
    if (rule != replyFaults_.end() && rule->after > 0) {
        --rule->after;
        rule = replyFaults_.end();
    }
    if (rule == replyFaults_.end()) {
        queueReply(model_.reply(command));
        return;
    }
    const ReplyFault fault = rule->fault;
    if (rule->times > 0)
        --rule->times;
    if (fault == ReplyFault::refuse) {
        // A refused command never reaches the model, so the model's state does not change.
        queueReply({AnalyserModel::kRefusal}); // refused: the command does nothing
        return;
    }
    if (fault == ReplyFault::unplug) {
        unplug();
        return;
    }
    std::vector<std::uint8_t> bytes = model_.reply(command);
    std::int64_t delay = 0;
    switch (fault) {
    case ReplyFault::noReply:
        return;
    case ReplyFault::shortReply:
        // A 9-byte reply becomes its first 4 bytes.
        bytes.resize(bytes.size() / 2);
        break;
    case ReplyFault::longReply:
        bytes.insert(bytes.end(), kLongReplyExtra, 0xEE);
        break;
    case ReplyFault::garbage:
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(noise_());
        // The first byte is kept from being kAcknowledge, so random bytes cannot pass as an
        // acknowledgement by chance.
        if (!bytes.empty() && bytes[0] == kAcknowledge)
            bytes[0] = '#';
        break;
    case ReplyFault::lateReply:
        delay = options_.lateReplyMs;
        break;
    case ReplyFault::refuse:
    case ReplyFault::unplug:
        break;
    }
    queueReply(std::move(bytes), delay);
}

void SimulatedAnalyser::queueReply(std::vector<std::uint8_t> bytes, std::int64_t delayMs)
{
    if (bytes.empty())
        return;
    // With a 2 ms exchange latency and 10 µs per byte, a 250-byte reply travels 2 + ceil(2.5) = 5
    // ms, plus any lateReply delay.
    const std::int64_t travel =
        options_.latencyPerExchangeMs +
        static_cast<std::int64_t>(std::ceil(static_cast<double>(bytes.size()) * options_.transferUsPerByte / 1000.0));
    Pending p{clock_.monotonicMs() + travel + delayMs, std::move(bytes)};
    // upper_bound puts a reply after others due at the same millisecond, so replies with equal
    // arrival times arrive in command order.
    const auto at = std::ranges::upper_bound(inFlight_, p.availableAtMs, {}, &Pending::availableAtMs);
    inFlight_.insert(at, std::move(p));
}

void SimulatedAnalyser::deliverDue()
{
    const std::int64_t now = clock_.monotonicMs();
    auto it = inFlight_.begin();
    // The loop stops at the first entry not yet due; since the list is sorted, no later entry is
    // due either.
    for (; it != inFlight_.end() && it->availableAtMs <= now; ++it)
        received_.insert(received_.end(), it->bytes.begin(), it->bytes.end());
    inFlight_.erase(inFlight_.begin(), it);
}

} // namespace detkit
