// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The driver as the window hands it to its handlers: only the link's own
// thread may talk to the analyser through it, and once the window closes
// (cancel) every operation fails at once, so the request in flight ends at
// its next exchange or block instead of running to its end.

#include <atomic>
#include <thread>

#include "device/usb_serial_driver.h"

namespace detkit {

class OwnedDriver final : public UsbSerialDriver {
  public:
    explicit OwnedDriver(UsbSerialDriver& inner) : inner_(inner) {}

    // From here on, a call from any other thread is refused (and counted):
    // an exchange on the window's thread would freeze it for the whole read.
    void setOwner(std::thread::id owner) { owner_.store(owner); }
    // Every later operation fails without reaching the driver.
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }
    // Calls refused because they came from a thread other than the owner.
    int refusedCalls() const { return refused_.load(); }

    DriverStatus listSerialNumbers(std::span<std::string> serials, std::int32_t& attached) override;
    DriverStatus open(const std::string& serial, DriverHandle& handle) override;
    DriverStatus reset(DriverHandle handle) override;
    DriverStatus setLatencyTimer(DriverHandle handle, int ms) override;
    DriverStatus setTimeouts(DriverHandle handle, int readMs, int writeMs) override;
    DriverStatus purge(DriverHandle handle, unsigned flags) override;
    DriverStatus write(DriverHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override;
    DriverStatus queueStatus(DriverHandle handle, std::size_t& waiting) override;
    DriverStatus read(DriverHandle handle, std::span<std::uint8_t> dest, std::size_t& got) override;
    std::string lastError() const override;
    bool simulated() const override { return inner_.simulated(); }

  private:
    bool admitted(const char* what);

    UsbSerialDriver& inner_;
    std::atomic<std::thread::id> owner_{};
    std::atomic<bool> cancelled_{false};
    std::atomic<int> refused_{0};
};

} // namespace detkit
