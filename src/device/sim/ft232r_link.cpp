// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/sim/ft232r_link.h"

#include <algorithm>
#include <array>

#include "device/ftdi/ftdi_driver.h"
#include "device/sim/simulated_analyser.h"
#include "platform/clock.h"

namespace detkit {

namespace {

constexpr int kFt232rProduct = 0x6001;
constexpr int kNoDevice = -4; // libusb's "no such device": the cable is out
// The longest single sleep of a pending transfer: an unplug is noticed by then.
constexpr std::int64_t kTransferWaitCapMs = 50;

} // namespace

class Ft232rLink::Port final : public FtdiPort {
  public:
    Port(Ft232rLink& link, int generation) : link_(link), generation_(generation) {}

    int usbReset() override
    {
        if (!control(FtdiCall::reset, "USB reset failed"))
            return -1;
        // A reset drops every queued byte, including those still on their way.
        link_.fifo_.clear();
        return 0;
    }
    int setLatencyTimer(unsigned char ms) override
    {
        // A latency of 0 gives -1 and a failed control call -2; the value set paces when
        // bulkTransfer ends a short transfer.
        if (ms < 1)
            return fail(-1, "latency out of range");
        if (!control(FtdiCall::latency, "unable to set latency timer"))
            return -2;
        link_.latencyTimerMs_ = ms;
        return 0;
    }
    // Time-outs have no effect here: a read ends through the latency timer instead.
    void setTimeouts(int, int) override {}
    int purgeReceive() override
    {
        if (!control(FtdiCall::purgeReceive, "FTDI purge of RX buffer failed"))
            return -1;
        // Only what is in the chip goes; bytes still on their way keep coming.
        const std::int64_t now = link_.clock_.monotonicMs();
        std::erase_if(link_.fifo_, [now](const Arrival& a) { return a.atMs <= now; });
        return 0;
    }
    int purgeTransmit() override { return control(FtdiCall::purgeTransmit, "FTDI purge of TX buffer failed") ? 0 : -1; }
    int writeData(std::span<const std::uint8_t> bytes) override
    {
        // A write fault or a detached port reports the cable out.
        if (link_.faults_.take(FtdiCall::write) || !link_.attached(generation_))
            return fail(kNoDevice, "usb bulk write failed");
        link_.nextFrame(); // the command leaves in the next USB frame
        std::size_t written = 0;
        if (link_.analyser_.write(link_.analyserHandle_, bytes, written) != DriverStatus::ok)
            return fail(kNoDevice, "usb bulk write failed");
        // After the write, the analyser's reply bytes are queued with their arrival times.
        link_.feed();
        return static_cast<int>(written);
    }
    int readData(std::vector<std::uint8_t>& into, int wanted) override
    {
        // libftdi's loop: transfers until `wanted` bytes are in or one brings none.
        if (link_.faults_.take(FtdiCall::read))
            return fail(kNoDevice, "usb bulk read failed");
        std::vector<std::uint8_t> got;
        // An armed read fault fails the call once before any transfer; transfers take whole
        // packets, so got can end longer than wanted.
        while (static_cast<int>(got.size()) < wanted) {
            const std::size_t before = got.size();
            if (!link_.attached(generation_) || !link_.bulkTransfer(got))
                return fail(kNoDevice, "usb bulk read failed");
            if (got.size() == before)
                break;
        }
        // Everything the transfers brought: libftdi keeps the surplus for the next call.
        into.insert(into.end(), got.begin(), got.end());
        return static_cast<int>(got.size());
    }
    int pollModemStatus() override { return control(FtdiCall::modemStatus, "USB read failed") ? 0 : -1; }
    std::string errorString() const override { return error_; }

  private:
    bool control(FtdiCall call, const char* what)
    {
        // Each fault count taken fails one call; a working control call costs a USB frame and is
        // counted.
        if (link_.faults_.take(call) || !link_.attached(generation_)) {
            error_ = what;
            return false;
        }
        link_.nextFrame();
        ++link_.counters_.controlTransfers;
        return true;
    }
    int fail(int code, const char* what)
    {
        error_ = what;
        return code;
    }

