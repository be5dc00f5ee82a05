// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The USB side of a real analyser: an FT232R chip model behind the libftdi
// seam, in front of the simulated analyser. With FtdiDriver on top it gives
// the timing of a real link on the injected clock: a command waits for the
// next 1 ms USB frame, reply bytes cross at about 300 kB/s in 62-byte packets,
// and a partial packet waits for the chip's latency timer (±1 ms jitter from a
// seeded generator). libftdi's read returns once it has what was asked for, or
// when a transfer brings only the two status bytes. Unplugging the analyser
// makes every transfer on an open port fail until a new open.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>

#include "device/ftdi/ftdi_api.h"
#include "device/sim/fault_counter.h"
#include "device/usb_serial_driver.h"
#include "state/shared_state.h"

namespace detkit {

class Clock;
class SimulatedAnalyser;

// The libftdi calls a failure can be injected into.
// serialNumber is the open behind ftdi_usb_get_strings while listing.
enum class FtdiCall {
    findAll,
    serialNumber,
    open,
    reset,
    latency,
    purgeReceive,
    purgeTransmit,
    write,
    read,
    modemStatus
};

// What the chip did, for tests and benchmarks.
struct Ft232rCounters {
    int bulkTransfers = 0;  // USB bulk-in transfers
    int emptyTransfers = 0; // of them, those that brought only the status bytes
    int controlTransfers = 0;
};

class Ft232rLink final : public FtdiApi {
  public:
    static constexpr int kPacketData = 62;       // data bytes in a 64-byte packet
    static constexpr double kBytesPerMs = 300.0; // about 300 kB/s
    static constexpr int kTransferBytes = 4096;  // libftdi's read chunk

    // `analyser` should answer at once (no latency of its own): the chip adds it.
    Ft232rLink(Clock& clock, SimulatedAnalyser& analyser, std::uint64_t seed = 1);
    ~Ft232rLink() override;

    int findAll(int vendor, int product, std::vector<std::string>& serials, std::size_t room,
                FtdiError& error) override;
    int openDesc(int vendor, int product, const std::string& serial, std::unique_ptr<FtdiPort>& port,
                 FtdiError& error) override;
    bool simulated() const override { return true; }

    // The next `times` calls fail (-1: for ever).
    void failCall(FtdiCall call, int times = 1);
    // ... with this libftdi result, errno and text (findAll, serialNumber and open).
    void failCallWith(FtdiCall call, FtdiError error, int times = 1);
    const Ft232rCounters& counters() const { return counters_; }

  private:
    class Port;
    struct Arrival {
        std::int64_t atMs; // when the byte is in the chip's receive buffer
        std::uint8_t byte;
    };

    // The failure injected into `call`, or what libftdi says by default.
    FtdiError injected(FtdiCall call, FtdiError otherwise) const;
    bool attached(int generation) const;
    void nextFrame();
    // Sleeps to the first frame in which a transfer that has `taken` bytes can
    // change: a full packet in, the latency timer run out, or the analyser's
    // next reply due. The frames between bring nothing, so the host sleeps
    // through them as it does while libusb holds a transfer, not once a frame.
    void waitForChange(std::size_t taken);
    // Moves what the analyser has sent into the chip, paced at the UART rate.
    void feed();
    std::size_t arrived() const;
    // One bulk-in transfer: full packets while they fill, then the packet the
    // latency timer sends. Appends the data bytes; false when unplugged.
    bool bulkTransfer(std::vector<std::uint8_t>& out);
    int latencyNow();

    Clock& clock_;
    SimulatedAnalyser& analyser_;
    std::mt19937 jitter_;
    DriverHandle analyserHandle_ = kNoHandle;
    std::deque<Arrival> fifo_;
    double uartFreeAtMs_ = 0;
    std::int64_t lastPacketMs_ = -1000;
    int latencyTimerMs_ = 16; // the chip's default until set
    int jitterMs_ = 0;
    FaultCounter<FtdiCall> faults_;
    std::map<FtdiCall, FtdiError> faultErrors_;
    Ft232rCounters counters_;
};

// FtdiDriver over an FT232R model over `analyser`: the realistic simulated link.
std::unique_ptr<UsbSerialDriver> makeFt232rDriver(Clock& clock, SimulatedAnalyser& analyser, std::uint64_t seed = 1);

} // namespace detkit
