// SPDX-License-Identifier: GPL-3.0-or-later
// "Plot" and "H.Copy" as the operator meets them: on a printer, without one
// (a PDF named in a dialog), with a printer that fails; the hard copy always
// gives the screen its colours back.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "display/plot.h"
#include "display/vertical_scale.h"
#include "platform/clock.h"
#include "report/print_handlers.h"
#include "report_test_support.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

// A printer that draws each page into an image of a small page, or fails.
class RecordingPrinter final : public PrintService {
  public:
    std::string name = "Office";
    std::string failure; // non-empty: every job fails with it
    std::vector<QImage> pages;
    std::vector<std::string> jobs;

    std::string defaultPrinter() override { return name; }
    PrintOutcome printPage(const PageDrawer& draw, const std::string& jobName) override
    {
        // The job name is recorded before the failure check, so a failing job still shows up in
        // `jobs` while adding nothing to `pages`.
        jobs.push_back(jobName);
        if (!failure.empty())
            return {false, failure};
        // The page is 620 units wide; HardCopyPageIsTheWindowScaledInProportion relies on this
        // width for its scaling arithmetic.
        QImage page(620, 877, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        draw(painter, page.width(), page.height());
        // The painter is ended before the image is stored, so the drawing is complete in the copy
        // kept in `pages`.
        painter.end();
        pages.push_back(page);
        return {true, {}};
    }
};

struct PrintFixture : ::testing::Test {
    // `s` binds to the object `state` owns. That is valid because members are initialised in
    // declaration order and `state` is declared first.
    std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
    SharedState& s = *state;
    Form f;
    ManualClock clock{{2026, 12, 12, 22, 1, 2, 0}};
    ScriptedDialogs dialogs;
    RecordingPrinter printer;
    // Every PDF path the tests hand to the dialogs lies inside this directory, so written files go
    // away with the fixture.
    QTemporaryDir dir;

