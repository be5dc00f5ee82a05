// SPDX-License-Identifier: GPL-3.0-or-later
// The real print service (Qt's printers, through CUPS) where the system has no
// printer: the CUPS client is pointed at a server that is not there, so the
// test does not depend on what this machine has installed.

#include <gtest/gtest.h>

#include <QDir>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include "app/qt_printing.h"
#include "platform/clock.h"
#include "report/print_handlers.h"
#include "report/report_test_support.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

class RealPrintService : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // Read by the CUPS library at its first call, which comes below.
        ::setenv("CUPS_SERVER", "/nonexistent/detkit-test-cups.sock", 1);
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QPrinterInfo::availablePrinters().isEmpty()) << "the CUPS client still found printers";
        s.io.clock = &clock;
        s.io.dialogs = &dialogs;
        test::showFallingSpectrum(s, f);
    }
    std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
    SharedState& s = *state;
    Form f;
    ManualClock clock{{2026, 12, 12, 22, 1, 2, 0}};
    ScriptedDialogs dialogs;
    QtPrintService printer;
    QTemporaryDir dir;
};

TEST_F(RealPrintService, NoPrinterIsSaidAndNothingPrinted)
{
    EXPECT_EQ(printer.defaultPrinter(), "");
    bool drawn = false;
    const PrintOutcome outcome = printer.printPage([&](QPainter&, int, int) { drawn = true; }, "detkit test");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, "no printer is installed");
    EXPECT_FALSE(drawn);

    // "Plot" then asks for a PDF; cancelled, it says that nothing was printed.
    PlotLptClick(s, f, printer);
    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(dialogs.saveCalls[0].defaultExtension, "pdf");
    EXPECT_EQ(f.Edit1.text, "No printer: nothing printed");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // Given a file, the page goes there.
    const std::string pdf = dir.filePath("report.pdf").toStdString();
    dialogs.saveAnswers.push_back(pdf);
    PlotLptClick(s, f, printer);
    EXPECT_EQ(f.Edit1.text, "PDF saved to " + pdf);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(pdf)));
}

} // namespace
} // namespace detkit
