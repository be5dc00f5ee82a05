// SPDX-License-Identifier: GPL-3.0-or-later
// The "Register" window as the operator meets it: opened from the File menu,
// the measurements of a temporary SQLite register newest first, the filter
// fields narrowing them, a bad date refused without touching the table, and
// a row's details.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include "app/activity_plot.h"
#include "app/dava.h"
#include "app/qt_dialogs.h"
#include "app/register_run.h"
#include "app/register_settings_dialog.h"
#include "app/register_window.h"
#include "register/register_backends.h"
#include "register/register_store.h"
#include "support/temporary_settings.h"
#include "support/widget_probe.h"

namespace detkit {
namespace {

// Noon of a local day, as recordedAt holds it (UTC).
std::string noonOf(const char* date)
{
    // Builds noon of the given local day and turns it into a UTC ISO string with milliseconds. For
    // example, "2026-10-02" in a zone at UTC+2 gives "2026-10-02T10:00:00.000Z", and the rows are
    // then stored with that instant.
    return QDateTime(QDate::fromString(date, Qt::ISODate), QTime(12, 0), Qt::LocalTime)
        .toUTC()
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// The fixture has settings in a temporary place, a register file inside a temporary folder, and a
// main window with its register window attached. Each test adds rows with recordMeasurements()
// before opening the window.
class RegisterWindowTest : public ::testing::Test {
  protected:
    // Members are built in declaration order before this body runs. So `settings` already
    // redirects QSettings here, and `registerPath` already points inside `files`.
    RegisterWindowTest()
    {
        // The URL is written to the settings under the same key the settings dialog test reads
        // back. It is written before wiring and showing, so the window has a register to read.
        QSettings(kSettingsOrganization, kSettingsApplication)
            .setValue("register/url", QString::fromStdString("sqlite:" + registerPath));
        // The first test relies on this wiring to reach the register window only through the main
        // window's "Register1" action.
        wireRegisterWindow(window, *registerWindow);
        window.show();
    }
    // Stored out of order: the window sorts, not the insertion.
    void recordMeasurements()
    {
        // Each row holds the four fields the filters and the order act on. The dates are
        // deliberately not in order of insertion.
        struct Row {
            const char* sample;
            const char* date;
            const char* verdict;
            const char* detector;
        } rows[] = {{"S-0412", "2026-10-02", "Below limit", "FT1"},
                    {"W-0007", "2026-10-05", "Above limit", "simulated"},
                    {"S-0413", "2026-10-01", "Above limit", "FT1"},
                    {"S-0500", "2026-10-09", "Below limit", "FT2"}};
        // The rows are written through a store of its own, made from the same "sqlite:" URL the
        // settings hold. The window can only see them by reading the file.
        const std::unique_ptr<RegisterStore> store =
            makeRegisterStore(*parseRegisterUrl("sqlite:" + registerPath).location);
        // An ASSERT in this void helper returns from the helper only. The calling test goes on and
        // then fails on its own expectations.
        ASSERT_TRUE(store->open().ok);
        for (const Row& row : rows) {
            // All other fields come from test::fullRecord, including the dead-time warning and the
            // figures that the details test looks for. Only verdict and detector are overridden
            // here.
            RegisterRecord r = test::fullRecord(row.sample, noonOf(row.date));
            r.verdict = row.verdict;
            r.detector = row.detector;
            // Each record goes in on its own, as a one-element span.
            ASSERT_TRUE(store->insert(std::span(&r, 1)).ok);
        }
    }
    // Only the text is set. No filter takes effect until show() clicks the button.
    void type(const char* edit, const char* text) { child<QLineEdit>(*registerWindow, edit)->setText(text); }
    void show() { child<QAbstractButton>(*registerWindow, "RegisterShow")->click(); }
    // The sample IDs the table shows, top to bottom.
    std::vector<std::string> samples()
    {
        // Column 1 holds the sample ID. Every row is read in display order, so the vector shows
        // both which rows pass and how they are sorted.
        auto* t = child<QTableWidget>(*registerWindow, "RegisterTable");
        std::vector<std::string> ids;
        for (int r = 0; r < t->rowCount(); ++r)
            ids.push_back(t->item(r, 1)->text().toStdString());
        return ids;
    }
    std::string message() { return child<QLabel>(*registerWindow, "RegisterMessage")->text().toStdString(); }

    // The settings are declared first, so they are built first and destroyed last, and no other
    // member ever touches the user's real settings.
    test::TemporarySettings settings;
    QTemporaryDir files;
    // This depends on `files` being declared above it. Otherwise the path would be taken from a
    // temporary folder that is not yet built.
    std::string registerPath = files.filePath("register.sqlite").toStdString();
    // The state is on the heap; the result details test says a SharedState is too large for the
    // stack.
    std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
    Form f;
    // The main window keeps references to `state` and `f`, so it must be declared after both.
    TForm1 window{*state, f};
    // The register window is a Qt child of `window` and is deleted with it, so the fixture does
    // not delete it itself.
    RegisterWindow* registerWindow = new RegisterWindow(&window); // the main window owns it
};

// The dates by sample are: S-0500 is 10-09, W-0007 is 10-05, S-0412 is 10-02, S-0413 is 10-01.
// Newest first, that is the order checked below.
TEST_F(RegisterWindowTest, FileMenuOpensItNewestFirstAndARowShowsItsDetails)
{
    recordMeasurements();
    auto* item = child<QAction>(window, "Register1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Register\u2026");
    // Before the menu item is triggered, the window exists but is hidden.
    EXPECT_FALSE(registerWindow->isVisible());
    item->trigger();
    ASSERT_TRUE(registerWindow->isVisible());
    EXPECT_EQ(registerWindow->windowTitle(), "Register");
    EXPECT_FALSE(registerWindow->isModal());
    EXPECT_EQ(samples(), (std::vector<std::string>{"S-0500", "W-0007", "S-0412", "S-0413"}));
    EXPECT_EQ(message(), "4 measurements");

    auto* details = child<QPlainTextEdit>(*registerWindow, "RegisterDetails");
    // Nothing is selected yet, so the details pane starts empty.
    EXPECT_TRUE(details->toPlainText().isEmpty());
    // In newest-first order, row 1 is W-0007, the only row on the "simulated" detector.
    child<QTableWidget>(*registerWindow, "RegisterTable")->selectRow(1);
    const std::string text = details->toPlainText().toStdString();
    EXPECT_NE(text.find("Sample ID: W-0007\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Detector: simulated\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Verdict: Above limit\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Warning: dead time above 10 %\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Cs-137  8.25 +/- 1.50"), std::string::npos) << text;
    EXPECT_NE(text.find("Corrected result (Bq/kg):\n  Cs-All  11.50 +/- 1.30"), std::string::npos) << text;
}

// Each case sets all five fields and presses Show. Both ends of the date range are inclusive:
// "from 10-02" keeps S-0412, which was recorded on 10-02. A date past every record leaves an empty
// table.
TEST_F(RegisterWindowTest, FiltersNarrowTheTable)
{
    recordMeasurements();
    registerWindow->open();
    struct Case {
        const char *from, *to, *sample, *verdict, *detector;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"", "", "", "", "", {"S-0500", "W-0007", "S-0412", "S-0413"}},
        {"2026-10-02", "", "", "", "", {"S-0500", "W-0007", "S-0412"}},
        {"", "2026-10-02", "", "", "", {"S-0412", "S-0413"}},
        {"2026-10-02", "2026-10-05", "", "", "", {"W-0007", "S-0412"}},
        {"", "", "S-04", "", "", {"S-0412", "S-0413"}},
        {"", "", "", "Above limit", "", {"W-0007", "S-0413"}},
        {"", "", "", "", "FT1", {"S-0412", "S-0413"}},
        {"", "", "S-", "Below limit", "FT2", {"S-0500"}},
        {"2026-11-01", "", "", "", "", {}},
    };
    // Every case overwrites all five fields, so no filter from one case carries into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "|" + c.to + "|" + c.sample + "|" + c.verdict + "|" + c.detector);
        type("RegisterFrom", c.from);
        type("RegisterTo", c.to);
        type("RegisterSample", c.sample);
        type("RegisterVerdict", c.verdict);
        type("RegisterDetector", c.detector);
        show();
        EXPECT_EQ(samples(), c.shown);
    }
}

// First the table is narrowed to two rows and one of them is selected. Then each bad date comes
// with an emptied sample field, which would widen the table to four rows if the filter were taken.
TEST_F(RegisterWindowTest, ABadDateIsRefusedAndChangesNothing)
{
    recordMeasurements();
    registerWindow->open();
    type("RegisterSample", "S-04");
    show();
    const std::vector<std::string> before = samples();
    ASSERT_EQ(before, (std::vector<std::string>{"S-0412", "S-0413"}));
    // A row is selected so that the details text is not empty, and a refused Show must leave it as
    // it was.
    child<QTableWidget>(*registerWindow, "RegisterTable")->selectRow(0);
    const QString details = child<QPlainTextEdit>(*registerWindow, "RegisterDetails")->toPlainText();

    // There are three refusals. 2026-02-30 is not a day on the calendar, 10/02/2026 is not in
    // YYYY-MM-DD form, and a "to" earlier than "from" is refused with both dates named.
    for (const auto& [from, to, error] :
         {std::tuple{"2026-02-30", "", "From: '2026-02-30' is not a date (YYYY-MM-DD)"},
          std::tuple{"", "10/02/2026", "To: '10/02/2026' is not a date (YYYY-MM-DD)"},
          std::tuple{"2026-10-05", "2026-10-01", "To: 2026-10-01 is before 2026-10-05"}}) {
        type("RegisterSample", ""); // would widen the list if the filter were taken
        type("RegisterFrom", from);
        type("RegisterTo", to);
        show();
        EXPECT_EQ(message(), error);
        EXPECT_EQ(samples(), before);
        EXPECT_EQ(child<QPlainTextEdit>(*registerWindow, "RegisterDetails")->toPlainText(), details);
    }
}

// A folder in place of the database file makes the next Show fail to open the register. The four
// rows that were already listed must stay.
TEST_F(RegisterWindowTest, ARegisterThatCannotBeOpenedIsSaidAndTheTableKept)
{
    recordMeasurements();
    registerWindow->open();
    ASSERT_EQ(samples().size(), 4u);
    // A folder where the database file should be.
    QSettings(kSettingsOrganization, kSettingsApplication)
        .setValue("register/url", QString::fromStdString("sqlite:" + files.path().toStdString()));
    show();
    // rfind with position 0 returns 0 only if the message starts with the prefix.
    EXPECT_EQ(message().rfind("Register Error ! ", 0), 0u) << message();
    EXPECT_EQ(samples().size(), 4u);
}

} // namespace
} // namespace detkit

