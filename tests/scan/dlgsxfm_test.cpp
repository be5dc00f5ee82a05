// SPDX-License-Identifier: GPL-3.0-or-later
// The real "VIRE SetUp" dialog, offscreen: its controls in their start
// states, the file pick, and OK, Cancel and the refusals.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "scan/dlgsxfm.h"
#include "state/shared_state.h"
#include "support/scripted_dialogs.h"
#include "support/widget_probe.h"

namespace detkit {
namespace {

// Builds the scan set-up dialog offscreen over a ScanSettings and a ScriptedDialogs, then checks
// its widgets by object name. Each test constructs a TSXFMSetUp, finds controls with child<>,
// clicks or edits them, and reads back either the widgets or the settings the dialog was given.
// ControlRow and textOf let one table give each control's shown text and enabled state whatever
// its widget class. messageBoxesDuring collects the message boxes that a refused OK raises. Cancel
// and refused input leave the settings as they were.
struct ControlRow {
    const char* name;
    const char* text;
    // False for controls that start greyed, such as the skip option, the file name and the map
    // size and ROI fields.
    bool enabled;
};

// Buttons are tried first, so check boxes, radio buttons and push buttons all give their text.
// Group boxes give their title.
QString textOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    // Any other widget class yields an empty string, which matches only an empty expected text.
    return {};
}

TEST(Dlgsxfm, EveryControlInItsStartState)
{
    ScanSettings settings;
    ScriptedDialogs dialogs;
    TSXFMSetUp dlg(settings, dialogs);
    EXPECT_EQ(dlg.windowTitle(), "VIRE SetUp");
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(dlg.size(), QSize(372, 317));
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());

    // Texts are compared whole, so the leading space of " 512ch x 2 Bank" is part of what is
    // expected.
    const ControlRow rows[] = {
        {"McaMemSize", "MCA Memory Size", true},
        {"MemSize512", " 512ch x 2 Bank", true},
        {"MemSize1024", "1024ch x 2 Bank", true},
        {"MemSize2048", "2048ch x 2 Bank", true},
        {"McaTimers", "PreSet Time", true},
        {"VIREPreSetTime", "10", true},
        {"DispRefTimer", "100", true},
        {"ScanSkipOption", "Skip Blank[ Ref.ROI # 0 ]", false},
        {"XrayMapPara", "Elements Mapping", true},
        {"SaveRawData", "Save Spectrum Data", true},
        {"Edit3", "File Name", false},
        {"ElementMapON", "X-ray Mapping ON", true},
        {"XMapSize", "100", false},
        {"YMapSize", "100", false},
        {"MapROI1", "ROI #1", false},
        {"MapROI4", "ROI #4", false},
        {"MapROI5", "ROI #5", false},
        {"MapROI8", "ROI #8", false},
        {"OkButton", "OK", true},
        {"CancelButton", "Cancel", true},
    };
    for (const ControlRow& r : rows) {
        SCOPED_TRACE(r.name);
        QWidget* w = child<QWidget>(dlg, r.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(textOf(w), QString::fromLatin1(r.text));
        EXPECT_EQ(w->isEnabled(), r.enabled);
        // Every check box in the table must start unchecked.
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            EXPECT_FALSE(box->isChecked());
        }
    }
    // With default settings, 2048 is the memory size chosen.
    EXPECT_TRUE(child<QRadioButton>(dlg, "MemSize2048")->isChecked());
    EXPECT_EQ(child<QLineEdit>(dlg, "VIREPreSetTime")->maxLength(), 8);
    EXPECT_TRUE(child<QPushButton>(dlg, "OkButton")->isDefault());
    QStringList labels;
    for (const QLabel* l : dlg.findChildren<QLabel*>())
        labels << l->text();
    // Unnamed captions are found by their text among all labels.
    for (const char* text : {"PreSet Time", "[ x 100msec]", "ReFlesh Timer", "[ Unit : msec]", "X :", "Y :", "Pixs"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;

    // Every control and caption inside its group, none on top of another,
    // each wide enough for its text.
    const auto nameOf = [](const QWidget* w) {
        // Names a widget in failure messages: its object name, or its text when it has none.
        return (w->objectName().isEmpty() ? textOf(const_cast<QWidget*>(w)) : w->objectName()).toStdString();
    };
    // The dialog, its panel and every group box are the parents whose direct children are checked
    // against each other.
    QList<QWidget*> parents{&dlg, child<QWidget>(dlg, "DlgPanel")};
    for (QGroupBox* g : dlg.findChildren<QGroupBox*>())
        parents << g;
    for (QWidget* parent : parents) {
        QList<QWidget*> siblings;
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->objectName().isEmpty() || qobject_cast<QLabel*>(w))
                siblings << w;
        for (QWidget* w : siblings) {
            // A child's geometry is in its parent's coordinates, so containment in the rectangle
            // from (0,0) means it lies wholly inside the parent.
            EXPECT_TRUE(QRect(QPoint(0, 0), parent->size()).contains(w->geometry())) << nameOf(w);
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
                // A width below sizeHint would clip the button's or label's text.
                EXPECT_GE(w->width(), w->sizeHint().width()) << nameOf(w);
            }
            // Every ordered pair is tested, so one overlap is reported twice, once from each side.
            for (const QWidget* other : siblings)
                EXPECT_TRUE(w == other || !w->geometry().intersects(other->geometry()))
                    << nameOf(w) << " overlaps " << nameOf(other);
        }
    }
}

