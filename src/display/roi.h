// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Regions of interest: the 16-entry RoiTable edited on the " ROI" page, and
// entries 0 to 9 drawn as coloured bands under the trace with their gross and
// net areas listed at the right of the plot.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace detkit {

struct ColumnGeometry;
struct Form;
struct SharedState;

inline constexpr int kRoiEntries = 16;
inline constexpr int kRoiDrawn = 10; // entries 0 .. 9 are evaluated and drawn
inline constexpr std::size_t kRoiNameMax = 7;
// The area list at the right of the plot: names from x kRoiListX, areas
// right-aligned to kRoiListRight, one entry every kRoiListPitch rows.
inline constexpr int kRoiListX = 420;
inline constexpr int kRoiListRight = 510;
inline constexpr int kRoiListPitch = 30;
inline constexpr int kRoiNameGap = 4; // at least this between a name and its gross area

class Canvas;

// Gross: the counts of lowCh .. highCh summed in single precision (0 when
// lowCh > highCh). Net: gross less a linear baseline, the mean of the three
// channels below lowCh and of the three above highCh times (highCh - lowCh) / 2.
// Channels outside the spectrum are not read: a side's mean is taken over
// those of its three channels that lie inside (0 with none), and a region
// with lowCh > highCh has no baseline.
struct RoiAreas {
    float gross = 0;
    float net = 0;
};
RoiAreas RoiAreasOf(std::span<const std::int32_t> spectrum, std::int32_t lowCh, std::int32_t highCh);

// A float area truncated toward zero into an int, held at the int's ends.
std::int32_t AreaToInt(float area);

// The first `chars` characters of a UTF-8 text, never splitting one.
std::string LeadingChars(std::string_view text, std::size_t chars);
// At most kRoiNameMax bytes of a name, cut at a character boundary.
std::string RoiName(std::string_view text);

// How wide a region's name may be drawn from kRoiListX so that it ends
// kRoiNameGap before the gross area beside it ("%12.1f", right-aligned to
// kRoiListRight). A name that does not fit is cut with "…": a gross area of
// seven or more digits leaves less room than seven characters, and the
// figure must stay whole.
int RoiListNameWidth(const Canvas& c, std::string_view grossFigure);

// Step 5 of the redraw: for each entry 0..9 that is on (and not at 0 to 0,
// which a spectrum without the region leaves), gross and net into the
// table, the list row at the right, the band under the trace and its label.
// Needs TraceTop of the same redraw, computed with geometry `g`.
void DrawRegions(SharedState& s, const ColumnGeometry& g);

// Before a new sample or acquisition: the analysis windows (entries 1 and 2,
// and entry 0 while it carries the analysis's name "K-40") are switched off.
void SwitchOffAnalysisRegions(SharedState& s);

// The " ROI" page. Switching a region on refuses a low channel above the high
// one with a message and stores nothing. ROINoSelect.itemIndex 0..15 is an entry; -1 (nothing) and
// 16 (the empty last item) address none.
void ROINoSelectChange(SharedState& s, Form& f);
void ROIOnCheckClick(SharedState& s, Form& f);
void ROILowChClick(SharedState& s, Form& f);
void ROIHighChClick(SharedState& s, Form& f);
void EditROILowChange(SharedState& s, Form& f);
void EditROIHighChange(SharedState& s, Form& f);

} // namespace detkit
