// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/fwhm.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "display/plot.h"
#include "display/x_axis.h"
#include "platform/format.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

constexpr std::int64_t kPeakSearch = 5;
constexpr std::int64_t kCentroidHalf = 2;
constexpr const char* kUndefined = "     ---"; // eight places, as "%8.2f"

std::string numberText(const std::optional<float>& v)
{
    return v ? Format("%8.2f", static_cast<double>(*v)) : std::string(kUndefined);
}

} // namespace

std::optional<FwhmResult> MeasureFwhm(std::span<const std::int32_t> spectrum, std::int32_t cursor, std::int32_t first,
                                      std::int32_t last)
{
    const std::int64_t top = static_cast<std::int64_t>(spectrum.size()) - 1;
    const auto W = [&](std::int64_t c) { return spectrum[static_cast<std::size_t>(c)]; };

    const auto peak = HighestChannel(spectrum, cursor, kPeakSearch);
    if (!peak)
        return std::nullopt;
    const std::int64_t p = *peak;
    const std::int32_t H = W(p);
    FwhmResult r;
    r.peak = *peak;
    r.centroid = CentroidAround(spectrum, p, kCentroidHalf);

    // The edges are searched inside the shown window only, itself cut to the
    // spectrum; a crossing on the window's own edge channel counts.
    const std::int64_t lo = std::clamp<std::int64_t>(first, 0, top);
    const std::int64_t hi = std::clamp<std::int64_t>(last, 0, top);
    const std::int32_t h = H / 2;
    std::int64_t below = -1; // the first channel at or under half maximum, leftwards
    for (std::int64_t c = p; c >= lo; --c) {
        if (W(c) <= h) {
            below = c;
            break;
        }
    }
    std::int64_t above = -1; // the same rightwards
    for (std::int64_t c = p; c <= hi; ++c) {
        if (W(c) <= h) {
            above = c;
            break;
        }
    }
    if (below < 0 || above < 0)
        return r;
    const std::int64_t L = below + 1;
    const std::int64_t R = above - 1;
    // W[L] > h >= W[L - 1], and likewise at R: neither difference is 0.
    const float fL = static_cast<float>(W(L) - h) / static_cast<float>(std::int64_t{W(L)} - W(L - 1));
    const float fR = static_cast<float>(W(R) - h) / static_cast<float>(std::int64_t{W(R)} - W(R + 1));
    r.width = static_cast<float>(R - L) + fL + fR;
    return r;
}

void FWHMClick(SharedState& s, Form& f)
{
    const auto r = MeasureFwhm(spectrumInUse(s), s.CursorChannel, s.DisplayWindow.first, s.DisplayWindow.last);
    if (!r) {
        f.Edit1.text = "No Peak";
        return;
    }
    f.Edit1.text = "Peak " + numberText(r->centroid) + " Ch.";
    f.FwhmVal.text = numberText(r->width) + " ch";
}

} // namespace detkit
