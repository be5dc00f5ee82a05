// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/roi.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/plot.h"
#include "display/plot_geometry.h"
#include "display/readout.h"
#include "platform/convert.h"
#include "platform/format.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

constexpr int kBaselineChannels = 3;
constexpr int kGrossY = 5;
constexpr int kNetY = 18;
constexpr int kLabelAbove = 18;
constexpr int kLabelLeft = 6;

// Mean of the channels from..to (inclusive) that lie in the spectrum.
float sideMean(std::span<const std::int32_t> spectrum, std::int64_t from, std::int64_t to)
{
    float sum = 0;
    int n = 0;
    for (std::int64_t c = from; c <= to; ++c) {
        if (c >= 0 && c < static_cast<std::int64_t>(spectrum.size())) {
            sum += static_cast<float>(spectrum[static_cast<std::size_t>(c)]);
            ++n;
        }
    }
    if (n == kBaselineChannels)
        return sum * (1.0f / 3.0f);
    return n == 0 ? 0.0f : sum / static_cast<float>(n);
}

// The band's columns: the region's first and last channel as plot columns.
void bandColumns(const ColumnGeometry& g, const RoiEntry& r, std::int64_t& x0, std::int64_t& x1)
{
    const std::int64_t lo = std::int64_t{r.lowCh} - g.first;
    const std::int64_t hi = std::int64_t{r.highCh} - g.first;
    if (g.A > 0) {
        x0 = lo / g.A;
        x1 = hi / g.A;
    } else {
        x0 = lo * g.P;
        x1 = hi * g.P;
    }
}

void drawListRow(Canvas& plot, int i, const RoiEntry& r, const RoiAreas& a)
{
    const int y = kRoiListPitch * i;
    const std::string gross = Format("%12.1f", static_cast<double>(a.gross));
    plot.setFontColor(static_cast<Color>(r.color));
    TextOutCut(plot, kRoiListX, kGrossY + y, r.name, RoiListNameWidth(plot, gross));
    plot.setFontColor(clAqua);
    TextOutRight(plot, kRoiListRight, kGrossY + y, gross);
    TextOutRight(plot, kRoiListRight, kNetY + y, Format("%12.1f", static_cast<double>(a.net)));
}

// Vertical lines from the bottom row up to the trace over the region's
// columns (the last channel's columns are left out), and the first two
// letters of the name just above the band's highest point.
void drawBand(Canvas& plot, std::span<const std::int32_t> traceTop, const ColumnGeometry& g, const RoiEntry& r)
{
    std::int64_t x0 = 0;
    std::int64_t x1 = 0;
    bandColumns(g, r, x0, x1);
    const int columns = static_cast<int>(std::min<std::size_t>(traceTop.size(), plot.width()));
    if (x1 <= 0 || x1 >= columns)
        return;
    x0 = std::max<std::int64_t>(x0, 0);
    const int bottom = plot.height() - 1;
    int highest = bottom;
    std::int64_t xt = x0;
    plot.setPenColor(static_cast<Color>(r.color));
    for (std::int64_t x = x0; x < x1; ++x) {
        const int top = traceTop[static_cast<std::size_t>(x)];
        plot.MoveTo(static_cast<int>(x), bottom);
        plot.LineTo(static_cast<int>(x), top);
        if (top < highest) {
            highest = top;
            xt = x;
        }
    }
    plot.setFontColor(static_cast<Color>(r.color));
    plot.TextOut(static_cast<int>(xt) - kLabelLeft, highest - kLabelAbove, LeadingChars(r.name, 2));
}

// The selected entry, or none for nothing selected and the empty last item.
RoiEntry* selectedEntry(SharedState& s, const Form& f)
{
    const int i = f.ROINoSelect.itemIndex;
    if (i < 0 || i >= kRoiEntries)
        return nullptr;
    return &s.RoiTable[static_cast<std::size_t>(i)];
}

// The text of an edit checked as an integer; the message when it is not.
void checkInteger(const Control& edit, Form& f, const char* message)
{
    try {
        StrToInt(edit.text);
    } catch (const ConversionError&) {
        f.Edit1.text = message;
    }
}

constexpr const char* kLowChError = "Error ! ROI LowCh";
constexpr const char* kHighChError = "Error ! ROI HighCh";
constexpr const char* kLowAboveHighError = "Error ! ROI LowCh > HighCh";
// The name the result block gives entry 0, the analysis's potassium window.
constexpr const char* kAnalysisK40Name = "K-40";

} // namespace

RoiAreas RoiAreasOf(std::span<const std::int32_t> spectrum, std::int32_t lowCh, std::int32_t highCh)
{
    RoiAreas a;
    if (lowCh > highCh)
        return a;
    const std::int64_t from = std::max<std::int64_t>(lowCh, 0);
    const std::int64_t to = std::min<std::int64_t>(highCh, static_cast<std::int64_t>(spectrum.size()) - 1);
    for (std::int64_t c = from; c <= to; ++c)
        a.gross += static_cast<float>(spectrum[static_cast<std::size_t>(c)]);
    const float left = sideMean(spectrum, std::int64_t{lowCh} - kBaselineChannels, std::int64_t{lowCh} - 1);
    const float right = sideMean(spectrum, std::int64_t{highCh} + 1, std::int64_t{highCh} + kBaselineChannels);
    const float baseline = (left + right) * static_cast<float>(std::int64_t{highCh} - lowCh) * 0.5f;
    a.net = a.gross - baseline;
    return a;
}

