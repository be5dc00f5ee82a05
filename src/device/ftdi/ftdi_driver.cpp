// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/ftdi/ftdi_driver.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "device/device_log.h"

namespace detkit {

namespace {

constexpr int kFtdiVendor = 0x0403;
// FT232R/FT245R, FT2232, FT4232, FT232H, FT-X: the chips USB analysers are built on.
constexpr std::array<int, 5> kFtdiProducts = {0x6001, 0x6010, 0x6011, 0x6014, 0x6015};
// One pull asks libftdi for at most this many bytes; a longer read gets fewer and must read again.
constexpr int kReadChunk = 4096;

} // namespace

FtdiDriver::FtdiDriver() : FtdiDriver(makeLibFtdi())
{
}
FtdiDriver::FtdiDriver(std::unique_ptr<FtdiApi> api) : api_(std::move(api))
{
}
FtdiDriver::~FtdiDriver() = default;

// Null for a handle never issued or already erased; the pointer stays valid until that map entry
// is erased.
FtdiDriver::Device* FtdiDriver::find(DriverHandle handle)
{
    const auto it = devices_.find(handle);
    return it == devices_.end() ? nullptr : &it->second;
}

// Builds lastError_ as what and the code, such as "ftdi_usb_open_desc (-3)", plus the port's
// libftdi text when there is any, and hands back `status` unchanged so that callers can return it
// directly.
DriverStatus FtdiDriver::fail(DriverStatus status, const FtdiPort* port, int code, const char* what)
{
    lastError_ = std::string(what) + " (" + std::to_string(code) + ")";
    if (port != nullptr) {
        if (const std::string text = port->errorString(); !text.empty())
            lastError_ += ": " + text;
    }
    qCDebug(lcDevice) << "libftdi:" << lastError_.c_str();
    return status;
}

// Every product id appends to the one vector `found`, whose limit is the caller's room, so with
// room 5 and seven chips attached, `attached` is 7 but only five serial numbers are listed. A
// negative result from any product id ends the listing with that failure. When several product ids
// report an error, listingError_ keeps the last one.
DriverStatus FtdiDriver::listSerialNumbers(std::span<std::string> serials, std::int32_t& attached)
{
    attached = 0;
    listingError_ = {};
    std::vector<std::string> found;
    for (const int product : kFtdiProducts) {
        FtdiError error;
        // Only as many serial numbers as the caller has room for.
        const int n = api_->findAll(kFtdiVendor, product, found, serials.size(), error);
        if (n < 0) {
            const DriverStatus status = fail(ftdiFailureStatus(error, false), nullptr, n, "ftdi_usb_find_all");
            if (!error.text.empty())
                lastError_ += ": " + error.text;
            return status;
        }
        if (error.code != 0)
            listingError_ = error;
        attached += n;
    }
    // Copies into the caller's span as many as fit, in the order the product ids were searched.
    std::copy_n(found.begin(), std::min(found.size(), serials.size()), serials.begin());
    return DriverStatus::ok;
}

DriverStatus FtdiDriver::open(const std::string& serial, DriverHandle& handle)
{
    if (serial.empty()) {
        // The listing found a chip it could not open to read its serial number.
        if (listingError_.code != 0) {
            // fail's return value is dropped because the listing's text must still be appended to
            // lastError_. The status is worked out again for the return.
            fail(ftdiFailureStatus(listingError_, true), nullptr, listingError_.code, "ftdi_usb_get_strings");
            lastError_ += ": " + listingError_.text;
            return ftdiFailureStatus(listingError_, true);
        }
        return fail(DriverStatus::deviceNotFound, nullptr, 0, "open: no serial number");
    }
    // Opening again what is open would fail to claim the interface; hand back
    // the working handle. One whose transfers failed, or that no longer answers
    // a control request (unplugged and attached again), is replaced.
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (it->second.serial != serial)
            continue;
        // A control transfer to a handle still thought healthy: if it fails, transferFailed marks
        // the device broken, and the next test replaces it.
        if (!it->second.broken)
            transferFailed(it->second, it->second.port->pollModemStatus(), "ftdi_poll_modem_status");
        if (!it->second.broken) {
            handle = it->first;
            return DriverStatus::ok;
        }
        // Erasing releases the old port before the chip is opened again; it also invalidates `it`,
        // so the loop must stop here.
        devices_.erase(it);
        break;
    }
    std::unique_ptr<FtdiPort> port;
    FtdiError error;
    // Stays -3 (device not found) if every product id answers -3.
    int r = -3;
    // Product ids are tried in list order: -3 moves on to the next, while success or any other
    // failure stops the search.
    for (const int product : kFtdiProducts) {
        r = api_->openDesc(kFtdiVendor, product, serial, port, error);
        if (r == 0)
            break;
        if (r != -3) // -3: not this product id; anything else is a real failure
            break;
    }
    if (r != 0 || !port) {
        const DriverStatus status = r == -3 ? DriverStatus::deviceNotFound : ftdiFailureStatus(error, true);
        fail(status, nullptr, r, "ftdi_usb_open_desc");
        if (!error.text.empty())
            lastError_ += ": " + error.text;
        return status;
    }
    // Handles start at 1 and only grow, so a handle whose device was erased finds nothing and gets
    // invalidHandle.
    handle = nextHandle_++;
    devices_.emplace(handle, Device{std::move(port), serial, {}});
    return DriverStatus::ok;
}

DriverStatus FtdiDriver::reset(DriverHandle handle)
{
    Device* d = find(handle);
    if (d == nullptr)
        return fail(DriverStatus::invalidHandle, nullptr, handle, "reset: unknown handle");
    // Bytes buffered before the reset are dropped, even if the reset itself then fails.
    d->received.clear();
    return transferFailed(*d, d->port->usbReset(), "ftdi_usb_reset");
}

