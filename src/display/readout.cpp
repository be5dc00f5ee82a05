// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/readout.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "display/plot.h"
#include "display/vertical_scale.h"
#include "platform/format.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

constexpr int kTimesRight = 175; // right edge of preset and real time
constexpr int kNameX = 50;
constexpr int kReadoutGap = 8;    // pixels between a cut text and the time
constexpr int kEllipsisPitch = 3; // pixels from one dot of "…" to the next

} // namespace

void TextOutRight(Canvas& c, int right, int y, std::string_view text)
{
    // Formatted numbers keep their leading blanks, so it is their right edges that line up.
    c.TextOut(right - c.TextWidth(text), y, text);
}

std::int64_t displayedTotalCounts(const SharedState& s)
{
    if (s.Acquiring == 1 || s.DataFileName == "MCA")
        return s.StatusBlock.totalCounts();
    const auto counts = spectrumInUse(s);
    return std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
}

void DrawHeaderValues(SharedState& s, std::string_view fullScaleLabel)
{
    Canvas& c = s.surfaces.PlotImage;
    if (s.Acquiring == 0)
        s.CountRate = 0;

    const AcquisitionTimes& t = s.AcquisitionTimes;
    c.setFontColor(clAqua);
    const std::string preset = Format("%8.1f", t.presetTime * 0.1);
    const std::string real = Format("%8.1f", t.realTime * 0.1);
    TextOutRight(c, kTimesRight, 5, preset);
    TextOutRight(c, kTimesRight, 18, real);
    TextOutRight(c, 275, 5, Format("%8.1f", t.deadTime * 0.1));
    TextOutRight(c, 275, 18, Format("%8.1f", t.liveTime * 0.1));

    if (s.LogScale == 0) {
        c.setFontColor(s.TextColor);
        c.TextOut(10, 18, fullScaleLabel);
    }

    c.setFontColor(clAqua);
    TextOutRight(c, 375, 5, Format("%8.2f", static_cast<double>(s.CountRate)));
    TextOutRight(c, 375, 18, Format("%8.2f", static_cast<double>(displayedTotalCounts(s)) * 0.001));

    // Name and comment end before the time beside them, cut with "…" when
    // longer: the window's tooltip has them whole.
    if (s.Acquiring == 1) {
        c.setFontColor(clRed);
        c.TextOut(kNameX, 5, "  * ACQ *");
    } else {
        c.setFontColor(s.TextColor);
        TextOutCut(c, kNameX, 5, s.DataFileName, ReadoutTextWidth(c, preset));
    }
    c.setFontColor(s.TextColor);
    TextOutCut(c, kNameX, 18, headerText(s.WorkingHeader.comment), ReadoutTextWidth(c, real));
}

bool TextOutCut(Canvas& c, int x, int y, std::string_view text, int maxWidth)
{
    if (c.TextWidth(text) <= maxWidth) {
        c.TextOut(x, y, text);
        return false;
    }
    // The surface's texts are single-byte: "…" is drawn as three close dots.
    const int dot = c.TextWidth(".");
    const int ellipsis = dot + 2 * kEllipsisPitch;
    std::size_t n = text.size();
    while (n > 0 && c.TextWidth(text.substr(0, n)) + ellipsis > maxWidth)
        --n;
    while (n > 0 && text[n - 1] == ' ')
        --n; // the dots follow the last word
    c.TextOut(x, y, text.substr(0, n));
    const int from = x + c.TextWidth(text.substr(0, n));
    for (int i = 0; i < 3; ++i)
        c.TextOut(from + i * kEllipsisPitch, y, ".");
    return true;
}

int FigureWidth(const Canvas& c, std::string_view figure)
{
    const std::size_t digits = figure.find_first_not_of(' ');
    return c.TextWidth(digits == std::string_view::npos ? std::string_view{} : figure.substr(digits));
}

int ReadoutTextWidth(const Canvas& c, std::string_view timeBeside)
{
    // The time's digits, not its leading blanks, mark the end of the column.
    return kTimesRight - FigureWidth(c, timeBeside) - kReadoutGap - kNameX;
}

void DrawHeaderValues(SharedState& s)
{
    const bool onLadder = s.FullScaleIndex >= 0 && s.FullScaleIndex < static_cast<int>(FullScaleLabels.size());
    DrawHeaderValues(s, onLadder ? FullScaleLabels[static_cast<std::size_t>(s.FullScaleIndex)] : std::string_view{});
}

} // namespace detkit
