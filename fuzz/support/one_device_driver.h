// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part of a harness's driver that is always the same: one device, which
// opens, resets and takes any latency and time-outs. Each harness adds its
// own purge, write, queue status and read.

#include <string>

#include "device/usb_serial_driver.h"

namespace detkit::fuzz {

class OneDeviceDriver : public UsbSerialDriver {
  public:
    DriverStatus listSerialNumbers(std::span<std::string> serials, std::int32_t& attached) override
    {
        attached = 1;
        if (!serials.empty())
            serials[0] = "FUZZ0001";
        return DriverStatus::ok;
    }
    DriverStatus open(const std::string&, DriverHandle& handle) override
    {
        handle = 1;
        return DriverStatus::ok;
    }
    DriverStatus reset(DriverHandle) override { return DriverStatus::ok; }
    DriverStatus setLatencyTimer(DriverHandle, int) override { return DriverStatus::ok; }
    DriverStatus setTimeouts(DriverHandle, int, int) override { return DriverStatus::ok; }
};

} // namespace detkit::fuzz
