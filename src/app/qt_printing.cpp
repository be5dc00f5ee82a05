// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_printing.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace detkit {

// Prints one page on the system's default printer. printPage looks that printer up, opens a
// high-resolution QPrinter and a painter on it, hands the caller's drawer the painter and the page
// size in device pixels, and returns success or a one-line reason. defaultPrinter gives the
// printer's name, or an empty string when none is installed.
std::string QtPrintService::defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    return info.isNull() ? std::string() : info.printerName().toStdString();
}

PrintOutcome QtPrintService::printPage(const PageDrawer& draw, const std::string& jobName)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return {false, "no printer is installed"};
    const std::string name = info.printerName().toStdString();
    // The printer's own paper, orientation and resolution are kept.
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(jobName));
    if (!printer.isValid())
        return {false, "the printer " + name + " is not usable"};
    QPainter painter;
    if (!painter.begin(&printer))
        return {false, "the printer " + name + " cannot start the job"};
    // The painter starts at the printable area's corner, in device pixels.
    draw(painter, printer.width(), printer.height());
    // The drawer has already run by now, but a failed end, or an error or aborted state
    // afterwards, still reports the job as not taken.
    if (!painter.end() || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        return {false, "the printer " + name + " did not take the job"};
    return {true, {}};
}

} // namespace detkit
