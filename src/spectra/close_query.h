// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the main window may close: a measurement running or on display and
// not yet saved is offered for saving first.

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// True while acquiring or while the display holds counts acquired since the
// last save or Clear.
bool HoldsUnsavedMeasurement(const SharedState& s);

// Asks "Save the spectrum before closing?" when needed. Save runs the normal
// save and allows the close only when the file was written; Discard allows
// it; Cancel keeps the window. True when the window may close.
bool FormCloseQuery(SharedState& s, Form& f);

} // namespace detkit