namespace detkit {
namespace {

// Pixels of the plot's points and bars in a grab of the plot.
int pointPixels(QWidget& plot, QRgb colour = ActivityPlot::kPointColor)
{
    // Only exact matches of the colour are counted, so blended edge pixels do not add to the
    // count.
    const QImage image = plot.grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// With the prefix "S-04", S-0413 (10-01) is plotted before S-0412 (10-02), oldest first. A prefix
// that matches nothing empties the plot and says so.
TEST_F(RegisterWindowTest, PlotsTheCs137OfASampleIdPrefixOldestFirst)
{
    recordMeasurements();
    registerWindow->open();
    auto* plot = child<ActivityPlot>(*registerWindow, "RegisterActivityPlot");
    // Before Plot is pressed, no pixel has the point colour.
    EXPECT_EQ(pointPixels(*plot), 0);
    child<QLineEdit>(*registerWindow, "RegisterPlotPrefix")->setText("S-04");
    child<QAbstractButton>(*registerWindow, "RegisterPlot")->click();
    ASSERT_EQ(plot->series().size(), 2u);
    EXPECT_EQ(plot->series()[0].sampleId, "S-0413");
    EXPECT_EQ(plot->series()[1].sampleId, "S-0412");
    EXPECT_EQ(message(), "2 Cs-137 results plotted");
    // More than 40 pixels of the point colour show that the points were actually drawn.
    EXPECT_GT(pointPixels(*plot), 40);
    // The table keeps its own filter.
    EXPECT_EQ(samples().size(), 4u);

    // The second prefix matches no sample, so the plot must clear what it drew before.
    child<QLineEdit>(*registerWindow, "RegisterPlotPrefix")->setText("X-");
    child<QAbstractButton>(*registerWindow, "RegisterPlot")->click();
    EXPECT_TRUE(plot->series().empty());
    EXPECT_EQ(message(), "No Cs-137 results for sample IDs starting with 'X-'");
    EXPECT_EQ(pointPixels(*plot), 0);
}

// The background plot has one series for K-40 and one for Cs-All, with one point per day listed.
// The day's date is kept in sampleId. Rates are counts over seconds: 5400 / 36000 = 0.15 and 1200
// / 36000 ≈ 0.0333.
TEST_F(RegisterWindowTest, PlotsTheBackgroundCountRatePerDayOfTheMeasurementsListed)
{
    recordMeasurements();
    registerWindow->open();
    auto* plot = child<ActivityPlot>(*registerWindow, "RegisterBackgroundPlot");
    ASSERT_EQ(plot->seriesList().size(), 2u);
    const PlotSeries& k40 = plot->seriesList()[0];
    const PlotSeries& csAll = plot->seriesList()[1];
    // Four days, oldest first; the record's background: 5400 and 1200 counts in 36000 s.
    ASSERT_EQ(k40.points.size(), 4u);
    ASSERT_EQ(csAll.points.size(), 4u);
    EXPECT_EQ(k40.points.front().sampleId, "2026-10-01");
    EXPECT_EQ(k40.points.back().sampleId, "2026-10-09");
    EXPECT_DOUBLE_EQ(k40.points.front().activity, 0.15);
    EXPECT_DOUBLE_EQ(csAll.points.front().activity, 1200.0 / 36000);
    // Only 10-01 and 10-02 are consecutive days: the empty days between the
    // others are gaps in the line, not a trend through them.
    for (const PlotSeries* series : {&k40, &csAll}) {
        // Index 1 (10-02) follows 10-01 by one day and is joined. 10-05 comes three days after
        // 10-02, and 10-09 four days after 10-05, so neither is joined.
        EXPECT_TRUE(joinsPrevious(*series, 1));
        EXPECT_FALSE(joinsPrevious(*series, 2));
        EXPECT_FALSE(joinsPrevious(*series, 3));
    }
    EXPECT_GT(pointPixels(*plot, RegisterWindow::kBackgroundK40Color), 40);
    EXPECT_GT(pointPixels(*plot, RegisterWindow::kBackgroundCsAllColor), 40);

    // The filter's range narrows the days plotted.
    type("RegisterFrom", "2026-10-02");
    type("RegisterTo", "2026-10-05");
    show();
    ASSERT_EQ(plot->seriesList()[0].points.size(), 2u);
    EXPECT_EQ(plot->seriesList()[0].points.front().sampleId, "2026-10-02");
}

// A line joins points of consecutive days only, across a clock change too.
TEST(ActivityPlotLine, JoinsAPointToTheOneBeforeWithinTheSeriesReach)
{
    // One hour is 3,600,000 ms. The points sit at 0, 23, 48, 84 and 131 h, so the gaps are 23, 25,
    // 36 and 47 h.
    constexpr std::int64_t hour = 3600 * 1000;
    PlotSeries daily;
    for (const std::int64_t h : {0, 23, 48, 84, 131}) {
        ActivityPoint p;
        p.utcMs = h * hour;
        daily.points.push_back(p);
    }
    // The 36 h reach is inclusive. Index 3, exactly 36 h after index 2, is joined, while a 47 h
    // gap is not.
    daily.joinWithinMs = 36 * hour;
    EXPECT_FALSE(joinsPrevious(daily, 0)); // nothing before the first
    EXPECT_TRUE(joinsPrevious(daily, 1));  // 23 h: the day a clock goes forward
    EXPECT_TRUE(joinsPrevious(daily, 2));  // 25 h: the day it goes back
    EXPECT_TRUE(joinsPrevious(daily, 3));  // 36 h: the reach itself
    EXPECT_FALSE(joinsPrevious(daily, 4)); // 47 h: a day without records between
    // Index 5 is past the last point. It gives false rather than reading outside the series.
    EXPECT_FALSE(joinsPrevious(daily, 5)); // past the end
    PlotSeries points = daily;
    // A reach of 0 joins nothing, so the series draws as separate points.
    points.joinWithinMs = 0;
    EXPECT_FALSE(joinsPrevious(points, 1));
}

// It is a global because qInstallMessageHandler takes a plain function pointer, which cannot
// capture a local list.
QStringList* logged = nullptr;

// The handler appends each message while `logged` points at a list, and drops the message
// otherwise.
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (logged)
        logged->append(text);
}

// "Settings…" names the register the window reads; a refused URL says why
// and changes nothing; the password lands in the settings file, which only
// its owner may read, and nowhere in a message or the log.
TEST_F(RegisterWindowTest, SettingsNameTheRegisterAndKeepThePasswordToTheOwner)
{
    recordMeasurements();
    registerWindow->open();
    ASSERT_EQ(samples().size(), 4u);
    child<QAbstractButton>(*registerWindow, "RegisterSettings")->click();
    auto* dialog = child<RegisterSettingsDialog>(*registerWindow, "RegisterSettingsDialog");
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(child<QLineEdit>(*dialog, "RegisterUrl")->text().toStdString(), "sqlite:" + registerPath);
    // fill sets the URL and password and then accepts. A refused URL keeps the dialog open with
    // its message, which is how the first case is told apart.
    auto fill = [&](const std::string& url, const char* password) {
        child<QLineEdit>(*dialog, "RegisterUrl")->setText(QString::fromStdString(url));
        child<QLineEdit>(*dialog, "RegisterPassword")->setText(password);
        dialog->accept();
    };
    // A new QSettings is opened on every call, so it reads what the dialog has just written.
    auto stored = [] { return QSettings(kSettingsOrganization, kSettingsApplication).value("register/url"); };
    auto dialogMessage = [&] { return child<QLabel>(*dialog, "RegisterSettingsMessage")->text().toStdString(); };

    // A password written inside the URL is refused. The stored URL stays the original one.
    fill("postgresql://lab:Hunter-2@db/register", "");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialogMessage().rfind("Register URL: no password in the URL", 0), 0u) << dialogMessage();
    EXPECT_EQ(stored().toString().toStdString(), "sqlite:" + registerPath);

