// SPDX-License-Identifier: GPL-3.0-or-later
// The "Result details" window as the operator meets it: opened from the
// "Calic" menu and the " Bq. Calic" page beside the main window, following
// every calculation and "Re Calic", the sample mass field, and the settings
// kept with QSettings (here in a temporary place, never the user's).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "analysis/analysis_fixture.h"
#include "analysis/bq_calic.h"
#include "analysis/corrected_details.h"
#include "analysis/re_calic.h"
#include "app/dava.h"
#include "app/interference_dialog.h"
#include "app/qt_dialogs.h"
#include "app/result_details_window.h"
#include "app/result_settings.h"
#include "device/link.h"
#include "device/sim/simulated_analyser.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "register/register_commands.h"
#include "register/register_entry.h"
#include "result_details_window_fixture.h"
#include "spectra/file_handlers.h"
#include "spectra/memory_view.h"
#include "spectra/sample_record.h"
#include "spectra/spectra_test_support.h"
#include "support/scripted_dialogs.h"
#include "support/temporary_settings.h"
#include "support/unmarked_driver.h"
#include "support/widget_probe.h"

namespace detkit {
namespace {

using test::ResultDetailsWindowTest;

// The window opens from the "ResultDetails1" action and from the page button. It is not modal, and
// it is placed clear of the main window's frame. With no calculation yet, the verdict says there
// is nothing to detail.
TEST_F(ResultDetailsWindowTest, OpensFromTheMenuAndThePageBesideTheMainWindow)
{
    EXPECT_FALSE(details->isVisible());
    child<QAction>(window, "ResultDetails1")->trigger();
    ASSERT_TRUE(details->isVisible());
    EXPECT_EQ(details->windowTitle(), "Result details");
    EXPECT_FALSE(details->isModal());
    EXPECT_FALSE(details->frameGeometry().intersects(window.frameGeometry()))
        << details->frameGeometry().x() << "," << details->frameGeometry().y();
    EXPECT_EQ(label("DetailsVerdict"), "No result details: no calculation to detail.");
    details->hide();
    press("ResultDetails");
    EXPECT_TRUE(details->isVisible());

    // The page's button lies inside its page, clear of every other control there.
    auto* button = child<QAbstractButton>(window, "ResultDetails");
    // The button's geometry is given in its parent's coordinates, so it is compared with the
    // page's own rect. Only direct children are compared, because they share those coordinates.
    QWidget* page = button->parentWidget();
    EXPECT_TRUE(page->rect().contains(button->geometry())) << page->height();
    for (QWidget* other : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == button)
            continue;
        EXPECT_FALSE(other->geometry().intersects(button->geometry())) << other->objectName().toStdString();
    }
}

// The background and the first sample have a real time of 36000, and the second sample 18000 with
// a weaker peak level. The table must match the freshly computed view after each calculation.
TEST_F(ResultDetailsWindowTest, FollowsEveryCalculationAndReCalic)
{
    const std::string background = write("bg.dat", 36000, 1.0, 0.0);
    const std::string first = write("first.dat", 36000, 1.0, 0.3);
    const std::string second = write("second.dat", 18000, 1.0, 0.05);
    press("ResultDetails");
    calculate(first, background);
    const auto afterFirst = shown();
    ASSERT_EQ(afterFirst.size(), 4u);
    EXPECT_EQ(afterFirst, expected());
    EXPECT_EQ(afterFirst[0][7], "yes");
    EXPECT_NE(label("DetailsVerdict").indexOf("Cs-134 + Cs-137 (General foods 100): "), -1);

    // The expert mode must not change what the table shows for the same calculation.
    press("ExpertMode");
    expectTheCalculationShown();

    // A new sample hides the results until it is calculated, then the table is its own.
    dialogs.openAnswers = {second};
    press("ReadSpec");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(label("DetailsVerdict"), "No result details: no calculation to detail.");
    press("BqCalic");
    ASSERT_EQ(s.ResultsShown, 1) << f.Edit1.text;
    expectTheCalculationShown();
    EXPECT_NE(shown(), afterFirst);
    // Written with a real time of 18000, the second file reads as "counted 1800 s".
    EXPECT_NE(label("DetailsCountingTime").indexOf("this one was counted 1800 s"), -1)
        << label("DetailsCountingTime").toStdString();
    // `errors` gathers each message given to the window's error display. Empty means no error was
    // shown along the way.
    EXPECT_TRUE(errors.isEmpty());
}

// "&Read" into memory 1 leaves the result block up, saying the sample
// changed; the details window says the same rather than pairing the new
// file's times with the counts calculated before, until the next calculation.
TEST_F(ResultDetailsWindowTest, RefusesLikeTheBlockOnceAnotherSampleIsRead)
{
    // The fixture does not wire the memory-1 handlers, so this test does.
    window.onClick("Mem1Spec", [this] { Mem1SpecClick(s, f); });
    window.onClick("Read1", [this] { Read1Click(s, f); });
    const std::string background = write("bg.dat", 36000, 1.0, 0.0);
    const std::string first = write("first.dat", 36000, 1.0, 0.3);
    press("ResultDetails");
    calculate(first, background);
    expectTheCalculationShown();

    press("Mem1Spec");
    ASSERT_TRUE(f.Mem1Spec.checked);
    dialogs.openAnswers = {write("second.dat", 36000, 1.0, 0.05)};
    child<QAction>(window, "Read1")->trigger();
    // The result block stays shown, but the status field names the changed sample. The details
    // table empties, and recording is disabled until the next calculation.
    EXPECT_EQ(s.ResultsShown, 1);
    EXPECT_EQ(f.Edit1.text, "Error ! Sample Changed");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(label("DetailsVerdict"), "No result details: memory 1 holds another sample than the one calculated.");
    EXPECT_FALSE(child<QPushButton>(*details, "RecordResult")->isEnabled());

    press("BqCalic");
    ASSERT_EQ(s.ResultsShown, 1) << f.Edit1.text;
    expectTheCalculationShown();
    EXPECT_TRUE(errors.isEmpty());
}

// The mass starts at 0.748. Changing it to 0.5 scales the Cs-All figure by 0.748 / 0.5 = 1.496,
// within 0.02 to allow for the rounding of the shown text. The new mass is saved with the sample
// and in the settings.
TEST_F(ResultDetailsWindowTest, MassFieldTakesAGoodMassAndRefusesAnythingElse)
{
    const std::string background = write("bg.dat", 36000, 1.0, 0.0);
    const std::string sample = write("rice.dat", 36000, 1.0, 0.3);
    press("ResultDetails");
    calculate(sample, background);
    EXPECT_EQ(child<QLineEdit>(*details, "SampleMass")->text(), "0.748");
    const std::string y748 = shown()[0][2];

    type("SampleMass", "0.5");
    type("SampleContainer", "U-8");
    EXPECT_EQ(s.SampleMassKg, 0.5f);
    EXPECT_EQ(s.SampleContainer, "U-8");
    EXPECT_EQ(readSampleRecord(sample).record, (SampleRecord{0.5f, "U-8"}));
    expectTheCalculationShown();
    EXPECT_NEAR(std::stod(shown()[0][2]), std::stod(y748) * 0.748 / 0.5, 0.02);
    EXPECT_EQ(QSettings(kSettingsOrganization, kSettingsApplication).value("ResultDetails/lastMassKg").toString(),
              "0.5");

    // The sample's side file is taken as raw bytes. Each refused mass must leave it byte for byte
    // the same.
    const auto sideFile = test::readRaw(sampleRecordPath(sample));
    // Text, a negative value, zero and an empty field are each refused. The field goes back to
    // 0.5, and the message names the mass that was kept.
    for (const char* bad : {"abc", "-2", "0", ""}) {
        type("SampleMass", bad);
        EXPECT_EQ(s.SampleMassKg, 0.5f) << bad;
        EXPECT_EQ(child<QLineEdit>(*details, "SampleMass")->text(), "0.5");
        EXPECT_NE(label("DetailsMessage").indexOf("is not a mass in kg above 0: the mass stays 0.5 kg"), -1)
            << label("DetailsMessage").toStdString();
        EXPECT_EQ(test::readRaw(sampleRecordPath(sample)), sideFile);
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ResultDetailsWindowTest, SettingsAreKeptBetweenRuns)
{
    // Defaults in an empty store.
    EXPECT_EQ(child<QLineEdit>(*details, "DetailsK")->text(), "1.645");
    EXPECT_EQ(child<QLineEdit>(*details, "DetailsUrel")->text(), "5");
    EXPECT_EQ(child<QComboBox>(*details, "DetailsCategory")->currentText(), "General foods 100");
    EXPECT_FALSE(child<QLineEdit>(*details, "DetailsUserLimit")->isEnabled());

    // A value that is not a number is refused, and both the setting and the field keep 1.645.
    type("DetailsK", "x");
    EXPECT_NE(label("DetailsMessage").indexOf("k must be a number"), -1);
    EXPECT_EQ(details->settings().limits.kAlpha, 1.645);
    EXPECT_EQ(child<QLineEdit>(*details, "DetailsK")->text(), "1.645");

    type("DetailsK", "2");
    type("DetailsUrel", "10");
    auto* category = child<QComboBox>(*details, "DetailsCategory");
    // setCurrentText does not emit activated, so the signal is emitted by hand, as it would be
    // when an operator picks the entry.
    category->setCurrentText("User-defined");
    emit category->activated(category->currentIndex());
    type("DetailsUserLimit", "40");
    type("SampleMass", "0.25");

    // The next run of the program.
    auto nextState = std::make_unique<SharedState>(); // large: not on the stack
    SharedState& next = *nextState;
    Form nextForm;
    TForm1 nextWindow{next, nextForm};
    // The new window is a child of nextWindow and is deleted with it at the end of the test.
    auto* nextDetails = new ResultDetailsWindow(next, &nextWindow);
    wireResultDetails(nextWindow, *nextDetails, next, nextForm);
    const ResultDetailsSettings& kept = nextDetails->settings();
    // One k field sets both kAlpha and kBeta to 2. The 10 percent is stored as 0.10.
    EXPECT_EQ(kept.limits.kAlpha, 2.0);
    EXPECT_EQ(kept.limits.kBeta, 2.0);
    EXPECT_DOUBLE_EQ(kept.limits.coefficientUrel, 0.10);
    EXPECT_EQ(kept.category, "User-defined");
    EXPECT_EQ(kept.userLimit, 40.0);
    EXPECT_EQ(next.SampleMassKg, 0.25f);
    EXPECT_TRUE(child<QLineEdit>(*nextDetails, "DetailsUserLimit")->isEnabled());
    EXPECT_NE(nextDetails->view().settings.find("limit: User-defined (40 Bq/kg)"), std::string::npos)
        << nextDetails->view().settings;
}

// Each bad value goes alone into a cleared store. Every setting loaded must then equal a
// default-built ResultDetailsSettings.
TEST(ResultSettings, NonsenseInTheStoreGivesTheDefaults)
{
    test::TemporarySettings temporary;
    QSettings store(kSettingsOrganization, kSettingsApplication);
    const ResultDetailsSettings defaults;
    struct Row {
        const char* key;
        QVariant value;
    };
    for (const Row& row : {Row{"ResultDetails/k", "abc"}, Row{"ResultDetails/k", 0}, Row{"ResultDetails/k", -1},
                           Row{"ResultDetails/coefficientUncertaintyPercent", 100},
                           Row{"ResultDetails/coefficientUncertaintyPercent", "nan"},
                           Row{"ResultDetails/limitCategory", "Caviar 5"}, Row{"ResultDetails/userLimitBqPerKg", -3}}) {
        store.clear();
        store.setValue(row.key, row.value);
        const ResultDetailsSettings s = loadResultSettings(store);
        EXPECT_EQ(s.limits.kAlpha, defaults.limits.kAlpha) << row.key;
        EXPECT_EQ(s.limits.coefficientUrel, defaults.limits.coefficientUrel) << row.key;
        EXPECT_EQ(s.category, defaults.category) << row.key;
        EXPECT_EQ(s.userLimit, defaults.userLimit) << row.key;
    }
    // The store is not cleared here. Only lastMassKg is overwritten, and each of these masses
    // loads as no mass.
    for (const QVariant& mass : {QVariant("heavy"), QVariant(0), QVariant(-0.5), QVariant("1e99")}) {
        store.setValue("ResultDetails/lastMassKg", mass);
        EXPECT_EQ(loadLastSampleMass(store), std::nullopt) << mass.toString().toStdString();
    }
    // A good mass written through saveLastSampleMass loads back unchanged.
    saveLastSampleMass(store, 0.748f);
    EXPECT_EQ(loadLastSampleMass(store), 0.748f);
}

// A stored interference set for the sample's container puts the corrected
// figures beside the limits, labelled; the limits stay as they are. Without
// a set for the container, the corrected part goes and a warning says why
// potassium matters.
TEST_F(ResultDetailsWindowTest, CorrectedSectionBesideTheLimitsWithTheContainersSet)
{
    // Each file is written with the given real time and counts, and its path is returned.
    const auto spectrum = [&](const char* name, std::int32_t realTime, std::vector<std::int32_t> counts) {
        const std::string path = files.filePath(name).toStdString();
        EXPECT_TRUE(writeSpectrumFile(path, test::headerOf(2048, realTime), counts).ok);
        return path;
    };
    const std::string bg = spectrum("bg.dat", 18000, test::spectrumLike(2048, 0.5, 0.0));
    const std::string kcl =
        spectrum("kcl.dat", 36000, test::plus(test::spectrumLike(2048, 1.0, 0.0), test::potassiumLike(2048, 20)));
    const std::string beans =
        spectrum("beans.dat", 36000, test::plus(test::spectrumLike(2048, 1.0, 0.0), test::potassiumLike(2048, 2)));
    // The interference set is made from the potassium-rich file against the background, for the
    // container "U8 100 mL". An empty string from writeInterferenceReference means it was written.
    ReferenceOutcome ref = makeInterferenceReferenceFromFiles(kcl, bg, "", "U8 100 mL");
    ASSERT_TRUE(ref.reference) << ref.reason;
    QDir().mkpath(QString::fromStdString(interferenceFolder()));
    ASSERT_EQ(writeInterferenceReference(referenceSetPath(interferenceFolder(), "U8 100 mL"), *ref.reference), "");

    child<QAction>(window, "ResultDetails1")->trigger();
    calculate(beans, bg);
    type("SampleContainer", "U8 100 mL"); // kept with the sample, after its reading
    const auto* corrected = details->findChild<QTableWidget*>("DetailsTable_corrected");
    ASSERT_NE(corrected, nullptr);
    EXPECT_TRUE(corrected->isVisible());
    ASSERT_EQ(corrected->rowCount(), 4);
    const auto cell = [](const QTableWidget* t, int r, int c) { return t->item(r, c)->text().toStdString(); };
    // Column 7 of the limits table says "yes" for Cs-All, while the corrected table says "no" for
    // the same row.
    EXPECT_EQ(cell(table(), 0, 7), "yes") << "the potassium reads as caesium";
    EXPECT_EQ(cell(corrected, 0, 0), "Cs-All");
    EXPECT_EQ(cell(corrected, 0, 7), "no");
    // The corrected Cs-All row shows the set's csAll k and u to four decimals.
    EXPECT_EQ(cell(corrected, 0, 1),
              Format("%.4f ± %.4f", ref.reference->interferers[0].csAll.k, ref.reference->interferers[0].csAll.u));
    expectTheCalculationShown(); // the limits as they were
    EXPECT_NE(label("DetailsNotes_corrected").indexOf("Corrected verdict, Cs-134 + Cs-137"), -1);
    EXPECT_EQ(label("DetailsNotes_limits").indexOf("Warning"), -1) << label("DetailsNotes_limits").toStdString();
    // Its figures are those of --analyze --interference.
    const ResultDetails d = resultDetails(s, details->settings());
    // The corrected figures are computed again through correctedDetails, and row 2, column 2 must
    // show the same number.
    const CorrectedDetails c = correctedDetails(s, d, ref.reference, {});
    EXPECT_EQ(cell(corrected, 2, 2), detailsNumber(c.rows[2].row.limits.activity));

    // A container with no stored set hides the corrected table and adds a warning to the limits
    // notes.
    type("SampleContainer", "Marinelli 1 L");
    EXPECT_FALSE(corrected->isVisible());
    EXPECT_NE(label("DetailsNotes_limits").indexOf("Warning: No interference reference set"), -1)
        << label("DetailsNotes_limits").toStdString();
}

} // namespace
} // namespace detkit
