// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/print_handlers.h"

#include <algorithm>

#include <QPainter>

#include "display/plot.h"
#include "display/vertical_scale.h"
#include "report/report_page.h"
#include "state/dialogs.h"
#include "state/header_state.h"

namespace detkit {

namespace {

// The number of top rows of each ruler image that paintPlotColours recolours.
constexpr int kRulerRowsWhitened = 2;

// Rebuilds the logarithmic background when LogScale is 1 and the linear one otherwise, then
// repaints the plot so the change shows.
void rebuildBackground(SharedState& s, Form& f)
{
    if (s.LogScale == 1)
        BuildLogBackground(s);
    else
        BuildLinearBackground(s);
    PaintBox1Paint(s, f);
}

// The plot's blank and the ruler's top rows in `c`, pixel by pixel.
void paintPlotColours(SharedState& s, Color c)
{
    // The loops stop at the smaller size of PlotBlank and PlotBackground, and only PlotBlank's
    // pixels are written. The rulers are recoloured across their whole width.
    PlotSurfaces& sf = s.surfaces;
    const int w = std::min(sf.PlotBlank.width(), sf.PlotBackground.width());
    const int h = std::min(sf.PlotBlank.height(), sf.PlotBackground.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            sf.PlotBlank.SetPixels(x, y, c);
    for (Canvas* ruler : {&sf.RulerBackground, &sf.RulerImage})
        for (int y = 0; y < kRulerRowsWhitened; ++y)
            for (int x = 0; x < ruler->width(); ++x)
                ruler->SetPixels(x, y, c);
}

// The screen's colours come back however the hard copy ends.
class ScreenColoursRestore {
  public:
    // The destructor puts back the black blank, white text and rebuilt background when
    // PrintSpecClick returns or throws.
    ScreenColoursRestore(SharedState& s, Form& f) : s_(s), f_(f) {}
    ~ScreenColoursRestore()
    {
        paintPlotColours(s_, clBlack);
        s_.TextColor = clWhite;
        rebuildBackground(s_, f_);
    }
    // Copies are refused, so the restore runs exactly once.
    ScreenColoursRestore(const ScreenColoursRestore&) = delete;
    ScreenColoursRestore& operator=(const ScreenColoursRestore&) = delete;

  private:
    SharedState& s_;
    Form& f_;
};

// The image on the page as large as it fits, in proportion, from the top left.
void drawImageOnPage(QPainter& painter, int width, int height, const QImage& image)
{
    // A null grab draws nothing, leaving the page blank.
    if (image.isNull())
        return;
    // The smaller ratio keeps the whole image on the page. A 1000 x 800 image on 4961 x 7016 takes
    // 4.961, giving 4961 x 3969.
    const double scale =
        std::min(static_cast<double>(width) / image.width(), static_cast<double>(height) / image.height());
    const QRectF target(0, 0, image.width() * scale, image.height() * scale);
    painter.drawImage(target, image);
}

} // namespace

std::optional<PrintDestination> choosePrintDestination(SharedState& s, Form& f, PrintService& printer)
{
    PrintDestination to;
    // An installed printer always wins. The file dialog appears only when defaultPrinter is "".
    to.printer = printer.defaultPrinter();
    if (!to.printer.empty())
        return to;
    const auto path = s.io.dialogs->saveFileName({kPdfFilter, kPdfExtension, kNoPrinterTitle});
    // A cancelled dialog and an empty file name are treated alike: a message and no destination.
    if (!path || path->empty()) {
        f.Edit1.text = "No printer: nothing printed";
        return std::nullopt;
    }
    to.pdfPath = *path;
    return to;
}

bool printPageTo(const PrintDestination& to, Form& f, PrintService& printer, const PageDrawer& draw,
                 const std::string& jobName)
{
    // A non-empty printer name chooses the printer; printPage itself uses the default printer, as
    // defaultPrinter reported it.
    if (!to.printer.empty()) {
        const PrintOutcome r = printer.printPage(draw, jobName);
        f.Edit1.text = r.ok ? "Printed on " + to.printer : "Print Error ! " + r.reason;
        return r.ok;
    }
    // The job name becomes the PDF's title.
    const ReplaceResult r = writePdfPage(to.pdfPath, draw, QString::fromStdString(jobName));
    f.Edit1.text = r.ok ? "PDF saved to " + to.pdfPath : "File Write Error ! " + r.reason;
    return r.ok;
}

void PlotLptClick(SharedState& s, Form& f, PrintService& printer, const std::vector<std::string>& resultLines)
{
    // The destination is asked first, so cancelling leaves Mem1's date untouched.
    const auto to = choosePrintDestination(s, f, printer);
    if (!to)
        return;
    // The report of an activity calculation carries the sample's date, and
    // the spectrum on display keeps it afterwards.
    if (s.ResultsShown == 1)
        CopyMem1AcquisitionDate(s);
    // `in` is taken by reference; the drawer runs only inside printPageTo, while `in` is alive.
    ReportInputs in = reportInputs(s, *s.io.clock);
    in.resultLines = resultLines;
    printPageTo(
        *to, f, printer, [&in](QPainter& p, int w, int h) { paintReport(p, w, h, in); },
        "detkit report " + s.DataFileName);
}

void PrintSpecClick(SharedState& s, Form& f, PrintService& printer, const WindowGrab& grabWindow)
{
    // Asked before the screen changes: no dialog over a half-changed plot.
    const auto to = choosePrintDestination(s, f, printer);
    if (!to)
        return;
    // Made before the colours change, so every later path, including a throw, restores them.
    ScreenColoursRestore restore(s, f);
    paintPlotColours(s, clWhite);
    s.TextColor = clBlack;
    rebuildBackground(s, f);
    // Grabbed after the rebuild, so the picture shows the plot black on white.
    const QImage window = grabWindow();
    printPageTo(
        *to, f, printer, [&window](QPainter& p, int w, int h) { drawImageOnPage(p, w, h, window); },
        "detkit hard copy");
}

} // namespace detkit
