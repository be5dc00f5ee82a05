#include "device/link.h"

#include <array>
#include <string>

#include "device/device_log.h"
#include "device/exchange.h"
#include "device/usb_serial_driver.h"

namespace detkit {

namespace {

bool ok(const UsbSerialDriver& driver, DriverStatus status, const char* what)
{
    if (status == DriverStatus::ok)
        return true;
    qCDebug(lcDevice) << what << "failed, status" << static_cast<int>(status) << driver.lastError().c_str();
    return false;
}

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
int openFailed(const std::string& detail, const char* reason, std::string* why)
{
    qCWarning(lcDevice) << "no analyser opened:" << reason << "-" << detail.c_str();
    if (why != nullptr)
        *why = reason;
    return 0;
}

} // namespace

int OpenDevice(SharedState& s, int n, std::string* why)
{
    UsbSerialDriver* driver = s.io.driver;
    if (driver == nullptr || n < 0 || n >= static_cast<int>(s.DeviceTable.size())) {
        if (why != nullptr)
            *why = kNoAnalyserOnUsb;
        return 0;
    }

    // Room for five serial numbers; the driver fills no more than that.
    std::array<std::string, kMaxListedDevices> serials;
    std::int32_t attached = 0;
    if (const DriverStatus st = driver->listSerialNumbers(serials, attached); !ok(*driver, st, "listing"))
        return openFailed(driver->lastError(), reasonOf(st), why);
    s.DeviceCount = attached;
    if (n >= attached || n >= kMaxListedDevices)
        return openFailed("the listing found " + std::to_string(attached) + " device(s)", kNoAnalyserOnUsb, why);

    // Open into a local handle first, so a failed second open cannot disturb
    // the handle the link already works with.
    DriverHandle handle = kNoHandle;
    if (const DriverStatus st = driver->open(serials[static_cast<std::size_t>(n)], handle); !ok(*driver, st, "open"))
        return openFailed(driver->lastError(), reasonOf(st), why);
    s.DeviceTable[static_cast<std::size_t>(n)] = handle;

    if (const DriverStatus st = driver->reset(handle); !ok(*driver, st, "reset"))
        return openFailed(driver->lastError(), reasonOf(st), why);
    if (const DriverStatus st = driver->setLatencyTimer(handle, kLatencyTimerMs); !ok(*driver, st, "latency timer"))
        return openFailed(driver->lastError(), reasonOf(st), why);
    ok(*driver, driver->setTimeouts(handle, kReplyTimeoutMs, kReplyTimeoutMs), "time-outs"); // not fatal
    ok(*driver, driver->purge(handle, purgeReceive | purgeTransmit), "purge");               // not fatal
    s.DeviceOpen = 1;
    qCDebug(lcDevice) << "opened analyser" << serials[static_cast<std::size_t>(n)].c_str() << "of" << attached;
    return 1;
}

bool SimulatedAnalyserOpen(const SharedState& s)
{
    return s.DeviceOpen == 1 && s.io.driver != nullptr && s.io.driver->simulated();
}

void McaOpenClick(SharedState& s, Form& f)
{
    // Every open that works enables the buttons, not only a first one: an
    // analyser attached after a failed open, or re-plugged, must be usable.
    std::string why;
    if (OpenDevice(s, 0, &why) == 1) {
        f.Edit2.text = std::to_string(s.DeviceCount);
        for (Control* button : {&f.McaStart, &f.McaStop, &f.McaClear, &f.VireStart, &f.VireStop, &f.VireClear})
            button->enabled = true;
        s.DeviceOpen = 1;
    } else {
        f.Edit2.text = "Error";
        f.Edit1.text = why;
    }
}

} // namespace detkit
