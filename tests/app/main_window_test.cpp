// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>

#include "app/dava.h"
#include "app/helpabout.h"
#include "app/paint_box_widget.h"
#include "app/shell.h"
#include "device/link.h"
#include "device/sim/simulated_analyser.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

// Each test gets a fresh window over its own SharedState and Form. The constructor points the
// state at the manual clock and the scripted dialogs, and sends error messages to a list instead
// of showing them.
class MainWindow : public ::testing::Test {
  protected:
    MainWindow()
    {
        state.io.clock = &clock;
        state.io.dialogs = &dialogs;
        window.setErrorDisplay([this](const QString& m) { errors << m; });
    }

    // Looks up a widget or action by object name. A missing one fails the test with its name and
    // comes back null, so callers assert on it before use.
    template <class T = QWidget> T* child(const char* name)
    {
        T* w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    ManualClock clock{{2015, 2, 9, 14, 5, 33, 0}};
    ScriptedDialogs dialogs;
    SharedState state;
    Form form;
    // The window takes state and form by reference; it is declared after them, so both exist
    // before it is built, since members are built in declaration order.
    TForm1 window{state, form};
    QStringList errors;
};

TEST_F(MainWindow, StartsWithTheFormsCaptionsAndOnlyTheAcquisitionButtonsDisabled)
{
    EXPECT_EQ(window.windowTitle(), "pQZN KELDAN Controll Program");
    EXPECT_EQ(window.centralWidget()->size(), QSize(729, 402));

    struct Expect {
        const char* name;
        const char* text;
        bool enabled;
    };
    // Name, caption and enabled state of each button: the start, stop and clear buttons of both
    // groups are off until an analyser is opened, and so is the TestRun box.
    const Expect buttons[] = {
        {"McaOpen", "OpenMCA", true},     {"Button10", "SetUp", true},      {"McaStart", "Start", false},
        {"McaStop", "Stop", false},       {"McaClear", "Clear", false},     {"VireStart", "Start", false},
        {"VireStop", "Abort", false},     {"VireClear", "Clear", false},    {"Button7", "SetUp", true},
        {"LogDisp", "LOG", true},         {"AutoVfs", "Auto", true},        {"Expand", "<< >>", true},
        {"Compres", ">> <<", true},       {"SnapPeak", "Snap Peak", true},  {"SaveSpec", "SaveSpec", true},
        {"ReadSpec", "ReadSpec", true},   {"ExpertMode", "Re Calic", true}, {"BGfile", "BG File", true},
        {"BqCalic", "  Bq. Calic", true}, {"FWHM", "FWHM Calic.", true},    {"OverLapON", "SnapShot", true},
        {"PrintSpec", "H.Copy", true},    {"PlotLpt", "Plot", true},        {"McaMem", "MCA", true},
        {"Mem1Spec", "Mem1", true},       {"CheckBox1", "TestRun", false},  {"ROIOnCheck", "ON", true},
    };
    for (const Expect& e : buttons) {
        auto* b = child<QAbstractButton>(e.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), e.text) << e.name;
        EXPECT_EQ(b->isEnabled(), e.enabled) << e.name;
    }
    EXPECT_TRUE(child<QAbstractButton>("McaMem")->isChecked());
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), "Status");
    EXPECT_EQ(child<QLineEdit>("Edit2")->text(), "Dev#");
    EXPECT_EQ(child<QLabel>("Label1")->text(), "0000ch");
    EXPECT_EQ(child<QLabel>("Label2")->text(), "2047ch");
    EXPECT_EQ(child<QLabel>("Label7")->text(), "12345678");
    EXPECT_EQ(child<QWidget>("PaintBox1")->geometry(), QRect(5, 4, 528, 336));

    auto* axfm = child<QTabWidget>("AXFM");
    // The current tab of each tab widget is checked by its caption, spaces included.
    EXPECT_EQ(axfm->tabText(axfm->currentIndex()), "  MCA ");
    auto* pages = child<QTabWidget>("PageControl1");
    EXPECT_EQ(pages->tabText(pages->currentIndex()), " Bq. Calic");

    // The timer starts stopped, at 100 ms, until a handler enables it in the form.
    auto* timer = window.timer1();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), 100);
}