    Ft232rLink& link_;
    int generation_;
    std::string error_;
};

Ft232rLink::Ft232rLink(Clock& clock, SimulatedAnalyser& analyser, std::uint64_t seed)
    : clock_(clock), analyser_(analyser), jitter_(static_cast<std::uint32_t>(seed))
{
}

Ft232rLink::~Ft232rLink() = default;

void Ft232rLink::failCall(FtdiCall call, int times)
{
    faults_.arm(call, times);
    // Dropping the stored error lets the call's default error apply.
    faultErrors_.erase(call);
}

void Ft232rLink::failCallWith(FtdiCall call, FtdiError error, int times)
{
    faults_.arm(call, times);
    faultErrors_[call] = std::move(error);
}

FtdiError Ft232rLink::injected(FtdiCall call, FtdiError otherwise) const
{
    const auto it = faultErrors_.find(call);
    return it == faultErrors_.end() ? otherwise : it->second;
}

bool Ft232rLink::attached(int generation) const
{
    // A port opened before an unplug stays detached after a replug, since the plug count has moved
    // on.
    return analyser_.pluggedIn() && analyser_.plugCount() == generation;
}

void Ft232rLink::nextFrame()
{
    clock_.sleepMs(1);
}

int Ft232rLink::findAll(int vendor, int product, std::vector<std::string>& serials, std::size_t room, FtdiError& error)
{
    if (faults_.take(FtdiCall::findAll)) {
        error = injected(FtdiCall::findAll, {-5, 0, "libusb_get_device_list() failed"});
        return error.code;
    }
    // Any other vendor or product finds no device, without an error.
    if (vendor != 0x0403 || product != kFt232rProduct)
        return 0;
    std::array<std::string, 8> names;
    std::int32_t attachedCount = 0;
    if (analyser_.listSerialNumbers(names, attachedCount) != DriverStatus::ok)
        return -5;
    // room caps the list, but the return is still every attached chip; more than eight attached
    // reuse the eight names in turn.
    for (std::int32_t i = 0; i < attachedCount && serials.size() < room; ++i) {
        // libftdi lists a chip it cannot open with no serial number.
        if (faults_.take(FtdiCall::serialNumber)) {
            error = injected(FtdiCall::serialNumber, {-4, 0, "libusb_open() failed"});
            // The chip keeps its place with an empty serial, and the count returned is unchanged.
            serials.emplace_back();
        } else {
            serials.push_back(names[static_cast<std::size_t>(i) % names.size()]);
        }
    }
    return attachedCount;
}

int Ft232rLink::openDesc(int vendor, int product, const std::string& serial, std::unique_ptr<FtdiPort>& port,
                         FtdiError& error)
{
    if (faults_.take(FtdiCall::open)) {
        error = injected(FtdiCall::open, {-4, 0, "usb_open() failed"});
        return error.code;
    }
    if (vendor != 0x0403 || product != kFt232rProduct || !analyser_.pluggedIn()) {
        error = {-3, 0, "device not found"};
        return -3;
    }
    if (analyser_.open(serial, analyserHandle_) != DriverStatus::ok) {
        error = {-3, 0, "device not found"};
        return -3;
    }
    // libftdi resets the chip as it opens it.
    fifo_.clear();
    nextFrame();
    port = std::make_unique<Port>(*this, analyser_.plugCount());
    return 0;
}

void Ft232rLink::feed()
{
    std::size_t waiting = 0;
    if (analyser_.queueStatus(analyserHandle_, waiting) != DriverStatus::ok || waiting == 0)
        return;
    std::vector<std::uint8_t> bytes(waiting);
    std::size_t got = 0;
    if (analyser_.read(analyserHandle_, bytes, got) != DriverStatus::ok)
        return;
    // Bytes leave the UART one after another, starting when the previous reply has finished or
    // now, whichever is later.
    double at = std::max(uartFreeAtMs_, static_cast<double>(clock_.monotonicMs()));
    for (std::size_t i = 0; i < got; ++i) {
        at += 1.0 / kBytesPerMs;
        // Arrival is rounded up to a whole millisecond, 12.3 giving 13, so no byte is seen early;
        // 12.0 stays 12.
        fifo_.push_back({static_cast<std::int64_t>(at + 0.999), bytes[i]});
    }
    uartFreeAtMs_ = at;
}

std::size_t Ft232rLink::arrived() const
{
    const std::int64_t now = clock_.monotonicMs();
    std::size_t n = 0;
    // feed appends at rising times, so the queue is in arrival order and the bytes arrived form a
    // prefix.
    while (n < fifo_.size() && fifo_[n].atMs <= now)
        ++n;
    return n;
}

int Ft232rLink::latencyNow()
{
    // Jitter of -1..1 ms is added, never going below 1 ms.
    return std::max(1, latencyTimerMs_ + jitterMs_);
}

bool Ft232rLink::bulkTransfer(std::vector<std::uint8_t>& out)
{
    ++counters_.bulkTransfers;
    std::size_t taken = 0;
    auto take = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(fifo_[i].byte);
        fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(n));
        taken += n;
        // Taking even no bytes restarts the latency timer, as a sent packet does.
        lastPacketMs_ = clock_.monotonicMs();
    };
    // The host asks for packets in every frame until a short one ends the transfer.
    for (;;) {
        if (!analyser_.pluggedIn())
            return false;
        feed();
        while (arrived() >= kPacketData && taken + kPacketData <= kTransferBytes)
            take(kPacketData);
        // A transfer with no room for another full packet ends at once, full.
        if (taken + kPacketData > kTransferBytes)
            return true;
        if (clock_.monotonicMs() >= lastPacketMs_ + latencyNow()) {
            // The latency timer sends what there is, if only the status bytes.
            const std::size_t n = arrived();
            take(n);
            // A new jitter is drawn for each transfer the latency timer ends.
            jitterMs_ = std::uniform_int_distribution<int>(-1, 1)(jitter_);
            if (taken == 0)
                ++counters_.emptyTransfers;
            return true;
        }
        waitForChange(taken);
    }
}

void Ft232rLink::waitForChange(std::size_t taken)
{
    const std::int64_t now = clock_.monotonicMs();
    std::int64_t next = lastPacketMs_ + latencyNow();
    // It wakes for the latency timer, the last byte of the next full packet when that would fit,
    // or the analyser's next reply, whichever is first.
    if (fifo_.size() >= kPacketData && taken + kPacketData <= kTransferBytes)
        next = std::min(next, fifo_[kPacketData - 1].atMs);
    if (const std::int64_t due = analyser_.nextReplyDueMs(); due >= 0)
        next = std::min(next, due);
    // At least 1 ms so time moves, at most 50 so an unplug is seen: a timer 16 ms away gives 16,
    // one 200 ms away gives 50.
    clock_.sleepMs(static_cast<int>(std::clamp<std::int64_t>(next - now, 1, kTransferWaitCapMs)));
}

std::unique_ptr<UsbSerialDriver> makeFt232rDriver(Clock& clock, SimulatedAnalyser& analyser, std::uint64_t seed)
{
    // The link is handed to FtdiDriver as a unique_ptr, so the driver owns it.
    return std::make_unique<FtdiDriver>(std::make_unique<Ft232rLink>(clock, analyser, seed));
}

} // namespace detkit
