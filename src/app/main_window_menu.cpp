// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menu bar and the keys that press its buttons.
#include "app/dava.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/shell.h"

namespace detkit {

QAction* TForm1::menuItem(QMenu* menu, const char* name, const char* caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

void TForm1::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* file = bar->addMenu("&File");
    file->setObjectName("File1");
    menuItem(file, "Read1", "&Read");
    menuItem(file, "Write2", "&AsciiWrite");
    menuItem(file, "Write1", "&Write");
    menuItem(file, "Import1", "Import…");      // spectra of other programs and analysers
    menuItem(file, "ExportAs1", "Export as…"); // N42-2012, IAEA SPE, CSV, ResultDataFile XML
    menuItem(file, "Register1", "Register…");  // the recorded measurements
    file->addSeparator()->setObjectName("N1");
    connect(menuItem(file, "Exit1", "&Exit"), &QAction::triggered, this, [this] { Exit1Click(); });

    QMenu* system = bar->addMenu("&System");
    system->setObjectName("System1");
    menuItem(system, "ClockSYNC1", "&ClockSYNC");
    // Items with nothing behind them are shown disabled rather than doing nothing.
    menuItem(system, "DefaultParam1", "&DefaultParam.")->setEnabled(false);
    menuItem(system, "Option1", "&Option")->setEnabled(false);

    QMenu* connectMenu = bar->addMenu("&Connect");
    connectMenu->setObjectName("Connect1");
    // "OpenMCA" on the MCA page, from the menu.
    connect(menuItem(connectMenu, "OpenMca1", "&OpenMca"), &QAction::triggered, this,
            [this] { findChild<QAbstractButton*>("McaOpen")->click(); });
    menuItem(connectMenu, "ScanMca1", "&ScanMca")->setEnabled(false);

    QMenu* calic = bar->addMenu("Calic");
    calic->setObjectName("Calic1");
    menuItem(calic, "DataSmooth1", "Data Smooth");
    menuItem(calic, "PeakFind1", "Peak Find");
    menuItem(calic, "BGSubtruct1", "BGSubtruct");
    menuItem(calic, "DataComp1", "DataComp");
    menuItem(calic, "BqCalic1", "Bq Calic");
    menuItem(calic, "ResultDetails1", "Result details"); // limits, verdict, sample mass
    menuItem(calic, "Interference1", "Interference references…");
    menuItem(calic, "Calibration1", "Calibration…");

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("Help1");
    connect(menuItem(help, "MessageLog1", "Message log"), &QAction::triggered, this, [this] { showMessageLog(); });
    connect(menuItem(help, "About1", "&About"), &QAction::triggered, this,
            [this] { run([this] { About1Click(s_); }); });
}

void TForm1::addShortcuts()
{
    findChild<QAction*>("Read1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    findChild<QAction*>("Write1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Start and Stop of the MCA page from the keyboard, with their keys shown
    // where menus show them; each presses its button, only when it can be pressed.
    QMenu* connectMenu = findChild<QMenu*>("Connect1");
    connectMenu->addSeparator();
    const struct {
        const char* name;
        const char* caption;
        Qt::Key key;
        const char* button;
    } items[] = {{"McaStart1", "Start", Qt::Key_F5, "McaStart"}, {"McaStop1", "Stop", Qt::Key_F6, "McaStop"}};
    for (const auto& item : items) {
        QAction* action = menuItem(connectMenu, item.name, item.caption);
        action->setShortcut(QKeySequence(item.key));
        auto* button = findChild<QAbstractButton*>(item.button);
        connect(action, &QAction::triggered, button, &QAbstractButton::click);
        buttonShortcuts_.emplace_back(action, button);
    }
}

void TForm1::showShortcuts()
{
    for (const auto& [action, button] : buttonShortcuts_)
        action->setEnabled(button->isEnabled());
}

} // namespace detkit
