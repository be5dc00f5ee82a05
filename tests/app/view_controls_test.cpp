// SPDX-License-Identifier: GPL-3.0-or-later
// The view controls of the main window as an operator meets them: one font,
// labels under the plot that show their whole number, the scroll bar's
// arrows, a press on the plot, and the ROI, calibration and FWHM pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>

#include "app/paint_box_widget.h"
#include "app/program.h"
#include "app/shell.h"
#include "platform/clock.h"
#include "support/widget_probe.h"

namespace detkit {
namespace {

// Tests the main window's view controls the way an operator uses them. ViewControls starts a whole
// Program with the simulator and drives its widgets by name through events and signals.
// WindowLayout builds a bare TForm1 with a manual clock, so the tests can set form texts and check
// where the labels land. Each test gets a fresh fixture, so state changed in one test (scroll
// position, regions, calibration) never carries into another.
Options simulated()
{
    Options o;
    o.simulate = true;
    return o;
}

class ViewControls : public ::testing::Test {
  protected:
    ViewControls() { w.show(); }
    template <class T = QWidget> T* get(const char* name) { return child<T>(w, name); }
    QString text(const char* label) { return get<QLabel>(label)->text(); }
    void press(QWidget* target, QPoint at)
    {
        QMouseEvent e(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    void type(const char* edit, const QString& t)
    {
        auto* e = get<QLineEdit>(edit);
        e->setText(t);
        // setText alone never emits textEdited, so the signal is emitted by hand and code
        // connected to it runs as it would after keyboard input.
        emit e->textEdited(t);
    }
    void choose(const char* combo, int item)
    {
        auto* box = get<QComboBox>(combo);
        box->setCurrentIndex(item);
        // setCurrentIndex emits no activated signal; Qt sends that only on user choice, so it is
        // emitted here.
        emit box->activated(item);
    }

    // program must stay declared before w: members are built in declaration order, and w binds to
    // the window program already holds.
    Program program{simulated()};
    TForm1& w = program.window();
};

TEST_F(ViewControls, OneFontForPagesMenusAndLabels)
{
    const QFont expected = TForm1::programFont();
    // Only the family and a 12-pixel size are compared, so a font that differs in weight or style
    // still passes.
    const auto same = [&](const QFont& f) { return f.family() == expected.family() && f.pixelSize() == 12; };
    EXPECT_TRUE(same(get<QAbstractButton>("McaOpen")->font()))
        << get<QAbstractButton>("McaOpen")->font().toString().toStdString();
    EXPECT_TRUE(same(get<QLineEdit>("EditROILow")->font()));
    EXPECT_TRUE(same(get<QLabel>("Label7")->font()));
    QMenu* file = w.menuBar()->findChild<QMenu*>("File1");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(same(file->font())) << file->font().toString().toStdString();
}

TEST_F(ViewControls, ExpandScrollAndAPressOnThePlot)
{
    get<QAbstractButton>("Expand")->click();
    EXPECT_EQ(text("Label1"), "512ch");
    // Expand shows a window of 1024 channels centred in 2048: 512 to 1535.
    EXPECT_EQ(text("Label2"), "1535ch");

    // The thumb is the window: 1024 of 2048 channels, from 512.
    auto* bar = get<QScrollBar>("ScrollBar1");
    EXPECT_EQ(bar->pageStep(), 1024);
    // The maximum is 2048 − 1024, so the thumb's value is the window's first channel.
    EXPECT_EQ(bar->maximum(), 1024);
    EXPECT_EQ(bar->value(), 512);
    // A single step moves 10 channels: 512 becomes 522, and Edit1 reports the new start.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(text("Label1"), "522ch");
    EXPECT_EQ(get<QLineEdit>("Edit1")->text(), "522");
    EXPECT_EQ(bar->value(), 522);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(text("Label1"), "502ch");
    EXPECT_EQ(bar->value(), 502);
    // Beside the thumb: a window's width on; dragged: where it is let go.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(text("Label1"), "1024ch");
    EXPECT_EQ(bar->value(), 1024);
    bar->setSliderPosition(300);
    EXPECT_EQ(text("Label1"), "300ch");
    EXPECT_EQ(bar->value(), 300);
    // Resets the start to 502 so that the presses below map from a known first channel.
    bar->setSliderPosition(502);

    // 1024 channels on 512 columns: column 100 shows channel 502 + 200.
    press(w.paintBox(), QPoint(16 + 100, 60));
    EXPECT_EQ(text("Label3"), "702");
    // A press on the window's free area uses its x alike; left of the plot is its first column.
    press(&w, w.centralWidget()->mapTo(&w, QPoint(2, 350)));
    EXPECT_EQ(text("Label3"), "502");
}

TEST_F(ViewControls, RegionOnThePage)
{
    choose("ROINoSelect", 3);
    EXPECT_EQ(get<QLineEdit>("EditROILow")->text(), "0");
    // A non-number in the low field puts an error message in the status field.
    type("EditROILow", "x");
    EXPECT_EQ(get<QLineEdit>("Edit1")->text(), "Error ! ROI LowCh");
    type("EditROILow", "600");
    type("EditROIHigh", "700");
    get<QLineEdit>("Element")->setText("Cs-137");
    auto* colors = get<QComboBox>("ROIColor");
    colors->setCurrentIndex(colors->findText("clYellow"));
    get<QAbstractButton>("ROIOnCheck")->click();
    EXPECT_TRUE(get<QAbstractButton>("ROIOnCheck")->isChecked());

    choose("ROINoSelect", 5); // never used: the page resets, "ON" goes off
    EXPECT_EQ(get<QLineEdit>("Element")->text(), "");
    EXPECT_EQ(colors->currentText(), "clBlue");
    EXPECT_FALSE(get<QAbstractButton>("ROIOnCheck")->isChecked());
    // Going back to region 3 brings back its saved low channel, name and colour, so a switch keeps
    // each region's fields.
    choose("ROINoSelect", 3);
    EXPECT_EQ(get<QLineEdit>("EditROILow")->text(), "600");
    EXPECT_EQ(get<QLineEdit>("Element")->text(), "Cs-137");
    EXPECT_EQ(colors->currentText(), "clYellow");
}

TEST_F(ViewControls, CalibrateThenThePressShowsTheEnergy)
{
    type("LowCh", "100");
    type("HiCh", "300");
    // Channel 100 at 200 keV and 300 at 600 keV give 2 keV per channel with no offset.
    get<QLineEdit>("LoEng")->setText("200");
    get<QLineEdit>("HiEng")->setText("600");
    get<QAbstractButton>("EngCalib")->click();
    // The full view puts 2048 channels on 512 columns, 4 per column, so column 40 is channel 160
    // and reads 320.00 keV.
    press(w.paintBox(), QPoint(16 + 40, 60)); // full view of 2048: channel 160
    EXPECT_EQ(text("Label8"), "  320.00");
    EXPECT_EQ(text("Label9"), "keV");

    auto* capture = get<QAbstractButton>("LengCh");
    // The LengCh box copies the last pressed channel into LowCh and then unchecks itself.
    capture->click();
    EXPECT_EQ(get<QLineEdit>("LowCh")->text(), "160");
    EXPECT_FALSE(capture->isChecked());
}

class WindowLayout : public ::testing::Test {
  protected:
    WindowLayout()
    {
        state.io.clock = &clock;
        window.show();
    }
    template <class T = QWidget> T* get(const char* name) { return child<T>(window, name); }

    ManualClock clock{{2015, 2, 9, 14, 5, 33, 0}};
    SharedState state;
    Form form;
    TForm1 window{state, form};
};

TEST_F(WindowLayout, LabelsUnderThePlotTakeTheWidthOfTheirText)
{
    form.Label7.text = "123456789";
    form.Label8.text = " 1460.83";
    form.Label9.text = "keV/cha";
    form.Label2.text = "4095ch";
    // An empty run is enough to put form's label texts into the widgets, which the checks below
    // rely on.
    window.run([] {});
    const char* order[] = {"Label1", "Label3", "Label5", "Label8", "Label9", "Label6", "Label7", "Label10", "Label2"};
    int right = 0;
    for (const char* name : order) {
        auto* l = get<QLabel>(name);
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << name;
        // Each label must start at least 5 pixels past the right edge of the one before it, in the
        // order listed.
        EXPECT_GE(l->x(), right + 5) << name << " comes closer than a blank to the label before it";
        EXPECT_EQ(l->y(), 346);
        right = l->geometry().right();
    }
    EXPECT_LE(right, TForm1::kClientWidth);

    // Texts that leave a blank to spare keep the forms' x.
    form.Label7.text = "12345";
    form.Label8.text = "    0.00";
    form.Label9.text = "keV";
    window.run([] {});
    // With shorter texts the labels stay at the form's fixed x positions instead of being pushed
    // right.
    EXPECT_EQ(get<QLabel>("Label9")->x(), 248);
    EXPECT_EQ(get<QLabel>("Label7")->x(), 296);
    EXPECT_EQ(get<QLabel>("Label10")->x(), 352);
}

TEST_F(WindowLayout, PagesKeepTheirControlsInside)
{
    auto* axfm = get<QTabWidget>("AXFM");
    QWidget* roi = get("ROISet");
    axfm->setCurrentWidget(roi);
    // A bottom edge at height − 1 or less keeps the control wholly inside its page.
    for (const char* name : {"EditROILow", "EditROIHigh", "ROILowCh", "ROIHighCh", "ROIColor"})
        EXPECT_LE(get(name)->geometry().bottom(), roi->height() - 1) << name;
    auto* pages = get<QTabWidget>("PageControl1");
    QWidget* cal = get("TabSheet1");
    pages->setCurrentWidget(cal);
    for (const char* name : {"LowCh", "HiEng", "ChKev", "EngCalib"})
        EXPECT_LE(get(name)->geometry().bottom(), cal->height() - 1) << name;
    EXPECT_NE(get<QLineEdit>("FwhmVal"), nullptr);
}

TEST(DateClick, ShowsNoTimeZone)
{
    ManualClock clock{{2015, 2, 9, 14, 5, 33, 0}};
    SharedState s;
    s.io.clock = &clock;
    Form f;
    Edit1Click(s, f);
    for (const char* zone : {"UTC", "GMT", "CET", "JST", "+0"})
        EXPECT_EQ(f.Edit1.text.find(zone), std::string::npos) << f.Edit1.text;
    // The time ends in the seconds, 33, and nothing follows it.
    EXPECT_EQ(f.Edit1.text.substr(f.Edit1.text.size() - 2), "33") << f.Edit1.text;
}

} // namespace
} // namespace detkit
