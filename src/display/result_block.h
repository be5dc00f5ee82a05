// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The activity result block in the middle of the plot: four rows, each the
// name in its window's colour, then the activity, "Bq/Kg", "+/-", the
// uncertainty and "Bq/Kg" in aqua; beside each row, when the characteristic
// limits are known, whether it was detected, and the verdict under the block.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/activity_evaluation.h"
#include "analysis/shown_activities.h"
#include "analysis/spectrum_arithmetic.h"
#include "display/roi.h"
#include "platform/canvas.h"
#include "platform/color.h"
#include "state/shared_state.h"

namespace detkit {

struct Form;
struct SharedState;

// The block ends short of the region list, which owns the plot's right column.
inline constexpr int kResultBlockRight = kRoiListX - 6;
inline constexpr int kResultBlockTop = 112;
// The width of the widest figure "%12.1f" prints with nine digits before the
// point, "-ddddddddd.d" in the widest digit of the font `width` measures in:
// the columns are this wide, so no such figure ever reaches a label.
int widestFigureWidth(const std::function<int(const std::string&)>& width);
// A figure of the block: "%12.1f" without its leading blanks, for right alignment.
std::string blockFigure(float x);
// The widest detection mark the columns are set for.
inline constexpr const char* kWidestMark = "n.d. < 999999.9";
inline constexpr Color kMarkColor = clGray; // quiet: an aside to the figure

// One text of the block: its top-left corner and its size in pixels.
struct BlockText {
    std::string text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Color color = clAqua;
    Rect rect() const { return {x, y, x + width, y + height}; }
};

// Where each text of the block goes for the rows `rows`, the name colours
// `nameColors` and the marks (the verdict in `verdictColor`); widths from
// `c`'s font. The figure columns are widestFigureWidth wide (wider only for a
// wider figure), the marks' as wide as kWidestMark, rows as high as the
// font, and the block ends at kResultBlockRight, starting no further left
// than x 2. A verdict wider than the block breaks after its ": ".
std::vector<BlockText> layoutResultBlock(const Canvas& c, const ActivityResults& rows,
                                         const std::array<Color, 4>& nameColors,
                                         const std::optional<ResultMarks>& marks, Color verdictColor);

// While ResultsShown is 1: the rows of shownActivities, RoiTable entries 0
// to 3 named after them, drawn into PlotImage, each text on a patch of the
// plot's blank colour so that the trace does not run through it; the marks
// are those of s.io.resultMarks. When there are no rows (no real time, or
// memory 1 holds another sample than the one summed), no row is drawn and
// Edit1 tells why.
void DrawResultBlock(SharedState& s, Form& f);

} // namespace detkit
