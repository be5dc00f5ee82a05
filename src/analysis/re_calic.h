// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Re Calic": the three analysis windows summed again, with the linear
// baseline taken off when the caesium window's last drawn areas call for it,
// which also switches the activities to the second set of coefficients.

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// CoefficientSet := 1 when baselineCalledFor(gross, net) of RoiTable entry 1
// (the areas of the last redraw), else 0; the ROI limits and colours go into
// WorkingHeader; windows 1, 2 and 0 are summed over memory 1 (gross) and the
// spectrum on display (net, less its trapezoid baseline with set 1) between
// the limits RoiTable holds now; then a repaint. ResultsShown is not changed.
void ExpertModeClick(SharedState& s, Form& f);

} // namespace detkit
