// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/plot.h"

#include <algorithm>
#include <string>

#include "display/readout.h"
#include "display/result_block.h"
#include "display/roi.h"
#include "display/vertical_scale.h"
#include "display/x_axis.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

constexpr int kPlotX = 16;
constexpr int kPlotY = 5;
constexpr int kRulerY = 317;
constexpr int kCursorMarkLength = 25;

// Stored overlay rows are only ever our own clipped rows, but keep their lines
// short even if one is not.
int clipOverlayRow(std::int32_t row, int height)
{
    return std::clamp<std::int32_t>(row, topRowLimit(height), height - 1);
}

} // namespace

std::span<const std::int32_t> spectrumInUse(const SharedState& s)
{
    const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(s.ChannelCount, 0, kMaxChannels));
    return std::span<const std::int32_t>(s.LiveSpectrum).first(n);
}

std::int32_t countAtCursor(const SharedState& s)
{
    const auto spectrum = spectrumInUse(s);
    if (spectrum.empty())
        return 0;
    const auto last = static_cast<std::int32_t>(spectrum.size()) - 1;
    return spectrum[static_cast<std::size_t>(std::clamp(s.CursorChannel, 0, last))];
}

void drawTrace(Canvas& plot, std::span<const std::int32_t> top, std::span<const std::int32_t> bottom, std::int64_t A,
               Color pen)
{
    const int columns = static_cast<int>(std::min(top.size(), bottom.size()));
    if (columns == 0)
        return;
    plot.setPenColor(pen);
    plot.MoveTo(0, bottom[0]);
    for (int x = 0; x < columns; ++x) {
        const auto i = static_cast<std::size_t>(x);
        plot.LineTo(x, bottom[i]);
        if (A > 1) {
            plot.MoveTo(x, bottom[i]);
            plot.LineTo(x, top[i]);
        } else {
            plot.LineTo(x, bottom[i]);
            plot.LineTo(x + 1, top[i]);
        }
    }
}

void drawOverlay(Canvas& plot, std::span<const std::int32_t> top, std::span<const std::int32_t> bottom, std::int64_t A,
                 Color pen)
{
    const std::size_t n = std::min({top.size(), bottom.size(), std::size_t(std::max(plot.width(), 0))});
    std::vector<OverlayColumn> columns(n);
    for (std::size_t i = 0; i < n; ++i)
        columns[i] = {top[i], bottom[i], true};
    drawOverlay(plot, columns, A, pen);
}

void drawOverlay(Canvas& plot, std::span<const OverlayColumn> columns, std::int64_t A, Color pen)
{
    const int n = static_cast<int>(std::min(columns.size(), std::size_t(std::max(plot.width(), 0))));
    const int h = plot.height();
    plot.setPenColor(pen);
    bool joined = false; // the previous column was drawn: the line goes on from it
    for (int x = 0; x < n; ++x) {
        const OverlayColumn& c = columns[static_cast<std::size_t>(x)];
        if (!c.drawn) {
            joined = false;
            continue;
        }
        const int b = clipOverlayRow(c.bottom, h);
        const int t = clipOverlayRow(c.top, h);
        if (!joined)
            plot.MoveTo(x, b);
        joined = true;
        plot.LineTo(x, b);
        if (A > 0)
            plot.LineTo(x, t);
        else
            plot.LineTo(x + 1, t);
    }
}

