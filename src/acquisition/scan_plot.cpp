// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/scan_plot.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "display/plot.h"
#include "display/readout.h"
#include "display/vertical_scale.h"
#include "platform/format.h"

namespace detkit {

float ScanPassRate(float passTotal, std::int32_t scanPreset)
{
    if (scanPreset <= 0)
        return 0.0f;
    // Counts over (preset × 0.1 s) give cps, and × 0.001 gives kcps; the two are folded into one ×
    // 0.01. So 50000 counts with a preset of 100 (10 s) give 5 kcps.
    const float rate = static_cast<float>(static_cast<long double>(passTotal) / scanPreset * 0.01L);
    // A quotient beyond float range becomes infinity on the cast and is shown as 0.
    return std::isfinite(rate) ? rate : 0.0f;
}

void ProfileRows(const StatusBlock& status, std::int32_t first, std::int32_t last, int width, int height,
                 std::span<std::int32_t> traceTop)
{
    const std::int64_t n = static_cast<std::int64_t>(last) - first + 1;
    // s is whole channels per plot column. An empty or reversed window takes 1, so the profile is
    // still spread over the width.
    const std::int64_t s = n > 0 ? n / width : 1;
    // Columns per profile byte: spread over the window when it is narrower than the plot.
    const std::int64_t z = s == 0 ? width / n : width / StatusBlock::kProfileSize;
    const int columns = std::min<int>(width, static_cast<int>(traceTop.size()));
    // With 256 profile bytes on a 512-column plot and a 1024-channel window, s is 2 and z is 2, so
    // byte i fills columns 2i and 2i+1. A 100-channel window gives s 0 and z 5, and bytes landing
    // past column 511 are dropped. Columns beyond the last byte's span keep their previous rows.
    for (int i = 0; i < StatusBlock::kProfileSize; ++i) {
        // Byte values become rows counted from the top. On a plot 200 high, 0 maps to 200 and is
        // held on row 199, 128 maps to row 100, and 255 to row 1.
        std::int32_t row = height - (status.profile(i) * height) / 256;
        row = std::min(row, height - 1);
        for (std::int64_t k = 0; k < z; ++k) {
            const std::int64_t x = i * z + k;
            if (x < columns)
                traceTop[static_cast<std::size_t>(x)] = row;
        }
    }
}

namespace {

// Across the top: pass preset, time into the pass, full scale when linear,
// the last pass's rate, the counts so far and the comment.
void drawScanReadout(const SharedState& s, Canvas& plot)
{
    plot.setFontColor(clAqua);
    // The preset is in 0.1 s and elapsed in 0.01 s, both shown in seconds; the total below is
    // shown in thousands of counts.
    TextOutRight(plot, 175, 5, Format("%8.1f", s.ScanSettings.scanPreset * 0.1));
    TextOutRight(plot, 175, 18, Format("%8.1f", s.StatusBlock.elapsed() * 0.01));
    // The full-scale label shows only on a linear scale, with its index held within
    // 0..kFullScaleSteps.
    if (s.LogScale == 0) {
        plot.setFontColor(s.TextColor);
        plot.TextOut(
            10, 18,
            std::string(FullScaleLabels[static_cast<std::size_t>(std::clamp(s.FullScaleIndex, 0, kFullScaleSteps))]));
    }
    plot.setFontColor(clAqua);
    TextOutRight(plot, 375, 5, Format("%8.2f", static_cast<double>(s.CountRate)));
    TextOutRight(plot, 375, 18, Format("%8.2f", s.StatusBlock.totalCounts() * 0.001));
    plot.setFontColor(clRed);
    // The mark says the passes go on: gone once a Stop was taken.
    if (s.Acquiring == 1)
        plot.TextOut(50, 5, "* ACQ *");
    plot.TextOut(50, 18, headerText(s.WorkingHeader.comment));
}

// Each region that is on, filled under the profile and named over its
// highest column; `perColumn` channels a column from channel `wf` on.
void drawScanRegions(const SharedState& s, Canvas& plot, std::span<const std::int32_t> top, std::int32_t wf,
                     std::int64_t perColumn)
{
    const int W = plot.width();
    const int H = plot.height();
    for (int e = 0; e < 8; ++e) {
        const RoiEntry& r = s.RoiTable[static_cast<std::size_t>(e)];
        if (r.on != 1)
            continue;
        // Only the low 24 bits of the stored colour are used. The pen is set before the column
        // test, so it changes even for a region that is not drawn.
        plot.setPenColor(static_cast<Color>(r.color) & 0xFFFFFFu);
        if (perColumn <= 0)
            continue;
        // Channel limits become columns: with wf 0 and 4 channels per column, a region 272..354
        // spans columns 68 to 88, and columns 68 to 87 are filled.
        std::int64_t x0 = (std::int64_t{r.lowCh} - wf) / perColumn;
        const std::int64_t x1 = (std::int64_t{r.highCh} - wf) / perColumn;
        // A region whose right edge falls at column 0 or off the plot is skipped entirely; a left
        // edge off the left side is clamped to 0.
        if (!(x1 > 0 && x1 < W))
            continue;
        x0 = std::max<std::int64_t>(x0, 0);
        int bestRow = H - 1;
        int bestX = static_cast<int>(x0);
        for (std::int64_t x = x0; x < x1; ++x) {
            const int row = top[static_cast<std::size_t>(x)];
            plot.MoveTo(static_cast<int>(x), H - 1);
            plot.LineTo(static_cast<int>(x), row);
            // The smallest row is the highest trace point. The two-letter name goes 18 pixels
            // above it, or above the bottom row when no column was filled.
            if (row < bestRow) {
                bestRow = row;
                bestX = static_cast<int>(x);
            }
        }
        plot.setFontColor(static_cast<Color>(r.color) & 0xFFFFFFu);
        plot.TextOut(bestX - 6, bestRow - 18, r.name.substr(0, 2));
    }
}

} // namespace

void DrawScanProfile(SharedState& s)
{
    PlotSurfaces& surf = s.surfaces;
    Canvas& plot = surf.PlotImage;
    const int W = plot.width();
    const int H = plot.height();
    // TraceTop must hold at least W entries, since the staircase and the cursor index it directly.
    auto& top = surf.TraceTop;

    ProfileRows(s.StatusBlock, s.DisplayWindow.first, s.DisplayWindow.last, W, H, top);
    plot.CopyRect(Rect{0, 0, W, H}, surf.PlotBackground, Rect{0, 0, W, H});
    drawScanReadout(s, plot);

    // Region marks and the cursor take their window from the analyser's status.
    const std::int32_t wf = s.StatusBlock.windowFirst();
    const std::int64_t n2 = static_cast<std::int64_t>(s.StatusBlock.windowLast()) - wf + 1;
    const std::int64_t s2 = n2 / W;
    // z2 is columns per channel when the window is narrower than the plot. In that case s2 is 0,
    // and drawScanRegions places no region.
    const std::int64_t z2 = (s2 == 0 && n2 > 0) ? W / n2 : 0;
    drawScanRegions(s, plot, top, wf, s2);

    plot.setPenColor(clLime);
    plot.MoveTo(0, H - 1);
    // Each column draws up or down to its row and then one step right, giving a staircase that
    // starts at the bottom-left corner.
    for (int x = 0; x < W; ++x) {
        plot.LineTo(x, top[static_cast<std::size_t>(x)]);
        plot.LineTo(x + 1, top[static_cast<std::size_t>(x)]);
    }

    plot.setPenColor(clRed);
    const std::int64_t fromFirst = std::int64_t{s.StatusBlock.cursor()} - wf;
    // The cursor is placed like the region edges. A 25-pixel mark rises above the trace at its
    // column; no mark shows at column 0 or past the plot.
    const std::int64_t cx = s2 > 0 ? fromFirst / s2 : fromFirst * z2;
    if (cx > 0 && cx < W) {
        const int row = top[static_cast<std::size_t>(cx)];
        plot.MoveTo(static_cast<int>(cx), row - 25);
        plot.LineTo(static_cast<int>(cx), row);
    }
    composePaintBox(surf);
}

} // namespace detkit
