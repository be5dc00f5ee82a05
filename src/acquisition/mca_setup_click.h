// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Button10 "SetUp" on the MCA page: runs the set-up dialog and applies what
// the operator confirmed to the host's state and the headers.

#include "device/link_executor.h"

namespace detkit {

struct SharedState;
struct Form;

void Button10Click(SharedState& s, Form& form);
// Button10 in two steps, so that the dialog holds up nothing on the link:
// the dialog (true on OK), then what it confirmed as a request for the link.
bool AskMcaSetUp(SharedState& s);
LinkRequest McaSetUpRequest(SharedState& s, Form& form);

} // namespace detkit
