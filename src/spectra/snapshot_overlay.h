// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "SnapShot" button: a frozen picture of the trace on display, one per
// view, that every later redraw draws over the live trace in the view's colour.

#include <cstdint>

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// The row an MCA overlay keeps of a trace row: the whole plot squeezed into
// its top third, H - (4H div 6 + (H - row) div 3) capped to H - 1, divisions
// truncating toward zero. For H = 312 the bottom row 311 goes to 104, row 0 stays 0.
std::int32_t mcaOverlayRow(std::int32_t row, int height);

// Copies TraceTop and TraceBottom of the last redraw into `o` for the 512 plot
// columns (the overlay's further entries stay), through mcaOverlayRow for the MCA view.
void freezeOverlay(SnapshotOverlay& o, const PlotSurfaces& surfaces, bool mcaView);

// Drops the selected view's overlay if it is shown (its rows stay), otherwise
// freezes it with the display window it was drawn in and shows it; a memory view also puts its slot's name on
// display. The plot is redrawn.
void OverLapONClick(SharedState& s, Form& f);

} // namespace detkit