std::vector<OverlayColumn> overlayColumns(std::span<const std::int32_t> top, std::span<const std::int32_t> bottom,
                                          const ColumnGeometry& taken, const ColumnGeometry& now, int width)
{
    std::vector<OverlayColumn> out(static_cast<std::size_t>(std::max(width, 0)));
    const std::int64_t frozen = std::min<std::int64_t>(
        {static_cast<std::int64_t>(top.size()), static_cast<std::int64_t>(bottom.size()), width});
    // The frozen column that showed channel c first, or -1 when none did.
    const auto frozenColumn = [&](std::int64_t c) -> std::int64_t {
        const std::int64_t d = c - taken.first;
        if (d < 0)
            return -1;
        const std::int64_t x = taken.A > 0 ? d / taken.A : d * taken.P;
        return x < frozen ? x : -1;
    };
    for (int x = 0; x < width; ++x) {
        // The channels of column x now: from..last.
        const std::int64_t from = std::max(columnChannel(now, x), taken.first);
        const std::int64_t last = columnChannel(now, x) + std::max<std::int64_t>(now.A, 1) - 1;
        const std::int64_t x0 = from <= last ? frozenColumn(from) : -1;
        if (x0 < 0)
            continue;
        const std::int64_t x1 = frozenColumn(last) < 0 ? frozen - 1 : frozenColumn(last);
        OverlayColumn& o = out[static_cast<std::size_t>(x)];
        o = {top[static_cast<std::size_t>(x0)], bottom[static_cast<std::size_t>(x0)], true};
        for (std::int64_t i = x0 + 1; i <= x1; ++i) {
            o.top = std::min(o.top, top[static_cast<std::size_t>(i)]);
            o.bottom = std::max(o.bottom, bottom[static_cast<std::size_t>(i)]);
        }
    }
    return out;
}

void drawCursorMark(Canvas& plot, std::span<const std::int32_t> traceTop, const ColumnGeometry& g, std::int32_t cursor)
{
    const int columns = static_cast<int>(std::min(traceTop.size(), std::size_t(plot.width())));
    const auto place = cursorMarkPlace(g, cursor, columns);
    if (!place)
        return;
    const int row = traceTop[static_cast<std::size_t>(place->column)];
    plot.setPenColor(clRed);
    plot.MoveTo(place->drawColumn, row - kCursorMarkLength);
    plot.LineTo(place->drawColumn, row);
}

void composePaintBox(PlotSurfaces& surfaces)
{
    surfaces.PaintBox.Draw(kPlotX, kPlotY, surfaces.PlotImage);
    surfaces.PaintBox.Draw(0, 0, surfaces.ScaleStripImage);
    surfaces.PaintBox.Draw(kPlotX, kRulerY, surfaces.RulerImage);
}

void PaintBox1Paint(SharedState& s, Form& form)
{
    PlotSurfaces& sf = s.surfaces;
    const int width = sf.PlotImage.width();
    const int height = sf.PlotImage.height();

    // 1. The activity conversion coefficients are worked out here once the
    //    activity evaluation exists.

    // 2. Column geometry and per-column rows.
    const ColumnGeometry g = columnGeometry(s.DisplayWindow.first, s.DisplayWindow.last, width);
    traceRows(spectrumInUse(s), g, s.LogScale != 0, fullScaleOf(s.FullScaleIndex), height, sf.TraceTop, sf.TraceBottom);

    // 3. Start from the background: grid and fixed labels.
    sf.PlotImage.Draw(0, 0, sf.PlotBackground);

    // 4. The readout values of the header.
    DrawHeaderValues(s);
    form.Label7.text = std::to_string(countAtCursor(s));
    ShowCursorEnergy(s, form);

    // 5. The regions of interest 0 to 9: areas, list, bands under the trace.
    DrawRegions(s, g);

    // 6. The live trace.
    drawTrace(sf.PlotImage, sf.TraceTop, sf.TraceBottom, g.A, s.TraceColor);

    // 7. Frozen snapshots over it, MCA first.
    for (std::size_t i = 0; i < s.Snapshots.size(); ++i) {
        const SnapshotOverlay& o = s.Snapshots[i];
        if (o.shown)
            drawOverlay(sf.PlotImage,
                        overlayColumns(o.top, o.bottom, columnGeometry(o.window.first, o.window.last, width), g, width),
                        g.A, kOverlayColors[i]);
    }

    // 8. Cursor mark over the traces.
    drawCursorMark(sf.PlotImage, sf.TraceTop, g, s.CursorChannel);

    // 9. The activity result block, evaluated anew while ResultsShown is 1,
    //    last: its texts stand on patches that nothing, the cursor mark
    //    included, may cross, or a figure could be misread.
    DrawResultBlock(s, form);

    // 10. Onto the paint box.
    composePaintBox(sf);
}

} // namespace detkit
