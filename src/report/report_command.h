// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `detkit --report-pdf SPECTRUM.dat OUT.pdf`: the "Plot" report of a spectrum
// file, shown as a read shows it (the whole spectrum, logarithmic scale), on
// one A4 page of PDF.

#include <string>

namespace detkit {

class Clock;

struct ReportPdfResult {
    bool ok = false;
    std::string reason; // one line, empty on success
};

// Reads `in` as "&Read" does and writes its report to `out` through
// replaceFile with the page code of "Plot"; the reporting date is `clock`'s.
// A refused spectrum file writes nothing.
ReportPdfResult writeReportPdf(const std::string& in, const std::string& out, const Clock& clock);

} // namespace detkit