std::int32_t AreaToInt(float area)
{
    constexpr float lo = static_cast<float>(std::numeric_limits<std::int32_t>::min());
    constexpr float hi = 2147483520.0f; // the largest float below 2^31
    if (!(area == area))
        return 0;
    return static_cast<std::int32_t>(std::clamp(area, lo, hi));
}

std::string LeadingChars(std::string_view text, std::size_t chars)
{
    std::size_t end = 0;
    for (std::size_t n = 0; end < text.size() && n < chars; ++n) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return std::string(text.substr(0, end));
}

std::string RoiName(std::string_view text)
{
    return FitText(text, kRoiNameMax);
}

int RoiListNameWidth(const Canvas& c, std::string_view grossFigure)
{
    return kRoiListRight - FigureWidth(c, grossFigure) - kRoiNameGap - kRoiListX;
}

void DrawRegions(SharedState& s, const ColumnGeometry& g)
{
    const auto spectrum = spectrumInUse(s);
    Canvas& plot = s.surfaces.PlotImage;
    for (int i = 0; i < kRoiDrawn; ++i) {
        RoiEntry& r = s.RoiTable[static_cast<std::size_t>(i)];
        // 0 to 0 is what a spectrum without this region leaves: nothing to show.
        if (r.on != 1 || (r.lowCh == 0 && r.highCh == 0))
            continue;
        const RoiAreas a = RoiAreasOf(spectrum, r.lowCh, r.highCh);
        r.gross = AreaToInt(a.gross);
        r.net = AreaToInt(a.net);
        drawListRow(plot, i, r, a);
        drawBand(plot, s.surfaces.TraceTop, g, r);
    }
}

void SwitchOffAnalysisRegions(SharedState& s)
{
    s.RoiTable[1].on = 0;
    s.RoiTable[2].on = 0;
    // Entry 0 too once the analysis made it its potassium window: its limits
    // are channels of the compressed spectrum, wrong on any other.
    if (s.RoiTable[0].name == kAnalysisK40Name)
        s.RoiTable[0].on = 0;
}

void ROINoSelectChange(SharedState& s, Form& f)
{
    const RoiEntry* r = selectedEntry(s, f);
    if (r == nullptr)
        return;
    if (r->used == 1) {
        f.EditROILow.text = std::to_string(r->lowCh);
        f.EditROIHigh.text = std::to_string(r->highCh);
        f.Element.text = r->name;
        f.ROIColor.color = static_cast<std::uint32_t>(r->color);
        return;
    }
    if (f.ROIOnCheck.checked) {
        // Unchecking the box switches the newly selected entry off.
        f.ROIOnCheck.checked = false;
        ROIOnCheckClick(s, f);
    }
    f.EditROILow.text = "0";
    f.EditROIHigh.text = "0";
    f.Element.text.clear();
    f.ROIColor.color = clBlue;
}

void ROIOnCheckClick(SharedState& s, Form& f)
{
    RoiEntry* r = selectedEntry(s, f);
    if (r == nullptr) {
        f.Edit1.text = "Error ! ROI # Unknown";
        return;
    }
    if (f.ROIOnCheck.checked) {
        std::int32_t low = 0;
        std::int32_t high = 0;
        try {
            low = StrToInt(f.EditROILow.text);
        } catch (const ConversionError&) {
            f.Edit1.text = kLowChError;
            return;
        }
        try {
            high = StrToInt(f.EditROIHigh.text);
        } catch (const ConversionError&) {
            f.Edit1.text = kHighChError;
            return;
        }
        // A region upside down has no channels: say so rather than draw nothing.
        if (low > high) {
            f.Edit1.text = kLowAboveHighError;
            f.ROIOnCheck.checked = r->on == 1;
            return;
        }
        r->lowCh = low;
        r->highCh = high;
        r->name = RoiName(f.Element.text);
        r->color = static_cast<std::int32_t>(f.ROIColor.color);
        r->used = 1;
        r->on = 1;
    } else {
        r->on = 0;
    }
    PaintBox1Paint(s, f);
}

void ROILowChClick(SharedState& s, Form& f)
{
    // The box is a button: it copies the cursor and is clear again.
    f.EditROILow.text = std::to_string(s.CursorChannel);
    f.ROILowCh.checked = false;
    EditROILowChange(s, f);
}

void ROIHighChClick(SharedState& s, Form& f)
{
    f.EditROIHigh.text = std::to_string(s.CursorChannel);
    f.ROIHighCh.checked = false;
    EditROIHighChange(s, f);
}

void EditROILowChange(SharedState& /*s*/, Form& f)
{
    checkInteger(f.EditROILow, f, kLowChError);
}

void EditROIHighChange(SharedState& /*s*/, Form& f)
{
    checkInteger(f.EditROIHigh, f, kHighChError);
}

} // namespace detkit
