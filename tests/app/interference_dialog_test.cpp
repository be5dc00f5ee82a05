// SPDX-License-Identifier: GPL-3.0-or-later
// "Interference references…": files picked through the injected dialogs,
// ratios computed and shown, one stored set per container name.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include "analysis/analysis_fixture.h"
#include "app/interference_dialog.h"
#include "formats/spectrum_file.h"
#include "support/reference_dialog_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/widget_probe.h"

namespace detkit {
namespace {

// The tests use the dialogs, store and settings of the shared reference-dialog fixture. SetUp adds
// three 2048-channel spectra: a potassium reference whose flat part matches the blank, a blank
// with no potassium line, and a background written with 18000 and a flat level of 0.5.
class InterferenceDialogTest : public test::ReferenceDialogFixture {
  protected:
    void SetUp() override
    {
        ReferenceDialogFixture::SetUp();
        kcl = write("kcl.dat", 36000, test::plus(test::spectrumLike(2048, 1.0, 0.0), test::potassiumLike(2048, 20)));
        blank = write("blank.dat", 36000, test::spectrumLike(2048, 1.0, 0.0));
        bg = write("bg.dat", 18000, test::spectrumLike(2048, 0.5, 0.0));
    }
    // Every table lookup in these tests goes to the "Ratios" table, by row and column.
    static QString cell(QWidget& w, int row, int column)
    {
        return ReferenceDialogFixture::cell(w, "Ratios", row, column);
    }

