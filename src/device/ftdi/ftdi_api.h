// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few libftdi1 calls FtdiDriver makes, behind an interface: the real
// library in the program, a model of the FT232R chip in the simulator and in
// tests, so that the driver's read, purge and reset paths run without hardware.
// Results follow libftdi: 0 or a byte count on success, negative on failure.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace detkit {

// One opened chip: a libftdi context with its USB device claimed.
class FtdiPort {
  public:
    virtual ~FtdiPort() = default;
    virtual int usbReset() = 0;                        // ftdi_usb_reset
    virtual int setLatencyTimer(unsigned char ms) = 0; // ftdi_set_latency_timer
    virtual void setTimeouts(int readMs, int writeMs) = 0;
    virtual int purgeReceive() = 0;                                 // ftdi_tciflush
    virtual int purgeTransmit() = 0;                                // ftdi_tcoflush
    virtual int writeData(std::span<const std::uint8_t> bytes) = 0; // ftdi_write_data
    // ftdi_read_data for `wanted` bytes (it returns once they are in or a USB
    // transfer brings none), then whatever libftdi already holds beyond them,
    // which needs no further transfer. Appends to `into`; returns the count.
    virtual int readData(std::vector<std::uint8_t>& into, int wanted) = 0;
    // ftdi_poll_modem_status: one control transfer, to see the chip still answers.
    virtual int pollModemStatus() = 0;
    virtual std::string errorString() const = 0;
};

// What libftdi said about a failed call: its result, its text, and the
// system error libusb left behind, which tells a device node the user may not
// open (EACCES) from an interface another program holds (EBUSY).
struct FtdiError {
    int code = 0;
    int sysErrno = 0;
    std::string text;
};

class FtdiApi {
  public:
    virtual ~FtdiApi() = default;
    // Appends the serial numbers of the attached chips with this vendor and
    // product id until `serials` holds `room`; returns how many are attached, or < 0.
    // A chip whose serial number cannot be read (it cannot be opened) is
    // listed with an empty one, and `error` says why.
    virtual int findAll(int vendor, int product, std::vector<std::string>& serials, std::size_t room,
                        FtdiError& error) = 0;
    // ftdi_usb_open_desc by serial number; -3 when no such device has this product id.
    virtual int openDesc(int vendor, int product, const std::string& serial, std::unique_ptr<FtdiPort>& port,
                         FtdiError& error) = 0;
    // True for a model of the chip in front of the simulated analyser.
    virtual bool simulated() const { return false; }
};

// libftdi1 itself.
std::unique_ptr<FtdiApi> makeLibFtdi();

} // namespace detkit
