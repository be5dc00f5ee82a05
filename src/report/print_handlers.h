// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The " Print" page's "H.Copy" and "Plot". Both print one page at once on the
// system's default printer with its current settings, no printer dialog.
// Where no printer is installed the operator is asked for a PDF file instead;
// Edit1 always says where the page went, or why it did not.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "report/pdf_page.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

struct PrintOutcome {
    bool ok = false;
    std::string reason; // one line, empty on success
};

// The printing service of the system, behind which the window puts QPrinter;
// tests put a recording one.
class PrintService {
  public:
    virtual ~PrintService() = default;
    // The name of the default printer, or "" when none is installed.
    virtual std::string defaultPrinter() = 0;
    // One page on the default printer, its settings untouched; `draw` paints
    // on the printable area in device units. Fails with a reason (the printer
    // cannot start the job, the job is aborted).
    virtual PrintOutcome printPage(const PageDrawer& draw, const std::string& jobName) = 0;
};

inline constexpr const char* kPdfFilter = "PDF(*.pdf)|*.pdf";
inline constexpr const char* kPdfExtension = "pdf";
inline constexpr const char* kNoPrinterTitle = "No printer found: the page will be written as a PDF file";

// The default printer, or without one a PDF file the operator chooses.
struct PrintDestination {
    std::string printer; // empty: pdfPath
    std::string pdfPath;
};

// Asks for a PDF file only when there is no printer. Nothing when the
// operator cancels; Edit1 then says that nothing was printed.
std::optional<PrintDestination> choosePrintDestination(SharedState& s, Form& f, PrintService& printer);

// Prints `draw` where `to` says and tells the outcome in Edit1: "Printed on
// NAME", "PDF saved to PATH", or "Print Error ! ..." / "File Write Error ! ...".
bool printPageTo(const PrintDestination& to, Form& f, PrintService& printer, const PageDrawer& draw,
                 const std::string& jobName);

// "Plot": the report page of the spectrum on display. With an activity result
// shown, WorkingHeader first takes the sample's acquisition date from Mem1.
void PlotLptClick(SharedState& s, Form& f, PrintService& printer, const std::vector<std::string>& resultLines = {});

// The window's picture, taken while the plot is black on white.
using WindowGrab = std::function<QImage()>;

// "H.Copy": the plot made black on white (PlotBlank white, the ruler's top two
// rows white, TextColor black, the background rebuilt and redrawn), the
// window's picture printed on one page scaled in proportion, then the screen
// colours restored. The restore happens whatever the printing does, also when
// it throws.
void PrintSpecClick(SharedState& s, Form& f, PrintService& printer, const WindowGrab& grabWindow);

} // namespace detkit