    std::string kcl, blank, bg;
};

TEST_F(InterferenceDialogTest, ComputesShowsAndStoresOneSetPerContainer)
{
    {
        // A new store holds no sets yet, so the container list starts empty.
        InterferenceDialog d(nullptr, dialogs, store.path().toStdString(), settings);
        EXPECT_EQ(child<QComboBox>(d, "Container")->count(), 0);
        // The scripted open answers are taken in order: the first Browse click gets the KCl file,
        // the second gets the background.
        dialogs.openAnswers = {kcl, bg};
        child<QPushButton>(d, "ReferenceFileBrowse")->click();
        child<QPushButton>(d, "BackgroundFileBrowse")->click();
        EXPECT_EQ(child<QLineEdit>(d, "ReferenceFile")->text().toStdString(), kcl);
        EXPECT_EQ(child<QLineEdit>(d, "BackgroundFile")->text().toStdString(), bg);

        // Pressing Store before any Compute is refused with a message.
        child<QPushButton>(d, "Store")->click();
        EXPECT_EQ(child<QLabel>(d, "Message")->text(), "Compute the ratios first.");
        child<QPushButton>(d, "Compute")->click();
        // shown() stays empty until Compute succeeds; on failure the message label's text is
        // printed to tell why.
        ASSERT_TRUE(d.shown()) << child<QLabel>(d, "Message")->text().toStdString();
        const SpillRatio k = d.shown()->interferers[0].csAll;
        // Row 0 is the potassium reference, with its window "1372-1513" in column 0 and its ratio
        // as k ± u with four decimals in column 1. Row 1, with no U-series file given, reads
        // "none".
        EXPECT_EQ(cell(d, 0, 0), "1372-1513");
        EXPECT_EQ(cell(d, 0, 1), QString::asprintf("%.4f ± %.4f", k.k, k.u));
        EXPECT_EQ(cell(d, 1, 0), "none");
        EXPECT_EQ(child<QLabel>(d, "ReferenceDate")->text(), "Reference measured: 2026-12-01, background 2026-12-01");

        // With the ratios computed, an empty container name is the next thing refused; a typed
        // name then stores the set.
        child<QPushButton>(d, "Store")->click();
        EXPECT_EQ(child<QLabel>(d, "Message")->text(), "Type the container/geometry name the set is for.");
        child<QComboBox>(d, "Container")->setCurrentText("U8 100 mL");
        child<QPushButton>(d, "Store")->click();
        EXPECT_EQ(child<QLabel>(d, "Message")->text(), "Stored as the set of \"U8 100 mL\".");
        // The set is found only under the name it was stored with; another name gives nothing.
        const auto stored = storedInterferenceReference(store.path().toStdString(), "U8 100 mL");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->interferers[0].csAll.k, k.k);
        EXPECT_FALSE(storedInterferenceReference(store.path().toStdString(), "Marinelli"));

        // A reference with no potassium gives the reason, and nothing to store.
        dialogs.openAnswers = {blank};
        child<QPushButton>(d, "ReferenceFileBrowse")->click();
        child<QPushButton>(d, "Compute")->click();
        // A failed Compute leaves nothing shown and empties the ratio cell that held the earlier
        // result.
        EXPECT_FALSE(d.shown());
        EXPECT_NE(child<QLabel>(d, "Message")->text().indexOf("no clear net counts"), -1);
        EXPECT_EQ(cell(d, 0, 1), "");
    }
    // Opened again: the stored set of the first container is listed and shown.
    InterferenceDialog again(nullptr, dialogs, store.path().toStdString(), settings);
    // The reopened dialog lists the single stored container, selects it and shows its set without
    // a Compute.
    ASSERT_EQ(child<QComboBox>(again, "Container")->count(), 1);
    EXPECT_EQ(child<QComboBox>(again, "Container")->currentText(), "U8 100 mL");
    ASSERT_TRUE(again.shown());
    EXPECT_FALSE(cell(again, 0, 1).isEmpty());
    EXPECT_EQ(child<QLabel>(again, "Message")->text(), "The stored set of this container.");
}

TEST_F(InterferenceDialogTest, TheBackgroundAgeThatWarnsIsKept)
{
    // With nothing stored, the age limit reads as 30 days. The spin box change to 90 is in the
    // settings once the dialog is gone, and a new dialog reads it back.
    EXPECT_EQ(qualitySettingsFrom(settings).maxBackgroundAgeDays, 30);
    {
        InterferenceDialog d(nullptr, dialogs, store.path().toStdString(), settings);
        QSpinBox* age = child<QSpinBox>(d, "BackgroundAgeDays");
        EXPECT_EQ(age->value(), 30);
        age->setValue(90);
    }
    EXPECT_EQ(qualitySettingsFrom(settings).maxBackgroundAgeDays, 90);
    InterferenceDialog again(nullptr, dialogs, store.path().toStdString(), settings);
    EXPECT_EQ(child<QSpinBox>(again, "BackgroundAgeDays")->value(), 90);
    // A stored value that is not a number is ignored, and the 30-day default is returned.
    settings.setValue("Interference/backgroundAgeDays", "soon");
    EXPECT_EQ(qualitySettingsFrom(settings).maxBackgroundAgeDays, 30);
}

// The thorium-series reference: its own row, and every reference's ratios
// into the others' windows.
TEST_F(InterferenceDialogTest, ThoriumReferenceAndCrossRatiosAreShown)
{
    // Two Gaussian lines go on the flat spectrum: height 300 at channel 925 with width 25, and
    // height 150 at channel 574 with width 15.
    std::vector<double> thoriumLine(2048);
    for (int i = 0; i < 2048; ++i)
        thoriumLine[static_cast<std::size_t>(i)] = 300.0 * std::exp(-0.5 * std::pow((i - 925.0) / 25.0, 2)) +
                                                   150.0 * std::exp(-0.5 * std::pow((i - 574.0) / 15.0, 2));
    const std::string thorium = write("th.dat", 36000, test::plus(test::spectrumLike(2048, 1.0, 0.0), thoriumLine));
    InterferenceDialog d(nullptr, dialogs, store.path().toStdString(), settings);
    // Typing the paths into the fields takes the place of the Browse buttons, since Compute reads
    // the fields.
    child<QLineEdit>(d, "ReferenceFile")->setText(QString::fromStdString(kcl));
    child<QLineEdit>(d, "BackgroundFile")->setText(QString::fromStdString(bg));
    child<QLineEdit>(d, "ThSeriesFile")->setText(QString::fromStdString(thorium));
    child<QPushButton>(d, "Compute")->click();
    ASSERT_TRUE(d.shown()) << child<QLabel>(d, "Message")->text().toStdString();
    // With a Th-series file there are two interferers, potassium at index 0 and thorium at index
    // 1, shown in table rows 0 and 2.
    ASSERT_EQ(d.shown()->interferers.size(), 2u);
    const InterfererRatios& th = d.shown()->interferers[1];
    EXPECT_EQ(cell(d, 1, 0), "none"); // no U-series
    EXPECT_EQ(cell(d, 2, 0), "866-985");
    EXPECT_EQ(cell(d, 2, 1), QString::asprintf("%.4f ± %.4f", th.csAll.k, th.csAll.u));
    // Column 5 holds the ratios into the Th-series window. Potassium's spill into it is formatted
    // like the other ratios, and the thorium row's ratio into its own window is exactly "1".
    const SpillRatio kIntoTh = d.shown()->interferers[0].cross.at(kThSeriesInterferer);
    EXPECT_EQ(cell(d, 0, 5), QString::asprintf("%.4f ± %.4f", kIntoTh.k, kIntoTh.u));
    EXPECT_GT(kIntoTh.k, 0.05); // K-40's Compton counts under Ac-228's lines
    EXPECT_EQ(cell(d, 2, 5), "1");
    EXPECT_EQ(cell(d, 0, 4), "");
}

TEST_F(InterferenceDialogTest, TheReleaseOfThePlausibilityCheckIsKept)
{
    // Before anything is stored, the release defaults to 2011-03-11 with ratio 1.0.
    EXPECT_EQ(qualitySettingsFrom(settings).releaseDate, "2011-03-11");
    EXPECT_EQ(qualitySettingsFrom(settings).releaseRatio, 1.0);
    {
        InterferenceDialog d(nullptr, dialogs, store.path().toStdString(), settings);
        QLineEdit* date = child<QLineEdit>(d, "ReleaseDate");
        QLineEdit* ratio = child<QLineEdit>(d, "ReleaseRatio");
        EXPECT_EQ(date->text(), "2011-03-11");
        date->setText("1986-04-26");
        ratio->setText("0.5");
        // Finishing the edit of either field stores the date and the ratio together.
        emit ratio->editingFinished();
        EXPECT_EQ(qualitySettingsFrom(settings).releaseDate, "1986-04-26");
        EXPECT_EQ(qualitySettingsFrom(settings).releaseRatio, 0.5);
        // Not a date, not a ratio: said in red, the kept release unchanged.
        for (const auto& [typedDate, typedRatio] :
             {std::pair{"1986-02-30", "0.5"}, std::pair{"1986-04-26", "half"}, std::pair{"1986-04-26", "-1"}}) {
            // Each pair has one bad field: 30 February, a word for the ratio, or a negative ratio.
            // The message names the values still kept.
            date->setText(typedDate);
            ratio->setText(typedRatio);
            emit date->editingFinished();
            EXPECT_NE(child<QLabel>(d, "Message")->text().indexOf("kept 1986-04-26, 0.5"), -1) << typedDate;
            EXPECT_EQ(qualitySettingsFrom(settings).releaseDate, "1986-04-26");
            EXPECT_EQ(qualitySettingsFrom(settings).releaseRatio, 0.5);
        }
    }
    InterferenceDialog again(nullptr, dialogs, store.path().toStdString(), settings);
    EXPECT_EQ(child<QLineEdit>(again, "ReleaseDate")->text(), "1986-04-26");
    EXPECT_EQ(child<QLineEdit>(again, "ReleaseRatio")->text(), "0.5");
    // A stored value that makes no sense gives the default.
    settings.setValue("Interference/releaseDate", "yesterday");
    settings.setValue("Interference/releaseRatio", "0");
    EXPECT_EQ(qualitySettingsFrom(settings).releaseDate, "2011-03-11");
    EXPECT_EQ(qualitySettingsFrom(settings).releaseRatio, 1.0);
}

} // namespace
} // namespace detkit
