// SPDX-License-Identifier: GPL-3.0-or-later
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

// TextOut within `maxWidth` pixels: a longer text is cut and ends in "…".
// True when it was cut.
bool TextOutCut(Canvas& c, int x, int y, std::string_view text, int maxWidth);

// The width of a figure printed right-aligned ("%8.1f" and the like) without
// its leading blanks: where its digits start, measured from its right edge.
int FigureWidth(const Canvas& c, std::string_view figure);

// How wide the name (y 5) and the comment (y 18) may be drawn from x 50 so
// that they end before the time at their right ("%8.1f", right edge 175).
int ReadoutTextWidth(const Canvas& c, std::string_view timeBeside);

// Draws the values into PlotImage, transparently, over what the redraw has
// just cleared. Sets CountRate to 0 when no acquisition runs, so the rate
// reads 0.00 between acquisitions. `fullScaleLabel` is the label of the
// current linear full scale; it is drawn only when the scale is linear.
void DrawHeaderValues(SharedState& s, std::string_view fullScaleLabel);
// The same with the label of FullScaleIndex; a step outside the ladder (from
// the analyser) draws no label.
void DrawHeaderValues(SharedState& s);

} // namespace detkit
