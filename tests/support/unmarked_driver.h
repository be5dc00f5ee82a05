// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A driver in front of the simulator that does not say it is one, so that
// the code above it takes it for a real analyser on USB.

#include "device/usb_serial_driver.h"

namespace detkit::test {

// An analyser that is not the simulator, as far as anything above the driver
// can tell: every operation passes to the simulator, but it does not say it is one.
class UnmarkedDriver final : public UsbSerialDriver {
  public:
    explicit UnmarkedDriver(UsbSerialDriver& inner) : d_(inner) {}
    DriverStatus listSerialNumbers(std::span<std::string> s, std::int32_t& n) override
    {
        return d_.listSerialNumbers(s, n);
    }
    DriverStatus open(const std::string& serial, DriverHandle& h) override { return d_.open(serial, h); }
    DriverStatus reset(DriverHandle h) override { return d_.reset(h); }
    DriverStatus setLatencyTimer(DriverHandle h, int ms) override { return d_.setLatencyTimer(h, ms); }
    DriverStatus setTimeouts(DriverHandle h, int r, int w) override { return d_.setTimeouts(h, r, w); }
    DriverStatus purge(DriverHandle h, unsigned flags) override { return d_.purge(h, flags); }
    DriverStatus write(DriverHandle h, std::span<const std::uint8_t> b, std::size_t& n) override
    {
        return d_.write(h, b, n);
    }
    DriverStatus queueStatus(DriverHandle h, std::size_t& n) override { return d_.queueStatus(h, n); }
    DriverStatus read(DriverHandle h, std::span<std::uint8_t> b, std::size_t& n) override { return d_.read(h, b, n); }

  private:
    UsbSerialDriver& d_;
};

} // namespace detkit::test
