// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Start", "Abort" and "Clear" buttons of the "VIRE Mode" page. While a
// scan runs, the poll loop's scan branch (Timer1Timer) counts the passes into
// Edit4 and draws the profile.

#include "device/link_executor.h"

namespace detkit {

struct SharedState;
struct Form;

// Starts scan passes of scanPreset ("$P" n ";" then "$X;"), opening the
// analyser first if none was found yet, and switches the plot to the
// logarithmic scale. Unlike the MCA start
// it leaves the header stamp, the spectrum's name and the results alone.
void VireStartClick(SharedState& s, Form& f);
// Sends "$S;" only while an acquisition runs.
void VireStopClick(SharedState& s, Form& f);
// Sends "$CX;"; Edit4 shows 0 passes whether or not the analyser took it.
void VireClearClick(SharedState& s, Form& f);

// The same as requests for the link.
LinkRequest VireStartRequest(SharedState& s, Form& f);
LinkRequest VireStopRequest(SharedState& s, Form& f);
LinkRequest VireClearRequest(SharedState& s, Form& f);

} // namespace detkit
