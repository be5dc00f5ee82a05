// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/exchange.h"

#include <algorithm>
#include <array>

#include "device/device_log.h"
#include "device/usb_serial_driver.h"
#include "platform/clock.h"

#include <QByteArray>

namespace detkit {

namespace {

bool failed(const UsbSerialDriver& driver, DriverStatus status, const char* what)
{
    if (status == DriverStatus::ok)
        return false;
    qCDebug(lcDevice) << what << "failed, status" << static_cast<int>(status) << driver.lastError().c_str();
    return true;
}

QByteArray text(std::string_view command)
{
    return QByteArray(command.data(), static_cast<qsizetype>(command.size()));
}

// After a failure, a time-out or a stray byte: empty both directions, then
// read and drop whatever still comes until the line has been quiet for
// kQuietLineMs (at most one time-out long, should the line babble).
bool resynchronise(const LinkPort& port)
{
    UsbSerialDriver& driver = *port.driver;
    Clock& clock = *port.clock;
    if (failed(driver, driver.purge(port.handle, purgeReceive | purgeTransmit), "purge"))
        return false;
    std::array<std::uint8_t, 512> scratch{};
    const std::int64_t start = clock.monotonicMs();
    std::int64_t lastByte = start;
    std::size_t dropped = 0;
    for (;;) {
        std::size_t got = 0;
        if (failed(driver, driver.read(port.handle, scratch, got), "read (drain)"))
            return false;
        const std::int64_t now = clock.monotonicMs();
        if (got > 0) {
            dropped += got;
            lastByte = now;
        } else if (now - lastByte >= kQuietLineMs || now - start >= kReplyTimeoutMs) {
            break;
        } else {
            clock.sleepMs(1);
        }
    }
    if (dropped > 0)
        qCDebug(lcDevice) << "dropped" << dropped << "bytes that belonged to no reply";
    return true;
}

TransferResult fail(const LinkPort& port, TransferResult result)
{
    resynchronise(port);
    return result;
}

} // namespace

LinkPort PortOf(const SharedState& s)
{
    return {s.io.driver, s.io.clock, s.DeviceTable[0]};
}

TransferResult Transact(SharedState& s, std::string_view command, std::size_t needed, std::span<std::uint8_t> reply,
                        std::size_t& stored)
{
    return Transact(PortOf(s), command, needed, reply, stored);
}

TransferResult Transact(const LinkPort& port, std::string_view command, std::size_t needed,
                        std::span<std::uint8_t> reply, std::size_t& stored)
{
    stored = 0;
    UsbSerialDriver* driver = port.driver;
    Clock* clock = port.clock;
    if (driver == nullptr || clock == nullptr)
        return TransferResult::driverFailure;
    const DriverHandle handle = port.handle;
    needed = std::min(needed, reply.size());

    // Bytes waiting before the command is sent answer nothing of ours (a reply
    // that came after its time-out): drop them instead of taking them for ours.
    std::size_t waiting = 0;
    if (failed(*driver, driver->queueStatus(handle, waiting), "queue status"))
        return fail(port, TransferResult::driverFailure);
    if (waiting > 0) {
        qCDebug(lcDevice) << waiting << "stray bytes before" << text(command);
        if (!resynchronise(port))
            return TransferResult::driverFailure;
    }

    std::size_t written = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(command.data());
    if (failed(*driver, driver->write(handle, std::span(bytes, command.size()), written), "write"))
        return fail(port, TransferResult::driverFailure);

    // Ask the driver for exactly what the reply still lacks: it returns as soon
    // as that is in, so no wait outlasts the reply. Sleep between empty reads.
    const std::int64_t start = clock->monotonicMs();
    while (stored < needed) {
        std::size_t got = 0;
        if (failed(*driver, driver->read(handle, reply.subspan(stored, needed - stored), got), "read"))
            return fail(port, TransferResult::driverFailure);
        stored += std::min(got, needed - stored);
        if (stored >= needed)
            break;
        if (clock->monotonicMs() - start >= kReplyTimeoutMs) {
            qCDebug(lcDevice) << "no reply to" << text(command) << "within" << kReplyTimeoutMs << "ms; got" << stored
                              << "of" << needed << "bytes";
            return fail(port, TransferResult::timedOut);
        }
        if (got == 0)
            clock->sleepMs(1);
    }

    // One reply and nothing more: anything beyond it means the replies no
    // longer line up with the commands.
    if (failed(*driver, driver->queueStatus(handle, waiting), "queue status"))
        return fail(port, TransferResult::driverFailure);
    if (waiting > 0) {
        qCDebug(lcDevice) << waiting << "bytes beyond the reply to" << text(command);
        return fail(port, TransferResult::outOfSync);
    }
    return TransferResult::ok;
}

} // namespace detkit