TEST_F(MainWindow, MenuItemsWithSomethingBehindThemAreEnabled)
{
    // Of the sixteen items, only DefaultParam, Option and ScanMca are left disabled.
    struct Item {
        const char* name;
        const char* text;
        bool enabled;
    } items[] = {
        {"Read1", "&Read", true},           {"Write2", "&AsciiWrite", true},
        {"Write1", "&Write", true},         {"Exit1", "&Exit", true},
        {"ClockSYNC1", "&ClockSYNC", true}, {"DefaultParam1", "&DefaultParam.", false},
        {"Option1", "&Option", false},      {"OpenMca1", "&OpenMca", true},
        {"ScanMca1", "&ScanMca", false},    {"DataSmooth1", "Data Smooth", true},
        {"PeakFind1", "Peak Find", true},   {"BGSubtruct1", "BGSubtruct", true},
        {"DataComp1", "DataComp", true},    {"BqCalic1", "Bq Calic", true},
        {"About1", "&About", true},         {"MessageLog1", "Message log", true},
    };
    for (const Item& item : items) {
        auto* a = child<QAction>(item.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), item.text);
        EXPECT_EQ(a->isEnabled(), item.enabled) << item.name;
    }
    QStringList menus;
    // The top-level menus must appear in exactly this order.
    for (QAction* a : window.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&System", "&Connect", "Calic", "&Help"}));
}

// Fault: four menu items did nothing at all; "&OpenMca" now presses "OpenMCA".
TEST_F(MainWindow, OpenMcaInTheMenuPressesOpenMca)
{
    int pressed = 0;
    // Counts the button's clicked signal, which the menu item must set off.
    QObject::connect(child<QAbstractButton>("McaOpen"), &QAbstractButton::clicked, [&pressed] { ++pressed; });
    child<QAction>("OpenMca1")->trigger();
    EXPECT_EQ(pressed, 1);
    // A copy of the form, so a disabled item that did change it would show up in Edit1.
    const Form before = form;
    for (const char* name : {"DefaultParam1", "Option1", "ScanMca1"})
        child<QAction>(name)->trigger(); // disabled: a trigger does nothing
    EXPECT_EQ(form.Edit1.text, before.Edit1.text);
    EXPECT_EQ(dialogs.aboutShown, 0);
}

TEST_F(MainWindow, AboutGoesThroughTheDialogs)
{
    child<QAction>("About1")->trigger();
    EXPECT_EQ(dialogs.aboutShown, 1);
}

TEST_F(MainWindow, HandlerBoundaryShowsTheFormAfterAConversionError)
{
    // The part of the handler before the error stands; the window goes on.
    window.run([this] {
        form.Edit1.text = "before";
        StrToInt("x");
        form.Edit1.text = "after";
    });
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), "before");
    EXPECT_EQ(errors, QStringList{"'x' is not a valid integer value"});
}

TEST_F(MainWindow, TimerFollowsTheFormModel)
{
    // The form's timer fields drive the QTimer once the handler returns: enabling starts it at the
    // new interval, and disabling stops it.
    window.run([this] {
        form.Timer1.enabled = true;
        form.Timer1.interval = 250;
    });
    EXPECT_TRUE(window.timer1()->isActive());
    EXPECT_EQ(window.timer1()->interval(), 250);
    window.run([this] { form.Timer1.enabled = false; });
    EXPECT_FALSE(window.timer1()->isActive());
}

TEST_F(MainWindow, ATickInsideADialogKeepsTheOuterHandlersChoices)
{
    // ReadSpec selects Mem1, then its file dialog runs ticks and paints.
    window.run([this] {
        form.McaMem.checked = false;
        form.Mem1Spec.checked = true;
        window.run([] {}); // a tick while the dialog is open
        EXPECT_TRUE(form.Mem1Spec.checked);
        EXPECT_FALSE(form.McaMem.checked);
    });
    EXPECT_TRUE(child<QAbstractButton>("Mem1Spec")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>("McaMem")->isChecked());
}

TEST_F(MainWindow, OnlyWindowSystemPaintsRunTheRedraw)
{
    int redraws = 0;
    window.paintBox()->setPaintHandler([&redraws] { ++redraws; });
    // grab() paints the widget, and the first paint runs the redraw handler at least once.
    window.paintBox()->grab(); // painted for the first time: the full redraw
    const int afterExpose = redraws;
    EXPECT_GE(afterExpose, 1);
    // Painting again after a handler must leave the redraw count where it was.
    window.run([] {}); // a handler composed the surface: shown as it is
    window.paintBox()->grab();
    EXPECT_EQ(redraws, afterExpose);
}

// Edit1Click writes the clock's date and time into Edit1. The text holds the hour 14, has no space
// at either end, and changes once the clock is moved on by 1000.
TEST(Shell, Edit1ClickShowsDateAndTimeThatMove)
{
    ManualClock clock{{2015, 2, 9, 14, 5, 33, 0}};
    SharedState s;
    s.io.clock = &clock;
    Form f;
    Edit1Click(s, f);
    const std::string first = f.Edit1.text;
    EXPECT_NE(first.find("14"), std::string::npos);
    EXPECT_EQ(first.front() != ' ' && first.back() != ' ', true);
    clock.advance(1000);
    Edit1Click(s, f);
    EXPECT_NE(f.Edit1.text, first);
}

