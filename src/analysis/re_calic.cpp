// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/re_calic.h"

#include "analysis/activity_evaluation.h"
#include "analysis/spectrum_arithmetic.h"
#include "display/plot.h"
#include "state/header_state.h"

namespace detkit {

void ExpertModeClick(SharedState& s, Form& f)
{
    s.CoefficientSet = baselineCalledFor(s.RoiTable[1].gross, s.RoiTable[1].net) ? 1 : 0;

    for (std::size_t k = 0; k < s.RoiTable.size(); ++k) {
        s.WorkingHeader.roiLow[k] = static_cast<std::int16_t>(s.RoiTable[k].lowCh);
        s.WorkingHeader.roiHigh[k] = static_cast<std::int16_t>(s.RoiTable[k].highCh);
        SetRoiColor(s.WorkingHeader, k, s.RoiTable[k].color);
    }

    for (const std::size_t w : {1u, 2u, 0u}) {
        const RoiEntry& e = s.RoiTable[w];
        const WindowSum sum =
            windowSum(s.mem(1).counts, s.LiveSpectrum, s.ChannelCount, e.lowCh, e.highCh, s.CoefficientSet == 1);
        s.ActivityCounts[w] = {sum.gross, sum.net};
    }
    // The region list shows the windows under the names the result block
    // gives them; a passing "Cs-13X" there read as two labels drawn over each other.
    s.RoiTable[1].name = "Cs-All";
    s.RoiTable[2].name = "Cs-134";
    PaintBox1Paint(s, f);
}

} // namespace detkit
