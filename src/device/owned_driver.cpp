// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/owned_driver.h"

#include "device/device_log.h"

namespace detkit {

// Cancellation is checked first, so calls after cancel are neither logged nor counted as refused.
// While no owner is set (the default thread id), every thread is admitted.
bool OwnedDriver::admitted(const char* what)
{
    if (cancelled_.load())
        return false;
    const std::thread::id owner = owner_.load();
    if (owner != std::thread::id{} && owner != std::this_thread::get_id()) {
        // Counted, so calls from the wrong thread show up in refusedCalls.
        refused_.fetch_add(1);
        qCWarning(lcDevice) << what << "refused: called outside the link thread";
        return false;
    }
    return true;
}

DriverStatus OwnedDriver::listSerialNumbers(std::span<std::string> serials, std::int32_t& attached)
{
    // Out-values are zeroed before the check, so a refused call leaves none stale.
    attached = 0;
    // A refused call reports ioError without reaching the inner driver, and reasonOf in link.cpp
    // turns that into the generic USB reason.
    return admitted("list") ? inner_.listSerialNumbers(serials, attached) : DriverStatus::ioError;
}

DriverStatus OwnedDriver::open(const std::string& serial, DriverHandle& handle)
{
    return admitted("open") ? inner_.open(serial, handle) : DriverStatus::ioError;
}

DriverStatus OwnedDriver::reset(DriverHandle handle)
{
    return admitted("reset") ? inner_.reset(handle) : DriverStatus::ioError;
}

DriverStatus OwnedDriver::setLatencyTimer(DriverHandle handle, int ms)
{
    return admitted("latency timer") ? inner_.setLatencyTimer(handle, ms) : DriverStatus::ioError;
}

DriverStatus OwnedDriver::setTimeouts(DriverHandle handle, int readMs, int writeMs)
{
    return admitted("time-outs") ? inner_.setTimeouts(handle, readMs, writeMs) : DriverStatus::ioError;
}

DriverStatus OwnedDriver::purge(DriverHandle handle, unsigned flags)
{
    return admitted("purge") ? inner_.purge(handle, flags) : DriverStatus::ioError;
}

DriverStatus OwnedDriver::write(DriverHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written)
{
    written = 0;
    return admitted("write") ? inner_.write(handle, bytes, written) : DriverStatus::ioError;
}

DriverStatus OwnedDriver::queueStatus(DriverHandle handle, std::size_t& waiting)
{
    waiting = 0;
    return admitted("queue status") ? inner_.queueStatus(handle, waiting) : DriverStatus::ioError;
}

DriverStatus OwnedDriver::read(DriverHandle handle, std::span<std::uint8_t> dest, std::size_t& got)
{
    got = 0;
    return admitted("read") ? inner_.read(handle, dest, got) : DriverStatus::ioError;
}

std::string OwnedDriver::lastError() const
{
    // While cancelled, the fixed text replaces the inner driver's message, so the log of a request
    // cut short shows why. A refusal for the wrong thread leaves lastError as the inner driver's.
    if (cancelled_.load())
        return "the link is closing";
    return inner_.lastError();
}

} // namespace detkit