    // Another register: the window lists it at once.
    const std::string other = files.filePath("other.sqlite").toStdString();
    // The spaces around the URL are trimmed before it is stored. The new, empty register is listed
    // at once, with 0 rows.
    fill(" sqlite:" + other + " ", "");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(stored().toString().toStdString(), "sqlite:" + other);
    EXPECT_TRUE(samples().empty());
    EXPECT_EQ(message(), "0 measurements");

    // A server that does not answer, with a password.
    QStringList messages;
    // Messages are captured only while the failing connection is made. The previous handler is put
    // back before any check, so the later output is not caught.
    logged = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    child<QAbstractButton>(*registerWindow, "RegisterSettings")->click();
    fill("postgresql://lab@127.0.0.1:1/register", "Hunter-2");
    qInstallMessageHandler(previous);
    logged = nullptr;
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(message().rfind("Register Error ! ", 0), 0u) << message();
    EXPECT_EQ(message().find("Hunter-2"), std::string::npos);
    for (const QString& m : messages)
        EXPECT_FALSE(m.contains("Hunter-2")) << m.toStdString();
    // The password is kept in the settings, away from the URL, and read back through
    // registerOfSettings.
    EXPECT_EQ(registerOfSettings("").location.password, "Hunter-2");
    struct stat st {};
    const QString file = QSettings(kSettingsOrganization, kSettingsApplication).fileName();
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0);
    // The mask 0777 drops the file-type bits. 0600 means the owner can read and write, and no one
    // else has any access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Cleared: the default file in the data folder, and no password kept.
    child<QAbstractButton>(*registerWindow, "RegisterSettings")->click();
    // When the dialog is reopened, it shows the stored password.
    EXPECT_EQ(child<QLineEdit>(*dialog, "RegisterPassword")->text(), "Hunter-2");
    // An empty URL removes both the URL key and the password key.
    fill("", "");
    EXPECT_FALSE(stored().isValid());
    EXPECT_FALSE(QSettings(kSettingsOrganization, kSettingsApplication).contains("register/password"));
}

} // namespace
} // namespace detkit
