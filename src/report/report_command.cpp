// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_command.h"

#include <memory>

#include <QPainter>

#include "formats/spectrum_file.h"
#include "report/pdf_page.h"
#include "report/report_page.h"
#include "spectra/file_handlers.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

ReportPdfResult writeReportPdf(const std::string& in, const std::string& out, const Clock& clock)
{
    const ReadResult r = readSpectrumFile(in);
    if (!r.ok)
        return {false, in + ": refused: " + r.reason};
    auto s = std::make_unique<SharedState>();
    Form f;
    s->FilePath = in;
    s->DataFileName = fileNameOf(in);
    // takeReadResult fills the state as a read does; the scale is then set to logarithmic
    // explicitly.
    takeReadResult(*s, f, r);
    s->LogScale = 1; // a read always goes to the logarithmic scale
    // The inputs are built once and captured by reference; writePdfPage calls the drawer before
    // they go out of scope.
    const ReportInputs inputs = reportInputs(*s, clock);
    const ReplaceResult w = writePdfPage(
        out, [&inputs](QPainter& p, int width, int height) { paintReport(p, width, height, inputs); },
        QString::fromStdString("detkit report " + s->DataFileName));
    // Failures name the file at fault: the input path for a refused spectrum, the output path for
    // a failed write.
    if (!w.ok)
        return {false, out + ": " + w.reason};
    return {true, {}};
}

} // namespace detkit