TEST(Dlgsxfm, LoadsTheSettingsAndCutsABankAbove2048)
{
    // The fields are channels, scan preset and refresh interval, in that order, as the checks
    // below read them back.
    ScanSettings settings{1024, 25, 250};
    ScriptedDialogs dialogs;
    {
        TSXFMSetUp dlg(settings, dialogs);
        EXPECT_TRUE(child<QRadioButton>(dlg, "MemSize1024")->isChecked());
        EXPECT_EQ(child<QLineEdit>(dlg, "VIREPreSetTime")->text(), "25");
        EXPECT_EQ(child<QLineEdit>(dlg, "DispRefTimer")->text(), "250");
    }
    // 4096 is not among the offered bank sizes, so the 2048 button is shown.
    settings.channels = 4096;
    TSXFMSetUp dlg(settings, dialogs);
    EXPECT_TRUE(child<QRadioButton>(dlg, "MemSize2048")->isChecked());
}

TEST(Dlgsxfm, SaveSpectrumDataPicksAFileNameIntoEdit3)
{
    ScanSettings settings;
    ScriptedDialogs dialogs;
    // The first pick answers with a path. The second is cancelled (nullopt).
    dialogs.openAnswers = {"/data/scan/line 4.dat", std::nullopt};
    TSXFMSetUp dlg(settings, dialogs);
    dlg.show();
    auto* box = child<QCheckBox>(dlg, "SaveRawData");
    // A click both toggles the box and opens the file pick.
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(child<QLineEdit>(dlg, "Edit3")->text(), "/data/scan/line 4.dat");
    ASSERT_EQ(dialogs.openCalls.size(), 1u);
    EXPECT_EQ(dialogs.openCalls[0].filter, ""); // any file
    // Unchecking asks again; a cancelled pick keeps the name shown.
    box->click();
    EXPECT_EQ(dialogs.openCalls.size(), 2u);
    EXPECT_EQ(child<QLineEdit>(dlg, "Edit3")->text(), "/data/scan/line 4.dat");
    // The name is only shown: OK stores the scan settings and nothing else.
    child<QPushButton>(dlg, "OkButton")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(Dlgsxfm, OkStoresOnlyAcceptedFieldsAndStaysOpenOtherwise)
{
    ScanSettings settings;
    // Copy kept to prove that Cancel and refusals change no field.
    const ScanSettings start = settings;
    ScriptedDialogs dialogs;
    {
        TSXFMSetUp dlg(settings, dialogs);
        dlg.show();
        child<QRadioButton>(dlg, "MemSize512")->setChecked(true);
        child<QLineEdit>(dlg, "VIREPreSetTime")->setText("25");
        child<QPushButton>(dlg, "CancelButton")->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(settings.channels, start.channels);
        EXPECT_EQ(settings.scanPreset, start.scanPreset);
    }
    TSXFMSetUp dlg(settings, dialogs);
    dlg.show();
    child<QRadioButton>(dlg, "MemSize512")->setChecked(true);
    // Each row pairs a preset and a refresh value with the start of the one message expected.
    // "abc" and "1.5" are not integers; "0" is below the minimum of 1.
    const struct {
        const char* preset;
        const char* refresh;
        const char* messageBegins;
    } refused[] = {{"abc", "100", "PreSet Time"},
                   {"0", "100", "PreSet Time"},
                   {"25", "0", "ReFlesh Timer"},
                   {"25", "1.5", "ReFlesh Timer"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.preset + std::string(" / ") + r.refresh);
        child<QLineEdit>(dlg, "VIREPreSetTime")->setText(r.preset);
        child<QLineEdit>(dlg, "DispRefTimer")->setText(r.refresh);
        // Exactly one message box per refused OK; the dialog stays visible, so the next row is
        // typed into the same dialog.
        const QStringList shown = messageBoxesDuring([&] { child<QPushButton>(dlg, "OkButton")->click(); });
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(r.messageBegins)) << shown[0].toStdString();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(settings.channels, start.channels);
        EXPECT_EQ(settings.scanPreset, start.scanPreset);
        EXPECT_EQ(settings.refreshInterval, start.refreshInterval);
    }
    // The 512 chosen above still stands, so the accepted OK stores 512, 25 and 250.
    child<QLineEdit>(dlg, "VIREPreSetTime")->setText("25");
    child<QLineEdit>(dlg, "DispRefTimer")->setText("250");
    child<QPushButton>(dlg, "OkButton")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(settings.channels, 512);
    EXPECT_EQ(settings.scanPreset, 25);
    EXPECT_EQ(settings.refreshInterval, 250);
}

} // namespace
} // namespace detkit
