// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Button7 "SetUp" on the "VIRE Mode" page: runs the scan set-up dialog and
// sends what the operator confirmed to the analyser.

#include "device/link_executor.h"

namespace detkit {

struct SharedState;
struct Form;

// A scan bank holds at most 2048 channels: a larger ChannelCount is cut to
// 2048 before the dialog opens, even if it is then cancelled. On OK: the
// pass preset ("$P" n ";", shown in Edit1), the memory size (ChannelCount
// follows only if the analyser takes it), Timer1's interval, a redraw.
void Button7Click(SharedState& s, Form& f);
// Button7 in two steps, so that the dialog holds up nothing on the link: the
// cut and the dialog (true on OK), then what it confirmed as a request.
bool AskScanSetUp(SharedState& s);
LinkRequest ScanSetUpRequest(SharedState& s, Form& f);

} // namespace detkit
