// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's events: presses, scrolls, closing, and the connections
// of its controls to handlers.
#include "app/dava.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include "app/paint_box_widget.h"
#include "app/shell.h"

namespace detkit {

void TForm1::scrolled(ScrollCode code)
{
    auto* bar = client_->findChild<QScrollBar*>("ScrollBar1");
    if (!scroll_ || bar == nullptr)
        return;
    run([this, bar, code] {
        // A dragged thumb has its new place already; the other actions start from the value.
        int position = code == ScrollCode::scTrack ? bar->sliderPosition() : bar->value();
        scroll_(code, position);
        bar->setValue(position); // held to the bar's range as the forms' bars do
    });
}

void TForm1::mousePressEvent(QMouseEvent* event)
{
    // Only the window's own free area: presses on labels and pages that pass
    // them on are not presses on the window.
    const QPoint p = client_->mapFrom(this, event->position().toPoint());
    QWidget* under = childAt(event->position().toPoint());
    if (under == nullptr || under == client_)
        emit formMouseDown(static_cast<int>(event->button()), p.x(), p.y());
    QMainWindow::mousePressEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->objectName() == "Edit1" && event->type() == QEvent::MouseButtonPress) {
        statusClick_ = true;
        run([this] { Edit1Click(s_, f_); });
        statusClick_ = false;
    }
    if (watched == paintBox_ && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = readoutToolTip(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, paintBox_);
        return true;
    }
    // Each press on the scroll bar ends with an end-of-scroll event.
    if (watched->objectName() == "ScrollBar1" && event->type() == QEvent::MouseButtonRelease)
        scrolled(ScrollCode::scEndScroll);
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::Exit1Click()
{
    // The close event asks first and stops the ticks once the close is certain.
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // Stop ticking before anything goes away: no tick may draw after this.
    closing_ = true;
    timer1_->stop();
    QMainWindow::closeEvent(event);
}

bool TForm1::mayClose()
{
    if (closing_ || !closeQuery_)
        return true;
    // Asked once at a time: a second close while the question is open waits for its answer.
    if (asking_)
        return false;
    asking_ = true;
    bool allowed = false; // a handler that threw keeps the window and its counts
    run([this, &allowed] { allowed = closeQuery_(); });
    asking_ = false;
    return allowed;
}

void TForm1::onClick(const char* name, std::function<void()> handler)
{
    auto call = [this, h = std::move(handler)] { run(h); };
    if (auto* button = findChild<QAbstractButton*>(name))
        connect(button, &QAbstractButton::clicked, this, call);
    else if (auto* action = findChild<QAction*>(name))
        connect(action, &QAction::triggered, this, call);
    else
        qFatal("no control named %s", name);
}

void TForm1::onChange(const char* name, std::function<void()> handler)
{
    auto call = [this, h = std::move(handler)] { run(h); };
    if (auto* edit = findChild<QLineEdit*>(name))
        connect(edit, &QLineEdit::textEdited, this, call);
    else if (auto* box = findChild<QComboBox*>(name))
        connect(box, &QComboBox::activated, this, call);
    else
        qFatal("no edit or combo box named %s", name);
}

void TForm1::onScroll(std::function<void(ScrollCode, int&)> handler)
{
    scroll_ = std::move(handler);
}

} // namespace detkit
