// SPDX-License-Identifier: GPL-3.0-or-later
// "Calibration…": references picked through the injected dialogs, the
// coefficients computed and shown against the factory's, one stored
// calibration per container; and the window's calculation taking it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include "analysis/analysis_fixture.h"
#include "analysis/result_details.h"
#include "app/calibration_dialog.h"
#include "display/result_block.h"
#include "formats/spectrum_file.h"
#include "support/reference_dialog_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/widget_probe.h"

namespace detkit {
namespace {

// The background is flat at 10 counts per channel. The Cs reference adds 1000 counts to each of
// channels 624–628, which is 5 × 1000 = 5000 counts. The KCl reference adds 600 counts to each of
// channels 1436–1440, which is 3000 counts.
class CalibrationDialogTest : public test::ReferenceDialogFixture {
  protected:
    void SetUp() override
    {
        ReferenceDialogFixture::SetUp();
        std::vector<std::int32_t> cs = flat, kcl = flat;
        for (int c = 624; c <= 628; ++c)
            cs[static_cast<std::size_t>(c)] += 1000; // 5 count/s over 1000 s
        for (int c = 1436; c <= 1440; ++c)
            kcl[static_cast<std::size_t>(c)] += 600; // 3 count/s
        bg = write("bg.dat", flat);
        csFile = write("cs.dat", cs);
        kclFile = write("kcl.dat", kcl);
    }
    // Every reference here is counted for 1000 s.
    std::string write(const char* name, const std::vector<std::int32_t>& counts)
    {
        return ReferenceDialogFixture::write(name, 10000, counts);
    }
    static QString cell(QWidget& w, int row, int column)
    {
        // Reads a cell of the dialog's table named "Coefficients".
        return ReferenceDialogFixture::cell(w, "Coefficients", row, column);
    }
    static QString message(QWidget& w) { return child<QLabel>(w, "Message")->text(); }
    // These folders sit inside the store and are not created here. The second test shows that the
    // calibration folder is missing until mkpath runs.
    std::string folder() const { return store.filePath("calibration").toStdString(); }
    std::string interference() const { return store.filePath("interference").toStdString(); }

