// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plot report: the spectrum of the display window as a line plot with
// grid, frame, ticks, scale labels, the report's date and time and the
// spectrum's data, laid out to be read with the sheet turned a quarter turn.
// The page is first described (buildReportPage, pure), then painted on any
// QPainter in device units: a printer, a PDF writer or an image in a test.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>

#include "analysis/activity_evaluation.h"
#include "platform/clock.h"
#include "platform/color.h"
#include "report/report_geometry.h"
#include "state/shared_state.h"
#include "state/spectrum_header.h"

class QPainter;

namespace detkit {

// What the page shows, taken from the state when the report is made.
struct ReportInputs {
    std::span<const std::int32_t> spectrum; // the channels in use
    std::int32_t first = 0;                 // display window, inclusive
    std::int32_t last = 0;
    bool logScale = true;
    std::int32_t fullScale = 250; // linear full scale, counts
    Color traceColor = clLime;
    std::string fileName;
    SpectrumHeader header;     // comment, sample ID, acquisition date
    std::int32_t realTime = 0; // 0.1 s
    std::int32_t liveTime = 0; // 0.1 s
    LocalDateTime now;         // the reporting date and time
    // The result block of the plot when a calculation is shown: its rows and,
    // when the limits are known, the detection marks and the verdict.
    std::optional<ActivityResults> resultRows;
    std::optional<ResultMarks> resultMarks;
    // Lines the analysis adds under the data (the result details and, beside
    // them, the figures corrected for interference); none: the page as ever.
    // They follow the result block.
    std::vector<std::string> resultLines;
};

// The spectrum on display as the report takes it: LiveSpectrum, the window,
// the scale, TraceColor, DataFileName, WorkingHeader, the acquisition times,
// the time of `clock`, and the result block with its marks (s.io.resultMarks)
// while it is shown.
ReportInputs reportInputs(const SharedState& s, const Clock& clock);

struct ReportLine {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// A text with the top-left corner of its cell at (x, y); rotated texts run
// down the page with their tops to the right (turned by 270 degrees).
struct ReportText {
    int x = 0;
    int y = 0;
    std::string text;
    int height = 0; // cell height
    bool rotated = true;
};

struct ReportPage {
    ReportGeometry g;
    std::int64_t N = 1; // channels in the window
    RowMapping mapping;
    ChannelSteps steps;
    Color traceColor = clBlack;
    std::vector<QPoint> trace;            // polyline, pen 2 wide
    std::vector<ReportLine> grid;         // dark green, 1 wide
    std::vector<ReportLine> countTicks;   // black, up from the frame's top
    std::vector<ReportLine> channelTicks; // black, left from the frame's left edge
    std::vector<ReportText> texts;        // black
};

inline constexpr Color kReportGridColor = clGreen; // red 0, green 128, blue 0

// The report page for a printable area of PW x PH device units. A window with
// last < first is taken as the one channel `first`. Positions that a count far
// above the full scale would push off the paper are held at its edge.
ReportPage buildReportPage(const ReportInputs& in, int PW, int PH);

// A text's extent on the page, in device units: a rotated text runs down from
// (x, y) with its cell to the left of x.
QRect reportTextRect(const ReportText& t);

// Paints the page: trace, grid, frame, ticks, texts, in that order, on a white
// sheet assumed (nothing is filled).
void paintReportPage(QPainter& painter, const ReportPage& page);

// The report of `in` on a painter whose device is PW x PH units: the page
// builder and the painter together, as "Plot" and --report-pdf use them.
void paintReport(QPainter& painter, int PW, int PH, const ReportInputs& in);

} // namespace detkit
