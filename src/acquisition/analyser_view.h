// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "MCA" view switch and its one exchange: the analyser's spectrum and the
// view it holds, read when the operator goes back to the analyser's spectrum.

#include <functional>

#include "device/link_executor.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// Reads the analyser's spectrum into LiveSpectrum (a failed read is ignored:
// the counts on display stay), then its status. Only when the status arrives:
// window, cursor and full-scale step as the poll loop takes them, realTime :=
// elapsed / 10 (0.1 s), liveTime := realTime - totalCounts x deadTimePerEvent
// x 0.00001, and realTime held at the preset once it has reached it. The rate
// shown is left alone. Returns 1 when the status was read, 0 otherwise.
int ReadAnalyserView(SharedState& s, Form& f);
// The same as a request for the link; `then` runs after it is taken, with its result.
LinkRequest ReadAnalyserViewRequest(SharedState& s, Form& f, std::function<void(int)> then = {});

// The "MCA" radio button: McaHeader on display under the name "MCA", with its
// channel count and preset time, no live or real time, ROI limits 0 and the
// calibration in force kept. With an analyser open, its spectrum, window,
// cursor, scale and times are read back (ReadAnalyserView); without one the
// counts on display stay. The plot is redrawn.
void McaMemClick(SharedState& s, Form& f);
LinkRequest McaMemRequest(SharedState& s, Form& f);

} // namespace detkit
