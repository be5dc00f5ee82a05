// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/snapshot_overlay.h"

#include <algorithm>
#include <limits>

#include "display/plot.h"
#include "spectra/memory_view.h"

namespace detkit {

std::int32_t mcaOverlayRow(std::int32_t row, int height)
{
    // 64 bits: a row is clipped by the redraw, but the sum must not overflow whatever it holds.
    const std::int64_t h = height;
    // Worked example for H = 312 and row 156: 4·312/6 = 208, (312 − 156)/3 = 52, so 312 − 260 =
    // 52.
    const std::int64_t squeezed = h - (4 * h / 6 + (h - row) / 3);
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(squeezed, std::numeric_limits<std::int32_t>::min(), h - 1));
}

void freezeOverlay(SnapshotOverlay& o, const PlotSurfaces& surfaces, bool mcaView)
{
    const int height = surfaces.PlotImage.height();
    // The smaller of the two lengths, so neither array is read or written past its end.
    const std::size_t columns = std::min(surfaces.TraceTop.size(), o.top.size());
    for (std::size_t x = 0; x < columns; ++x) {
        o.top[x] = mcaView ? mcaOverlayRow(surfaces.TraceTop[x], height) : surfaces.TraceTop[x];
        o.bottom[x] = mcaView ? mcaOverlayRow(surfaces.TraceBottom[x], height) : surfaces.TraceBottom[x];
    }
}

void OverLapONClick(SharedState& s, Form& f)
{
    const MemoryView view = selectedView(f);
    SnapshotOverlay& o = s.Snapshots[static_cast<std::size_t>(view)];
    if (o.shown != 0) {
        // Hiding keeps the frozen rows; showing again freezes afresh from the last redraw.
        o.shown = 0;
    } else {
        o.shown = 1;
        if (view != viewMca)
            s.DataFileName = s.mem(view).name;
        freezeOverlay(o, s.surfaces, view == viewMca);
        // The window is kept with the rows, since the rows only mean something in the window they
        // were drawn in.
        o.window = s.DisplayWindow;
    }
    PaintBox1Paint(s, f);
}

} // namespace detkit
