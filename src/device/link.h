// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening the analyser: list the attached analysers by serial number, open
// one, and configure the link (reset, 6 ms latency, 3000 ms time-outs, purge).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/exchange.h"
#include "device/link_executor.h"
#include "device/protocol.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// Why no analyser could be opened, in a few words for Edit1.
inline constexpr const char* kNoAnalyserOnUsb = "no analyser on USB";
inline constexpr const char* kNoPermission = "no permission: see README";
inline constexpr const char* kDeviceBusy = "device busy";
inline constexpr const char* kUsbError = "USB error: see the log";

// Opens analyser n (callers pass 0) into DeviceTable[n]. Returns 1 when it is
// open and configured. DeviceCount takes the count of every listing that
// succeeds. A failed open leaves a handle already in the table untouched,
// logs the driver's own words and, given `why`, puts one of the reasons above there.
int OpenDevice(SharedState& s, int n, std::string* why = nullptr);

class UsbSerialDriver;

// What an open found, done where the link runs (OpenAnalyser) and taken into
// SharedState on the UI thread (TakeOpen); OpenDevice is both at once.
struct OpenOutcome {
    bool listed = false; // the listing worked: attached is the count
    std::int32_t attached = 0;
    DriverHandle handle = kNoHandle; // opened into this handle (it may still fail to configure)
    bool opened = false;
    bool ok = false;    // open and configured
    std::string serial; // of the analyser opened
    std::string why;    // one of the reasons above when not ok
};
OpenOutcome OpenAnalyser(UsbSerialDriver* driver, int n);
int TakeOpen(SharedState& s, int n, const OpenOutcome& o, std::string* why = nullptr);

// A start on the link: the open first when none was found yet (`open`), then
// `before` when given (its answer is not needed), then the start command.
struct StartOutcome {
    std::optional<OpenOutcome> open;
    ExchangeResult start = ExchangeResult::failed;
};
StartOutcome StartOnLink(UsbSerialDriver* driver, LinkPort port, bool open, std::string_view startCommand,
                         std::string_view before = {});

// True while the open analyser is the built-in simulator.
bool SimulatedAnalyserOpen(const SharedState& s);
// The detector a result measured now comes from: "simulated", the open
// analyser's serial number, or empty with no analyser open.
std::string OpenAnalyserName(const SharedState& s);

// The "OpenMCA" button: an open that works shows the count in Edit2 and
// enables the six acquisition buttons; one that fails shows "Error", and in
// Edit1 why. A re-plugged analyser gets a new handle here.
void McaOpenClick(SharedState& s, Form& f);
LinkRequest McaOpenRequest(SharedState& s, Form& f);

} // namespace detkit
