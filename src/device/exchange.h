// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One request and its reply over the driver: send, wait (bounded, sleeping)
// for exactly one reply, and make sure nothing more came with it. Bytes that
// do not belong to the reply (waiting before the command, beyond the reply,
// or arriving after a time-out) mean the link has lost step with the
// analyser: the exchange fails, the line is purged and drained until it is
// quiet, and those bytes are never stored.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "state/shared_state.h"

namespace detkit {

class Clock;
class UsbSerialDriver;

// The link's read time-out: no reply wait lasts longer.
inline constexpr int kReplyTimeoutMs = 3000;
inline constexpr int kLatencyTimerMs = 6;
inline constexpr int kMaxListedDevices = 5;
// The line counts as quiet after this long without a byte: two latency
// periods, since the chip holds a partial packet back for one.
inline constexpr int kQuietLineMs = 2 * kLatencyTimerMs;

enum class TransferResult {
    ok,
    driverFailure, // a driver operation failed, or no driver or clock is set
    timedOut,      // fewer bytes than needed arrived within kReplyTimeoutMs
    outOfSync,     // bytes that belong to no reply of this exchange: not stored
};

// A failed driver or a silent analyser: the link is gone, not just garbled.
inline bool LinkLost(TransferResult r)
{
    return r == TransferResult::driverFailure || r == TransferResult::timedOut;
}

// Where exchanges go: the driver, the clock for waits and analyser 0's handle.
// Copied from SharedState, so a read needs nothing else of it.
struct LinkPort {
    UsbSerialDriver* driver = nullptr;
    Clock* clock = nullptr;
    DriverHandle handle = kNoHandle;
};

LinkPort PortOf(const SharedState& s);

// Sends `command`, waits until `needed` reply bytes are in (needed <=
// reply.size()) and stores them in `reply`; stored is how many. On outOfSync
// the first `needed` bytes are in `reply` for the caller to judge; nothing
// beyond them is kept.
TransferResult Transact(const LinkPort& port, std::string_view command, std::size_t needed,
                        std::span<std::uint8_t> reply, std::size_t& stored);
TransferResult Transact(SharedState& s, std::string_view command, std::size_t needed, std::span<std::uint8_t> reply,
                        std::size_t& stored);

} // namespace detkit