    const std::vector<std::int32_t> flat = std::vector<std::int32_t>(2048, 10);
    std::string bg, csFile, kclFile;
};

TEST_F(CalibrationDialogTest, ComputesShowsAndStoresTheContainersCalibration)
{
    // Compute is clicked first with nothing filled in, to check that it asks for the container and
    // background before anything else.
    CalibrationDialog d(nullptr, dialogs, folder(), interference(), settings);
    child<QPushButton>(d, "Compute")->click();
    EXPECT_EQ(message(d), "Name the container and choose its background first.");
    child<QComboBox>(d, "Container")->setCurrentText("Cup 100 mL");
    // The three answers are listed in the order of the three Browse clicks that follow.
    dialogs.openAnswers = {bg, csFile, kclFile};
    child<QPushButton>(d, "BackgroundFileBrowse")->click();
    child<QPushButton>(d, "Cs137FileBrowse")->click();
    child<QPushButton>(d, "KclFileBrowse")->click();
    child<QLineEdit>(d, "Cs137Bq")->setText("400");
    // A relative uncertainty that is not a number makes Compute refuse, and nothing is shown.
    child<QLineEdit>(d, "Cs137URel")->setText("a few");
    child<QLineEdit>(d, "Cs137Date")->setText("2026-12-01");
    child<QLineEdit>(d, "KclMass")->setText("0.25");
    child<QPushButton>(d, "Compute")->click();
    EXPECT_EQ(message(d), "Type the activity in Bq and its relative uncertainty (0.03).");
    EXPECT_FALSE(d.shown());
    child<QLineEdit>(d, "Cs137URel")->setText("0.03");
    child<QPushButton>(d, "Compute")->click();
    ASSERT_TRUE(d.shown()) << message(d).toStdString();
    // Cs-All: 400 Bq / 5 count/s = 80, 0.75 of the factory's 106.73: far, so a warning.
    EXPECT_EQ(cell(d, 1, 0), "80 ± 2.81");
    // Row 1 was computed from the Cs reference itself, while row 2 was derived by scaling. Column
    // 2 holds the ratio to the factory value, 80 / 106.73 = 0.7496, shown as 0.750.
    EXPECT_EQ(cell(d, 1, 1), "measured");
    EXPECT_EQ(cell(d, 1, 2), "0.750");
    EXPECT_EQ(cell(d, 2, 1), "scaled");
    // K-40: 250 g x 16.634 Bq/g / 3 count/s = 1386.1.
    EXPECT_EQ(cell(d, 0, 0).left(6), "1386.1");
    EXPECT_TRUE(message(d).contains("Cs-All is 0.75 times the factory's")) << message(d).toStdString();

    // Storing writes both the container's calibration and, from the same KCl file, its
    // interference reference. The stored calibration must equal the one shown.
    child<QPushButton>(d, "Store")->click();
    EXPECT_EQ(message(d), "Stored as the calibration of \"Cup 100 mL\". The KCl measurement is its interference "
                          "reference too.");
    const CalibrationOutcome stored = storedContainerCalibration(folder(), "Cup 100 mL");
    ASSERT_TRUE(stored.calibration) << stored.reason;
    EXPECT_EQ(*stored.calibration, *d.shown());
    EXPECT_TRUE(readInterferenceReference(referenceSetPath(interference(), "Cup 100 mL")).reference);

    // A name changed after Compute is not stored under the new name.
    child<QComboBox>(d, "Container")->setCurrentText("Beaker");
    child<QPushButton>(d, "Store")->click();
    EXPECT_EQ(message(d), "The container's name changed since Compute: compute again.");
    EXPECT_FALSE(storedContainerCalibration(folder(), "Beaker").calibration);

    // The age that warns is kept with the settings.
    child<QSpinBox>(d, "MaxCalibrationAgeDays")->setValue(180);
    EXPECT_EQ(calibrationAgeFrom(settings), 180);
    CalibrationDialog again(nullptr, dialogs, folder(), interference(), settings);
    EXPECT_EQ(child<QComboBox>(again, "Container")->itemText(0), "Cup 100 mL");
}

TEST_F(CalibrationDialogTest, TheWindowsCalculationTakesTheStoredCalibrationOfTheSamplesContainer)
{
    std::vector<std::int32_t> sample = flat;
    // Each of the Cs channels 624–628 gets 400 extra counts, so the sample has a Cs-All signal.
    for (int c = 624; c <= 628; ++c)
        sample[static_cast<std::size_t>(c)] += 400;
    const std::string sampleFile = write("sample.dat", sample);
    auto w = test::analyseInWindow(sampleFile, bg);
    SharedState& s = *w->state;
    ASSERT_EQ(s.ResultsShown, 1);
    const ResultDetails factory = resultDetails(s, {});
    // Without a stored calibration, the Cs-All coefficient is the factory's 106.73 divided by the
    // sample mass.
    EXPECT_EQ(factory.rows[0].w, 106.73 / s.SampleMassKg);
    EXPECT_EQ(calibrationLabel(factory.calibration), "factory calibration");

    // The same command must exit with 1 while the folder is missing, and with 0 once it exists.
    ASSERT_TRUE(makeCalibrationCommand({bg,
                                        referenceSetPath(folder(), "Cup"),
                                        "Cup",
                                        "2026-12-01",
                                        {{CalibrationKind::cs137, csFile, 400, 0.03, "2026-12-01", 0}}})
                    .exitCode == 1); // the folder is not there yet
    QDir().mkpath(QString::fromStdString(folder()));
    ASSERT_EQ(makeCalibrationCommand({bg,
                                      referenceSetPath(folder(), "Cup"),
                                      "Cup",
                                      "2026-12-01",
                                      {{CalibrationKind::cs137, csFile, 400, 0.03, "2026-12-01", 0}}})
                  .exitCode,
              0);
    s.SampleContainer = "Cup";
    // An empty return means the stored calibration was taken, and `active` confirms it.
    EXPECT_EQ(useStoredCalibration(s, folder(), 365), "");
    ASSERT_TRUE(s.Calibration.active);
    const ResultDetails calibrated = resultDetails(s, {});
    // The stored Cs-All coefficient, 400 Bq / 5 count/s = 80, is divided by the sample mass.
    EXPECT_NEAR(calibrated.rows[0].w, 80.0 / s.SampleMassKg, 1e-9);
    EXPECT_NEAR(calibrated.rows[0].uRelW, 0.0351112517578055, 1e-9);
    EXPECT_EQ(calibrationLabel(calibrated.calibration),
              "container \"Cup\", 2026-12-01 (" + referenceSetPath(folder(), "Cup") + ")");
    // The block is evaluated with the same coefficients: its Cs-All row is 80 / 106.73 of the factory's.
    const ActivityEvaluation block = shownActivities(s);
    // Calibration is reset to the factory values to get a baseline. The calibrated activity must
    // be 80 / 106.73 ≈ 0.7496 of it.
    s.Calibration = {};
    const ActivityEvaluation before = shownActivities(s);
    ASSERT_TRUE(block.results && before.results);
    EXPECT_NEAR((*block.results)[0].activity, (*before.results)[0].activity * 80 / 106.73, 0.01);

    // A damaged file: refused with the reason, and the factory's used.
    QFile damaged(QString::fromStdString(referenceSetPath(folder(), "Cup")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{ not json");
    damaged.close();
    // A file that does not parse gives a reason containing "not JSON" and leaves the factory
    // calibration in use.
    EXPECT_NE(useStoredCalibration(s, folder(), 365).find("not JSON"), std::string::npos);
    EXPECT_FALSE(s.Calibration.active);
}

} // namespace
} // namespace detkit
