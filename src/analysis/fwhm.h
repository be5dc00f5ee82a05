// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "FWHM Calic.": the centroid and the full width at half maximum, in
// channels, of the peak next to the cursor in the spectrum on display.

#include <cstdint>
#include <optional>
#include <span>

namespace detkit {

struct Form;
struct SharedState;

// The peak: the highest count above 0 within +-5 channels of the cursor (the
// lowest channel on a tie). Its centroid: the count-weighted mean over +-2
// channels. Its width: between the half-maximum crossings, interpolated
// linearly, searched from the peak outwards but not past the window
// first..last. Every window is cut at the spectrum's ends.
struct FwhmResult {
    std::int32_t peak = 0;
    std::optional<float> centroid; // none when the weights do not sum to a positive number
    std::optional<float> width;    // none when a crossing lies outside the window
};
std::optional<FwhmResult> MeasureFwhm(std::span<const std::int32_t> spectrum, std::int32_t cursor, std::int32_t first,
                                      std::int32_t last);

// Edit1 := "Peak %8.2f Ch.", FwhmVal := "%8.2f ch"; dashes for a value that
// is not defined, "No Peak" (and FwhmVal unchanged) when there is no peak.
void FWHMClick(SharedState& s, Form& f);

} // namespace detkit
