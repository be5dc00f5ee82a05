// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Start", "Stop" and "Clear" buttons of the MCA page, and the tick of
// Timer1 that polls the analyser while an acquisition runs.

#include "device/link.h"
#include "device/link_executor.h"
#include "device/link_status.h"
#include "device/poll_read.h"
#include "device/protocol.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// The sample ID of a spectrum counted by the built-in simulator when the
// operator typed none, so that it cannot pass for a measurement.
inline constexpr const char* kSimulatedSampleId = "SIM";

// Stamps the header with the date and time of the press and starts the
// analyser ("$G;"), opening it first if none was found yet.
void McaStartClick(SharedState& s, Form& f);
// Sends "$S;" whatever the state, and ends the host's polling whatever the
// analyser answers; Edit1 says when it did not acknowledge.
void McaStopClick(SharedState& s, Form& f);
// Sends "$C;"; the acquisition goes on.
void McaClearClick(SharedState& s, Form& f);

// The same commands as requests for the link (LinkQueue): prepared when their
// turn comes, the exchange where the link runs, the rest back on the UI
// thread. The Click and Timer functions above run them inline.
LinkRequest McaStartRequest(SharedState& s, Form& f);
// What a Stop press does at once, before its "$S;" can go out: the host's
// polling ends (Timer1 off), so no tick is asked for after it. Acquiring goes
// to 0 when the Stop's turn comes, whatever the analyser answers.
void McaStopPress(Form& f);
LinkRequest McaStopRequest(SharedState& s, Form& f);
LinkRequest McaClearRequest(SharedState& s, Form& f);
// An MCA tick: Timer1 stays off while its read is out; when the read comes
// back the rest of the tick runs. The scan branch runs whole here.
LinkRequest Timer1Request(SharedState& s, Form& f);

// One tick of the poll loop: the MCA branch (ReadMcaPoll, then the rest) or
// the scan branch (passes and the profile plot), chosen by AcquisitionMode.
void Timer1Timer(SharedState& s, Form& f);

// Window, cursor (when `takeCursor`) and full-scale step from StatusBlock, with
// Label1..Label3; a step outside the ladder is held at its ends.
void mirrorAnalyserView(SharedState& s, Form& f, bool takeCursor);

} // namespace detkit