    void SetUp() override
    {
        // The clock and the scripted dialogs are wired into the state before any handler runs, so
        // saving asks `dialogs` and never a real window.
        s.io.clock = &clock;
        s.io.dialogs = &dialogs;
        // A spectrum is put on screen first, so "Plot" has a trace to draw. The ink count in
        // PlotGoesToTheDefaultPrinter depends on it.
        test::showFallingSpectrum(s, f);
    }
};

TEST_F(PrintFixture, PlotGoesToTheDefaultPrinter)
{
    PlotLptClick(s, f, printer);
    ASSERT_EQ(printer.pages.size(), 1u);
    EXPECT_EQ(f.Edit1.text, "Printed on Office");
    EXPECT_TRUE(dialogs.saveCalls.empty());
    // More than 1000 non-white pixels shows that the page carries a drawn spectrum and is not just
    // a blank white page.
    EXPECT_GT(test::inkPixels(printer.pages[0]), 1000);
}

TEST_F(PrintFixture, PlotWithoutAPrinterAsksForAPdf)
{
    printer.name.clear();
    const std::string path = dir.filePath("report.pdf").toStdString();
    // This is the answer the scripted save dialog gives, taken in queue order.
    dialogs.saveAnswers.push_back(path);
    PlotLptClick(s, f, printer);
    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(dialogs.saveCalls[0].defaultExtension, "pdf");
    // The dialog says why it asks for a file where a printer was expected.
    EXPECT_EQ(dialogs.saveCalls[0].title, "No printer found: the page will be written as a PDF file");
    EXPECT_EQ(f.Edit1.text, "PDF saved to " + path);
    // When the page goes to a PDF, the printer is never asked to start a job.
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(test::pdfPageCount(test::contentsOf(path)), 1);
}

TEST_F(PrintFixture, NoPrinterAndNoFileNamePrintsNothingAndSaysSo)
{
    printer.name.clear();
    PlotLptClick(s, f, printer); // the dialog is cancelled
    EXPECT_EQ(f.Edit1.text, "No printer: nothing printed");
    // A cancelled dialog leaves no file behind in the temporary directory.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A seam test: the recording printer fails as told; the real print service's
// "no printer" is tested in the app tests.
TEST_F(PrintFixture, SeamAFailingPrinterIsNamedInTheStatusField)
{
    printer.failure = "the printer Office cannot start the job";
    PlotLptClick(s, f, printer);
    EXPECT_EQ(f.Edit1.text, "Print Error ! the printer Office cannot start the job");
}

TEST_F(PrintFixture, PdfThatCannotBeWrittenSaysWhy)
{
    printer.name.clear();
    // The subdirectory "gone" is never created, so writing the PDF into it fails.
    dialogs.saveAnswers.push_back(dir.filePath("gone/report.pdf").toStdString());
    PlotLptClick(s, f, printer);
    // `rfind` from position 0 checks only the prefix, because the reason that follows it comes
    // from the file writer.
    EXPECT_EQ(f.Edit1.text.rfind("File Write Error ! ", 0), 0u) << f.Edit1.text;
}

TEST_F(PrintFixture, ReportAfterACalculationCarriesTheSampleDate)
{
    // Memory `viewMem1` holds the sample whose acquisition date should reach the report; the
    // working header gets different values so any copy is visible.
    SpectrumHeader& sample = s.mem(viewMem1).header;
    sample.acqYear = 2025;
    sample.acqMonth = 11;
    sample.acqDay = 30;
    sample.acqHour = 8;
    sample.acqMinute = 15;
    sample.acqSecond = 59;
    s.WorkingHeader.acqYear = 2026;
    s.WorkingHeader.acqSecond = 1;
    s.WorkingHeader.liveTime = 4242;

    // With no results shown, the working header keeps its own date.
    s.ResultsShown = 0;
    PlotLptClick(s, f, printer);
    EXPECT_EQ(s.WorkingHeader.acqYear, 2026);

    // With results shown, the sample's acquisition date and time replace the working header's. The
    // checks below cover all six fields.
    s.ResultsShown = 1;
    PlotLptClick(s, f, printer);
    EXPECT_EQ(s.WorkingHeader.acqYear, 2025);
    EXPECT_EQ(s.WorkingHeader.acqMonth, 11);
    EXPECT_EQ(s.WorkingHeader.acqDay, 30);
    EXPECT_EQ(s.WorkingHeader.acqHour, 8);
    EXPECT_EQ(s.WorkingHeader.acqMinute, 15);
    EXPECT_EQ(s.WorkingHeader.acqSecond, 59);
    EXPECT_EQ(s.WorkingHeader.liveTime, 4242); // only the date moves
    EXPECT_EQ(printer.pages.size(), 2u);
}

// What the screen shows with its usual colours.
struct ScreenPicture {
    // Each image is a deep copy, so later painting on the surfaces cannot change the snapshot
    // taken before the hard copy.
    QImage paintBox, plotBlank, ruler, rulerBackground;
    Color textColor;
    explicit ScreenPicture(const SharedState& s)
        : paintBox(s.surfaces.PaintBox.image().copy()), plotBlank(s.surfaces.PlotBlank.image().copy()),
          ruler(s.surfaces.RulerImage.image().copy()), rulerBackground(s.surfaces.RulerBackground.image().copy()),
          textColor(s.TextColor)
    {
    }
    bool operator==(const ScreenPicture& o) const
    {
        return paintBox == o.paintBox && plotBlank == o.plotBlank && ruler == o.ruler &&
               rulerBackground == o.rulerBackground && textColor == o.textColor;
    }
};

TEST_F(PrintFixture, HardCopyIsBlackOnWhiteAndTheScreenComesBack)
{
    struct Case {
        const char* name;
        bool logScale;
        bool printerMissing;
        const char* failure;
        bool grabThrows;
    } cases[] = {
        {"printer, log scale", true, false, "", false},
        {"printer, linear scale", false, false, "", false},
        {"PDF without a printer", true, true, "", false},
        {"failing printer", true, false, "the printer Office is out of paper", false},
        {"grab throws", false, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The background is rebuilt for every case, so each case starts from its own scale and not
        // from what the previous case left behind.
        if (c.logScale)
            BuildLogBackground(s);
        else
            BuildLinearBackground(s);
        PaintBox1Paint(s, f);
        const ScreenPicture before(s);
        // A fresh printer for every case drops the pages, jobs and failure text of the cases
        // before it.
        printer = RecordingPrinter();
        printer.failure = c.failure;
        if (c.printerMissing) {
            printer.name.clear();
            // Each case gets its own PDF file name, so no two cases write the same file.
            dialogs.saveAnswers.push_back(dir.filePath(QString("copy-%1.pdf").arg(c.name)).toStdString());
        }

        int grabs = 0;
        // The grab runs while the hard copy is being made, so its checks see the print colours,
        // not the screen's.
        const WindowGrab grab = [&]() -> QImage {
            ++grabs;
            // While the picture is taken: white plot, black labels, white ruler rows.
            EXPECT_EQ(s.TextColor, clBlack);
            EXPECT_EQ(s.surfaces.PlotBlank.Pixels(100, 100), clWhite);
            EXPECT_EQ(s.surfaces.RulerBackground.Pixels(50, 1), clWhite);
            EXPECT_EQ(s.surfaces.PaintBox.Pixels(16 + 300, 5 + 200), clWhite);
            EXPECT_EQ(s.LogScale, c.logScale ? 1 : 0);
            // A throwing grab checks that the screen is restored even when the handler leaves by
            // an exception.
            if (c.grabThrows)
                throw std::runtime_error("window gone");
            return s.surfaces.PaintBox.image().copy();
        };
        if (c.grabThrows)
            EXPECT_THROW(PrintSpecClick(s, f, printer, grab), std::runtime_error);
        else
            PrintSpecClick(s, f, printer, grab);
        // Every case grabs exactly once, including the failing printer, the PDF and the throwing
        // grab.
        EXPECT_EQ(grabs, 1);
        EXPECT_TRUE(ScreenPicture(s) == before);
        // Black pixels at the plot's far corner and along the ruler rows show the usual screen
        // colours are back, not the white used for printing.
        EXPECT_EQ(s.surfaces.PlotBlank.Pixels(511, 311), clBlack);
        EXPECT_EQ(s.surfaces.RulerBackground.Pixels(0, 0), clBlack);
        EXPECT_EQ(s.surfaces.RulerBackground.Pixels(511, 1), clBlack);
        if (c.failure[0] != '\0') {
            EXPECT_EQ(f.Edit1.text, std::string("Print Error ! ") + c.failure);
        } else if (!c.printerMissing && !c.grabThrows) {
            EXPECT_EQ(printer.pages.size(), 1u);
        }
    }
}

TEST_F(PrintFixture, HardCopyPageIsTheWindowScaledInProportion)
{
    const WindowGrab grab = [] {
        // An all-black window makes the printed area easy to find: black where the window lands on
        // the page, white below it.
        QImage window(729, 402, QImage::Format_RGB32);
        window.fill(Qt::black);
        return window;
    };
    PrintSpecClick(s, f, printer, grab);
    ASSERT_EQ(printer.pages.size(), 1u);
    const QImage& page = printer.pages[0];
    // 620 units wide: the window fills the width, 402 x 620 / 729 = 341 rows high.
    EXPECT_EQ(page.pixel(619, 0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(page.pixel(300, 339) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(page.pixel(300, 343) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(PrintFixture, HardCopyWithoutPrinterOrFileLeavesTheScreenAlone)
{
    printer.name.clear();
    const ScreenPicture before(s);
    int grabs = 0;
    PrintSpecClick(s, f, printer, [&] {
        ++grabs;
        return QImage();
    });
    // With no printer and a cancelled dialog, the handler never grabs and never recolours the
    // screen.
    EXPECT_EQ(grabs, 0);
    EXPECT_EQ(f.Edit1.text, "No printer: nothing printed");
    EXPECT_TRUE(ScreenPicture(s) == before);
}

} // namespace
} // namespace detkit
