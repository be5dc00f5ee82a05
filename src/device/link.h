#pragma once
// Opening the analyser: list the attached analysers by serial number, open
// one, and configure the link (reset, 6 ms latency, 3000 ms time-outs, purge).

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// Opens analyser n (callers pass 0) into DeviceTable[n]. Returns 1 when it is
// open and configured. DeviceCount takes the count of every listing that
// succeeds. A failed open leaves a handle already in the table untouched.
int OpenDevice(SharedState& s, int n);

// The "OpenMCA" button: an open that works shows the count in Edit2 and
// enables the six acquisition buttons; one that fails shows "Error". A
// re-plugged analyser gets a new handle here.
void McaOpenClick(SharedState& s, Form& f);

} // namespace detkit