TEST(About, BoxAndPicture)
{
    // The about box keeps its caption and its 270 × 134 size; its picture is 96 × 76 with more
    // than 90 pure green pixels.
    TMcaAbout about;
    EXPECT_EQ(about.windowTitle(), "McaAbout");
    EXPECT_EQ(about.size(), QSize(270, 134));
    const QImage pic = TMcaAbout::picture();
    EXPECT_EQ(pic.size(), QSize(96, 76));
    // Some trace is drawn, not a blank picture.
    int lit = 0;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            lit += pic.pixel(x, y) == qRgb(0, 255, 0);
    EXPECT_GT(lit, 90);
}

TEST_F(MainWindow, FileMenuOffersImportAndExportAfterWrite)
{
    QStringList items;
    // Each File menu entry is listed as "objectName text" and each separator as "-", so the two
    // items after Write can be compared in order.
    for (QAction* a : child<QMenu>("File1")->actions())
        items << (a->isSeparator() ? QString("-") : a->objectName() + " " + a->text());
    const int write = static_cast<int>(items.indexOf("Write1 &Write"));
    ASSERT_GE(write, 0) << items.join(", ").toStdString();
    EXPECT_EQ(items.mid(write + 1, 2), (QStringList{"Import1 Import\u2026", "ExportAs1 Export as\u2026"}));
}

} // namespace
} // namespace detkit

namespace detkit {
namespace {

TEST_F(MainWindow, CaptionSaysWhenTheSimulatorIsTheOpenAnalyser)
{
    // With the simulator as driver, running a handler alone leaves the caption unchanged; only
    // after McaOpenClick does it name the simulated analyser.
    SimulatedAnalyser sim(clock);
    state.io.driver = &sim;
    window.run([] {});
    EXPECT_EQ(window.windowTitle(), "pQZN KELDAN Controll Program"); // not open yet
    window.run([this] { McaOpenClick(state, form); });
    EXPECT_EQ(window.windowTitle(), "pQZN KELDAN Controll Program — simulated analyser");
}

TEST_F(MainWindow, ShortcutsShownInTheMenusPressTheirButtons)
{
    // Read and Write have Ctrl+O and Ctrl+S, while Start and Stop are actions of the Connect menu
    // on F5 and F6.
    EXPECT_EQ(child<QAction>("Read1")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(child<QAction>("Write1")->shortcut(), QKeySequence("Ctrl+S"));
    auto* start = child<QAction>("McaStart1");
    auto* stop = child<QAction>("McaStop1");
    ASSERT_TRUE(start && stop);
    EXPECT_EQ(start->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(stop->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(start->text(), "Start");
    EXPECT_EQ(stop->text(), "Stop");
    EXPECT_TRUE(child<QMenu>("Connect1")->actions().contains(start));

    int starts = 0;
    int stops = 0;
    // onClick hooks each button's handler, so triggering an action can be seen to press its
    // button.
    window.onClick("McaStart", [&starts] { ++starts; });
    window.onClick("McaStop", [&stops] { ++stops; });
    // Like their buttons, they do nothing before an analyser is open.
    EXPECT_FALSE(start->isEnabled());
    start->trigger();
    EXPECT_EQ(starts, 0);
    // Enabling the buttons in the form also enables their actions once the handler has run.
    window.run([this] {
        form.McaStart.enabled = true;
        form.McaStop.enabled = true;
    });
    EXPECT_TRUE(start->isEnabled());
    start->trigger();
    stop->trigger();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
}

} // namespace
} // namespace detkit

namespace detkit {
namespace {

// The close box and "&Exit" ask the close query; a refusal keeps the window
// and its ticks, an acceptance stops the ticks and closes.
TEST_F(MainWindow, CloseBoxAndExitAskTheCloseQueryFirst)
{
    // The window is shown first so that isVisible can tell a refused close from an accepted one.
    window.show();
    int asked = 0;
    bool allow = false;
    // The close query counts each time it is asked and answers with allow.
    window.setCloseQuery([&] {
        ++asked;
        return allow;
    });
    // The timer is running so that a refusal can be seen to keep it and an acceptance to stop it.
    window.run([this] { form.Timer1.enabled = true; });

    // close() returns false when the query refuses. Exit asks the same query, so two refusals
    // leave asked at 2.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.timer1()->isActive());
    window.findChild<QAction*>("Exit1")->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(asked, 2);

    allow = true;
    window.findChild<QAction*>("Exit1")->trigger();
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.timer1()->isActive());
}

} // namespace
} // namespace detkit
