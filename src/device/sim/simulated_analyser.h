// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An analyser in software behind the same driver interface as the real one:
// the link side here (handles, framing of commands, USB-like reply latency,
// and faults that tests script), the analyser itself in AnalyserModel. Its time is the injected clock: on a stepped
// clock it counts exactly as far as the clock has moved, with no sleeping.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "device/sim/analyser_model.h"
#include "device/sim/fault_counter.h"
#include "device/usb_serial_driver.h"
#include "state/shared_state.h"
#include "state/status_block.h"

namespace detkit {

class Clock;

// The driver operations a fault can be injected into.
enum class DriverOp { list, open, reset, latency, timeouts, purge, write, queueStatus, read };

// What can go wrong with the reply to a command.
enum class ReplyFault {
    refuse,     // "?" instead of the reply
    noReply,    // nothing comes back
    shortReply, // the first half of the reply only
    longReply,  // the reply and 64 bytes more
    garbage,    // as many bytes of noise, the first one not "!"
    lateReply,  // the reply, but only after lateReplyMs
    unplug,     // the cable comes out as the command is sent: no reply, every handle dead
};

struct SimulatedAnalyserOptions {
    std::uint64_t seed = 1;
    int listedDevices = 1;        // serial numbers the listing reports, all the same analyser
    int latencyPerExchangeMs = 1; // from command to first reply byte
    double transferUsPerByte = 1; // about 1 MB/s over full-speed USB
    double deadTimeUs = 1.8;      // per recorded event
    int lateReplyMs = 3500;       // beyond the host's 3000 ms time-out
};

class SimulatedAnalyser final : public UsbSerialDriver {
  public:
    explicit SimulatedAnalyser(Clock& clock, SimulatedAnalyserOptions options = {});

    // UsbSerialDriver
    DriverStatus listSerialNumbers(std::span<std::string> serials, std::int32_t& attached) override;
    DriverStatus open(const std::string& serial, DriverHandle& handle) override;
    DriverStatus reset(DriverHandle handle) override;
    DriverStatus setLatencyTimer(DriverHandle handle, int ms) override;
    DriverStatus setTimeouts(DriverHandle handle, int readMs, int writeMs) override;
    DriverStatus purge(DriverHandle handle, unsigned flags) override;
    DriverStatus write(DriverHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override;
    DriverStatus queueStatus(DriverHandle handle, std::size_t& waiting) override;
    DriverStatus read(DriverHandle handle, std::span<std::uint8_t> dest, std::size_t& got) override;
    std::string lastError() const override { return lastError_; }
    bool simulated() const override { return true; }

    static std::string serialNumber(int index); // "DKSIM0001", ...

    // Fault injection. Each fault is used up after `times` uses (-1: for ever).
    void failOperation(DriverOp op, int times = 1);
    // Applies to commands that begin with `commandPrefix` ("" for any), after
    // the first `after` of them have been answered normally.
    void injectReplyFault(ReplyFault fault, std::string commandPrefix = {}, int times = 1, int after = 0);
    void clearFaults();
    // Unplugging closes every handle and loses the analyser's state with its power.
    void unplug();
    void plugIn();
    bool pluggedIn() const { return plugged_; }
    int plugCount() const { return plugCount_; } // goes up with every plugIn()
    // When the next reply on its way arrives (monotonic ms), or -1 when none is.
    std::int64_t nextReplyDueMs() const { return inFlight_.empty() ? -1 : inFlight_.front().availableAtMs; }
    void setLateReplyMs(int ms) { options_.lateReplyMs = ms; }
    void setLatency(int perExchangeMs, double transferUsPerByte);
    void setListedDevices(int n) { options_.listedDevices = n; }
    // The sample on the detector (NaiChannelRates) or off it, for a background
    // count of the room alone (NaiRoomRates).
    void setSamplePresent(bool present) { model_.setSamplePresent(present); }
    // Another sample on the detector (see SpectrumSampler::setSampleLines).
    void setSampleLines(std::optional<std::vector<GammaLine>> lines) { model_.setSampleLines(std::move(lines)); }

    // What the analyser holds, for tests and the demo.
    const std::vector<std::string>& commandsReceived() const { return commands_; }
    void clearCommandLog() { commands_.clear(); }
    bool acquiring() const { return model_.acquiring(); }
    bool scanMode() const { return model_.scanMode(); }
    int memoryChannels() const { return model_.memoryChannels(); }
    int presetTime() const { return model_.presetTime(); }
    std::int64_t elapsedMs() const { return model_.elapsedMs(); }
    std::int64_t totalCounts() const { return model_.totalCounts(); }
    const std::string& clockSetting() const { return model_.clockSetting(); } // yymmddhhmm
    const AnalyserDisplay& display() const { return model_.display(); }
    std::span<const std::int32_t> counts() const { return model_.counts(); }
    int completedPasses() const { return model_.completedPasses(); }
    // Brings the counting up to the clock's present time.
    void update();

  private:
    struct Pending {
        std::int64_t availableAtMs;
        std::vector<std::uint8_t> bytes;
    };
    struct ReplyFaultRule {
        ReplyFault fault;
        std::string prefix;
        int times;
        int after;
    };

    bool takeDriverFault(DriverOp op);
    DriverStatus checkHandle(DriverHandle handle, DriverOp op);
    void handleCommand(const std::string& command);
    void queueReply(std::vector<std::uint8_t> bytes, std::int64_t delayMs = 0);
    void deliverDue();

    Clock& clock_;
    SimulatedAnalyserOptions options_;
    AnalyserModel model_;
    std::mt19937 noise_;
    std::string lastError_;

    // Link.
    bool plugged_ = true;
    int plugCount_ = 0;
    std::vector<DriverHandle> handles_;
    DriverHandle nextHandle_ = 1;
    std::string input_;                 // bytes written, not yet a whole command
    std::vector<Pending> inFlight_;     // replies on their way, by arrival time
    std::deque<std::uint8_t> received_; // replies that have arrived
    FaultCounter<DriverOp> driverFaults_;
    std::vector<ReplyFaultRule> replyFaults_;
    std::vector<std::string> commands_;
};

} // namespace detkit
