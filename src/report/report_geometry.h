// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of the plot report page, in printer device units: where the
// frame lies, which channels each printer row shows, how far across the frame
// a count goes, where the ticks and labels fall. Pure functions; the page
// builder puts them together and nothing here draws.
//
// The page is read turned a quarter turn: channels run down the page from Y0,
// counts run across it from X0. Products of the page size are single-precision
// truncations; every other position is worked out in long double and
// truncated toward zero, so the figures do not depend on the compiler's
// choice of intermediate precision.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace detkit {

struct ReportGeometry {
    int PW = 0; // printable width and height
    int PH = 0;
    int X0 = 0; // left edge of the frame: zero counts
    int Y0 = 0; // top edge of the frame: first channel of the window
    int XW = 0; // width of the frame (count axis)
    int YH = 0; // height of the frame (channel axis)
    int T = 0;  // tick length and text height
};

// X0 = PW x 0.07, Y0 = PH x 0.1, XW = PW x 0.85, YH = PH x 0.85, T = PW x 0.01,
// each product rounded to single precision before truncation (a product a
// hair below a whole number gives that number).
ReportGeometry reportGeometry(int PW, int PH);

// Channels per printer row (cpr = N div YH), or, when the window has fewer
// channels than the frame has rows (cpr = 0), rows per channel rpc = YH / N in
// single precision.
struct RowMapping {
    std::int64_t cpr = 0;
    float rpc = 0;
    bool rowsPerChannel() const { return cpr == 0; }
};
RowMapping rowMapping(std::int64_t N, int YH);

// How far right of X0 a count goes. Logarithmic (six decades over XW div 6):
// 0 for c <= 0; for c = 1, half the offset of a count of 2 with rows per
// channel and 0 with channels per row; trunc(log10(c) x D6) otherwise.
// Linear: c x XW div fullScale, at most XW with rows per channel, uncapped
// with channels per row (a count above the full scale runs past the frame).
std::int64_t countOffset(std::int32_t count, bool logScale, std::int32_t fullScale, int XW, bool rowsPerChannel);

// The channel axis's major and minor tick steps for a window of N channels.
// The 201 to 500 row was the smallest; below it 51 to 200 channels take
// 10 and 2, 50 or fewer take 5 and 1.
struct ChannelSteps {
    int major = 10;
    int minor = 10;
};
ChannelSteps channelSteps(std::int64_t N);

// Rows of the ticks every `step` channels: the first at the first multiple of
// step after `first`, then (N div step) of them, row trunc(channel offset x
// rpc2 + Y0) with rpc2 = YH / N in single precision. `channels` gets the
// channel of each tick when given.
std::vector<int> channelTickRows(std::int32_t first, std::int64_t N, int step, const ReportGeometry& g,
                                 std::vector<std::int64_t>* channels = nullptr);

// x of the count-axis ticks: per division its grid line and the minor ticks
// (log10(2..9) of a decade, or tenths of a linear division), then the right
// end, X0 + 6 D (log) or X0 + 5 D (linear).
std::vector<int> countTickColumns(const ReportGeometry& g, bool logScale);

// x of the grid lines: X0 + k D + 1, k = 0..6 (log, D = XW div 6) or 0..5
// (linear, D = XW div 5).
std::vector<int> gridColumns(const ReportGeometry& g, bool logScale);

// The count-axis labels and their x: "10E+00".."10E+06" at X0 + T + k D6,
// or the five linear values k F / 5 ("%d", or "%d k" from a full scale of
// 5000 up) at X0 + T + k (XW div 5), none at zero counts.
struct AxisLabel {
    int x = 0;
    std::string text;
};
std::vector<AxisLabel> countLabels(const ReportGeometry& g, bool logScale, std::int32_t fullScale);

} // namespace detkit
