#pragma once
// The readout values at the top of the plot: preset, real, live and dead
// time, count rate, total count, full-scale label, the name of the spectrum
// on display (or the acquisition marker) and its comment. The fixed labels
// beside them belong to the background.

#include <cstdint>
#include <string_view>

namespace detkit {

class Canvas;
struct SharedState;

// Text whose right edge is at x = right.
void TextOutRight(Canvas& c, int right, int y, std::string_view text);

// The total count beside the times, which must belong to the same spectrum:
// the analyser's (StatusBlock) while it acquires or while its own spectrum is
// on display (DataFileName "MCA"), else the exact sum of the channels in use
// of the file or memory slot on display.
std::int64_t displayedTotalCounts(const SharedState& s);

// Draws the values into PlotImage, transparently, over what the redraw has
// just cleared. Sets CountRate to 0 when no acquisition runs, so the rate
// reads 0.00 between acquisitions. `fullScaleLabel` is the label of the
// current linear full scale; it is drawn only when the scale is linear.
void DrawHeaderValues(SharedState& s, std::string_view fullScaleLabel);
// The same with the label of FullScaleIndex; a step outside the ladder (from
// the analyser) draws no label.
void DrawHeaderValues(SharedState& s);

} // namespace detkit
