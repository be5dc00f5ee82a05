#pragma once
// Opening the analyser: list the attached analysers by serial number, open
// one, and configure the link (reset, 6 ms latency, 3000 ms time-outs, purge).

#include <string>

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

// True while the open analyser is the built-in simulator.
bool SimulatedAnalyserOpen(const SharedState& s);

// The "OpenMCA" button: an open that works shows the count in Edit2 and
// enables the six acquisition buttons; one that fails shows "Error", and in
// Edit1 why. A re-plugged analyser gets a new handle here.
void McaOpenClick(SharedState& s, Form& f);

} // namespace detkit