DriverStatus FtdiDriver::setLatencyTimer(DriverHandle handle, int ms)
{
    Device* d = find(handle);
    if (d == nullptr)
        return fail(DriverStatus::invalidHandle, nullptr, handle, "latency: unknown handle");
    // The chip's latency timer is one byte; 0 or 256 is refused before any transfer and does not
    // mark the handle broken.
    if (ms < 1 || ms > 255)
        return fail(DriverStatus::invalidArgument, nullptr, ms, "latency out of range");
    return transferFailed(*d, d->port->setLatencyTimer(static_cast<unsigned char>(ms)), "ftdi_set_latency_timer");
}

DriverStatus FtdiDriver::setTimeouts(DriverHandle handle, int readMs, int writeMs)
{
    Device* d = find(handle);
    if (d == nullptr)
        return fail(DriverStatus::invalidHandle, nullptr, handle, "time-outs: unknown handle");
    // Only stored for later transfers, with no USB traffic, so a known handle always gets ok.
    d->port->setTimeouts(readMs, writeMs);
    return DriverStatus::ok;
}

DriverStatus FtdiDriver::purge(DriverHandle handle, unsigned flags)
{
    Device* d = find(handle);
    if (d == nullptr)
        return fail(DriverStatus::invalidHandle, nullptr, handle, "purge: unknown handle");
    if ((flags & purgeReceive) != 0) {
        // The host buffer is cleared first, as its bytes count as received too. If the receive
        // purge fails, the transmit purge is not tried.
        d->received.clear();
        if (const DriverStatus st = transferFailed(*d, d->port->purgeReceive(), "ftdi_tciflush");
            st != DriverStatus::ok)
            return st;
    }
    if ((flags & purgeTransmit) != 0)
        return transferFailed(*d, d->port->purgeTransmit(), "ftdi_tcoflush");
    return DriverStatus::ok;
}

DriverStatus FtdiDriver::write(DriverHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written)
{
    written = 0;
    Device* d = find(handle);
    if (d == nullptr)
        return fail(DriverStatus::invalidHandle, nullptr, handle, "write: unknown handle");
    const int r = d->port->writeData(bytes);
    // A failed write reports 0 bytes written.
    written = static_cast<std::size_t>(std::max(r, 0));
    return transferFailed(*d, r, "ftdi_write_data");
}

DriverStatus FtdiDriver::transferFailed(Device& device, int result, const char* what)
{
    // libftdi convention: a negative result is failure, zero or a count is success.
    if (result >= 0)
        return DriverStatus::ok;
    // Whatever failed, the handle is suspect: the next open replaces it.
    device.broken = true;
    return fail(DriverStatus::ioError, device.port.get(), result, what);
}

DriverStatus FtdiDriver::pull(Device& device, std::size_t wanted)
{
    // Only what the caller still lacks: ftdi_read_data returns as soon as that
    // is in, or after one latency period that brings nothing. Asking for more
    // would always wait out one more latency period.
    const int ask = static_cast<int>(std::min<std::size_t>(wanted, kReadChunk));
    return transferFailed(device, device.port->readData(device.received, ask), "ftdi_read_data");
}

DriverStatus FtdiDriver::queueStatus(DriverHandle handle, std::size_t& waiting)
{
    waiting = 0;
    Device* d = find(handle);
    if (d == nullptr)
        return fail(DriverStatus::invalidHandle, nullptr, handle, "queue status: unknown handle");
    // What is in hand; asking the chip would block up to a latency period.
    waiting = d->received.size();
    return DriverStatus::ok;
}

DriverStatus FtdiDriver::read(DriverHandle handle, std::span<std::uint8_t> dest, std::size_t& got)
{
    got = 0;
    Device* d = find(handle);
    if (d == nullptr)
        return fail(DriverStatus::invalidHandle, nullptr, handle, "read: unknown handle");
    // A buffer that already holds enough is served without any USB transfer.
    if (d->received.size() < dest.size()) {
        if (const DriverStatus st = pull(*d, dest.size() - d->received.size()); st != DriverStatus::ok)
            return st;
    }
    const std::size_t n = std::min(dest.size(), d->received.size());
    std::copy_n(d->received.begin(), n, dest.begin());
    // Only the bytes copied out are removed: with dest 4 and 10 buffered, 6 stay for the next read
    // and for queueStatus.
    d->received.erase(d->received.begin(), d->received.begin() + static_cast<std::ptrdiff_t>(n));
    got = n;
    return DriverStatus::ok;
}

DriverStatus ftdiFailureStatus(const FtdiError& error, bool opening)
{
    // errno decides first: EBUSY gives deviceBusy whatever libftdi's code says.
    switch (error.sysErrno) {
    case EACCES:
    case EPERM:
        return DriverStatus::noPermission;
    case EBUSY:
        return DriverStatus::deviceBusy;
    case ENODEV:
    case ENOENT:
        return DriverStatus::deviceNotFound;
    default:
        break;
    }
    // Outside opening, an errno not listed above always gives ioError, whatever the code.
    if (!opening)
        return DriverStatus::ioError;
    switch (error.code) {
    case -3:
        return DriverStatus::deviceNotFound;
    case -4: // on Linux nearly always the device node's permission
    case -8:
        return DriverStatus::noPermission;
    case -5:
        return DriverStatus::deviceBusy;
    default:
        return DriverStatus::ioError;
    }
}

std::unique_ptr<UsbSerialDriver> makeFtdiDriver()
{
    return std::make_unique<FtdiDriver>();
}

} // namespace detkit
