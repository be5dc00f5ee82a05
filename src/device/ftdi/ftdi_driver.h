// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UsbSerialDriver on libftdi1 (through FtdiApi): FTDI chips (vendor 0x0403)
// found and opened by serial number. A read asks libftdi for just the bytes
// it lacks, into a host-side buffer that also keeps what a USB transfer
// brought beyond them; the queue status is that buffer and never touches USB.
// Any failed transfer marks the handle broken, and the next open replaces it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/ftdi/ftdi_api.h"
#include "device/usb_serial_driver.h"

namespace detkit {

class FtdiDriver final : public UsbSerialDriver {
  public:
    FtdiDriver(); // on libftdi1
    explicit FtdiDriver(std::unique_ptr<FtdiApi> api);
    ~FtdiDriver() override;
    FtdiDriver(const FtdiDriver&) = delete;
    FtdiDriver& operator=(const FtdiDriver&) = delete;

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
    bool simulated() const override { return api_->simulated(); }
    FtdiApi& api() { return *api_; }

  private:
    struct Device {
        std::unique_ptr<FtdiPort> port;
        std::string serial;
        std::vector<std::uint8_t> received; // host-side receive buffer
        bool broken = false;                // a transfer failed: unplugged or gone
    };

    Device* find(DriverHandle handle);
    DriverStatus fail(DriverStatus status, const FtdiPort* port, int code, const char* what);
    // Reads up to `wanted` bytes from the chip into the host buffer.
    DriverStatus pull(Device& device, std::size_t wanted);
    // ok for a libftdi result >= 0; otherwise marks the handle broken.
    DriverStatus transferFailed(Device& device, int result, const char* what);

    std::unique_ptr<FtdiApi> api_;
    std::map<DriverHandle, Device> devices_;
    DriverHandle nextHandle_ = 1;
    std::string lastError_;
    FtdiError listingError_; // why the last listing could not read a serial number
};

// What a failed libftdi call means to the operator: no permission, a busy
// device, no device, or another USB error. The errno libusb left decides
// first; for the calls that open the device (`opening`) libftdi's own code
// then does: -4 (libusb_open failed) is a device node the user may not open,
// -5 an interface that cannot be claimed, -8 a kernel driver not detached
// for want of permission.
DriverStatus ftdiFailureStatus(const FtdiError& error, bool opening);

// The driver the program uses when it is not simulating.
std::unique_ptr<UsbSerialDriver> makeFtdiDriver();

} // namespace detkit
