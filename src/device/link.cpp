// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link.h"

#include <array>
#include <string>

#include "device/device_log.h"
#include "device/exchange.h"
#include "device/protocol.h"
#include "device/usb_serial_driver.h"

namespace detkit {

namespace {

// Only DriverStatus::ok passes. Any other status is logged with the step name, its number and the
// driver's lastError, and the caller decides whether that step is fatal.
bool ok(const UsbSerialDriver& driver, DriverStatus status, const char* what)
{
    if (status == DriverStatus::ok)
        return true;
    qCDebug(lcDevice) << what << "failed, status" << static_cast<int>(status) << driver.lastError().c_str();
    return false;
}

// Maps a failed status to the short reason shown in Edit1. Every status not named here, an I/O
// error for one, gets the generic USB reason.
const char* reasonOf(DriverStatus status)
{
    switch (status) {
    case DriverStatus::deviceNotFound:
        return kNoAnalyserOnUsb;
    case DriverStatus::noPermission:
        return kNoPermission;
    case DriverStatus::deviceBusy:
        return kDeviceBusy;
    default:
        return kUsbError;
    }
}

// A failed open: the operator gets the reason, the log the driver's own words.
OpenOutcome openFailed(OpenOutcome o, const std::string& detail, const char* reason)
{
    qCWarning(lcDevice) << "no analyser opened:" << reason << "-" << detail.c_str();
    o.why = reason;
    return o;
}

// n must be non-negative and below DeviceTable's size, so with 4 entries only 0 to 3 pass.
bool inTable(const SharedState& s, int n)
{
    return n >= 0 && n < static_cast<int>(s.DeviceTable.size());
}

} // namespace

// Touches no SharedState, so it can run on the link. Each failing step returns the outcome filled
// so far, so TakeOpen still records the count and any handle already opened.
OpenOutcome OpenAnalyser(UsbSerialDriver* driver, int n)
{
    OpenOutcome o;
    // Fails before the driver is touched. listed stays false, so TakeOpen leaves DeviceCount as it
    // was.
    if (driver == nullptr || n < 0) {
        o.why = kNoAnalyserOnUsb;
        return o;
    }

    // Room for five serial numbers; the driver fills no more than that.
    std::array<std::string, kMaxListedDevices> serials;
    std::int32_t attached = 0;
    if (const DriverStatus st = driver->listSerialNumbers(serials, attached); !ok(*driver, st, "listing"))
        return openFailed(o, driver->lastError(), reasonOf(st));
    o.listed = true;
    o.attached = attached;
    // With 2 analysers attached, n = 2 fails here. n is also held below the array's size whatever
    // count the driver reports.
    if (n >= attached || n >= kMaxListedDevices)
        return openFailed(o, "the listing found " + std::to_string(attached) + " device(s)", kNoAnalyserOnUsb);

    // Open into a local handle first, so a failed second open cannot disturb
    // the handle the link already works with.
    DriverHandle handle = kNoHandle;
    if (const DriverStatus st = driver->open(serials[static_cast<std::size_t>(n)], handle); !ok(*driver, st, "open"))
        return openFailed(o, driver->lastError(), reasonOf(st));
    // Set before configuration, so a failed reset or latency step still hands the opened handle to
    // TakeOpen.
    o.handle = handle;
    o.opened = true;
    o.serial = serials[static_cast<std::size_t>(n)];

    if (const DriverStatus st = driver->reset(handle); !ok(*driver, st, "reset"))
        return openFailed(o, driver->lastError(), reasonOf(st));
    if (const DriverStatus st = driver->setLatencyTimer(handle, kLatencyTimerMs); !ok(*driver, st, "latency timer"))
        return openFailed(o, driver->lastError(), reasonOf(st));
    ok(*driver, driver->setTimeouts(handle, kReplyTimeoutMs, kReplyTimeoutMs), "time-outs"); // not fatal
    ok(*driver, driver->purge(handle, purgeReceive | purgeTransmit), "purge");               // not fatal
    o.ok = true;
    qCDebug(lcDevice) << "opened analyser" << serials[static_cast<std::size_t>(n)].c_str() << "of" << attached;
    return o;
}

// Applies an outcome on the UI thread. The count comes from any listing that worked and the handle
// from any open that worked, even if configuring it failed. DeviceOpen and the serial are set only
// when every step succeeded and n is in the table.
int TakeOpen(SharedState& s, int n, const OpenOutcome& o, std::string* why)
{
    if (o.listed)
        s.DeviceCount = o.attached;
    if (o.opened && inTable(s, n))
        s.DeviceTable[static_cast<std::size_t>(n)] = o.handle;
    if (!o.ok || !inTable(s, n)) {
        if (why != nullptr)
            *why = o.why.empty() ? kNoAnalyserOnUsb : o.why;
        return 0;
    }
    s.DeviceOpen = 1;
    s.AnalyserSerial = o.serial;
    return 1;
}

int OpenDevice(SharedState& s, int n, std::string* why)
{
    if (!inTable(s, n)) {
        if (why != nullptr)
            *why = kNoAnalyserOnUsb;
        return 0;
    }
    return TakeOpen(s, n, OpenAnalyser(s.io.driver, n), why);
}

// Always opens analyser 0 when asked. The port is a copy, so a new handle serves only these
// exchanges, and the start is sent even when the open failed, on whatever handle the port held.
StartOutcome StartOnLink(UsbSerialDriver* driver, LinkPort port, bool open, std::string_view startCommand,
                         std::string_view before)
{
    StartOutcome o;
    if (open) {
        o.open = OpenAnalyser(driver, 0);
        if (o.open->opened)
            port.handle = o.open->handle;
    }
    if (!before.empty())
        CommandExchange(port, before);
    o.start = CommandExchange(port, startCommand);
    return o;
}

bool SimulatedAnalyserOpen(const SharedState& s)
{
    return s.DeviceOpen == 1 && s.io.driver != nullptr && s.io.driver->simulated();
}

std::string OpenAnalyserName(const SharedState& s)
{
    if (SimulatedAnalyserOpen(s))
        return "simulated";
    return s.DeviceOpen == 1 ? s.AnalyserSerial : std::string();
}

// The exchange captures only the driver pointer, so it may run on the link thread. The take
// captures s and f by reference, so both must outlive the request.
LinkRequest McaOpenRequest(SharedState& s, Form& f)
{
    return MakeLinkRequest<OpenOutcome>(
        [driver = s.io.driver] { return OpenAnalyser(driver, 0); },
        [&s, &f](const OpenOutcome& o) {
            // Every open that works enables the buttons, not only a first
            // one: an analyser attached after a failed open, or
            // re-plugged, must be usable.
            std::string why;
            if (TakeOpen(s, 0, o, &why) == 1) {
                f.Edit2.text = std::to_string(s.DeviceCount);
                for (Control* button : {&f.McaStart, &f.McaStop, &f.McaClear, &f.VireStart, &f.VireStop, &f.VireClear})
                    button->enabled = true;
                s.DeviceOpen = 1;
            } else {
                f.Edit2.text = "Error";
                f.Edit1.text = why;
            }
        });
}

// Runs both halves at once, so the caller waits for the whole USB open.
void McaOpenClick(SharedState& s, Form& f)
{
    RunInline(McaOpenRequest(s, f));
}

} // namespace detkit
