// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dava.h"

#include <algorithm>
#include <exception>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include "app/main_window_parts.h"
#include "app/message_log.h"
#include "app/paint_box_widget.h"
#include "app/shell.h"
#include "platform/convert.h"

namespace detkit {

namespace {

// The labels under the plot, left to right, each at least at its x in the
// layout. A label whose text is wider than the gap to the next pushes the next
// one right.
constexpr const char* kPlotLabels[] = {"Label1", "Label3", "Label5",  "Label8", "Label9",
                                       "Label6", "Label7", "Label10", "Label2"};
// Four free pixels, about a blank, between a pushed label and the one before:
// with less, a long count ran into "Counts" and read as one word.
constexpr int kPlotLabelGap = 5;

// The readout's name and comment on the paint box: plot at x 16, text from
// x 50 of the plot to the times ending at 175, two rows from y 5.
constexpr int kPlotLeft = 16;
constexpr int kReadoutNameX = 50;
constexpr int kReadoutWidth = 125;
constexpr int kReadoutHeight = 32;
constexpr int kScrollArrowStep = 10; // channels an arrow moves the window

} // namespace

TForm1::TForm1(SharedState& state, Form& form, QWidget* parent) : QMainWindow(parent), s_(state), f_(form)
{
    setObjectName("Form1");
    showError_ = [this](const QString& message) { QMessageBox::critical(this, kProgramName, message); };
    setWindowTitle(kMainCaption);
    // One font everywhere: pages under a style sheet, menus and the About box
    // take the application's, not the window's.
    QApplication::setFont(programFont());

    client_ = new QWidget(this);
    client_->setObjectName("ClientArea");
    client_->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client_);
    buildControls(client_);
    buildMenu();
    addShortcuts();

    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(f_.Timer1.interval);
    connect(timer1_, &QTimer::timeout, this, [this] {
        if (tick_ && !closing_)
            run(tick_);
    });

    showForm(Refresh::labelsOnly); // the first paint runs the full redraw
    // A fixed single border: the window cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TForm1::~TForm1() = default;

QFont TForm1::programFont()
{
    QFont f = QApplication::font();
    if (QFontDatabase::families().contains("IPAPGothic"))
        f = QFont("IPAPGothic");
    f.setPixelSize(12);
    return f;
}

void TForm1::bind(QWidget* widget, Control Form::*control)
{
    bindings_.push_back({widget, control});
}

void TForm1::readForm()
{
    // Only what the operator can change flows in: typed texts and selections.
    for (const Binding& b : bindings_) {
        Control& ctl = f_.*(b.control);
        if (auto* edit = qobject_cast<QLineEdit*>(b.widget))
            ctl.text = edit->text().toStdString();
        else if (auto* button = qobject_cast<QAbstractButton*>(b.widget); button && button->isCheckable())
            ctl.checked = button->isChecked();
        else if (auto* box = qobject_cast<QComboBox*>(b.widget)) {
            ctl.itemIndex = box->currentIndex();
            if (box->currentData().isValid())
                ctl.color = box->currentData().toUInt();
        }
    }
}

void TForm1::showForm(Refresh refresh)
{
    for (const Binding& b : bindings_) {
        const Control& ctl = f_.*(b.control);
        const QString text = QString::fromStdString(ctl.text);
        b.widget->setEnabled(ctl.enabled);
        if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
            if (edit->text() != text) {
                edit->setText(text);
                edit->setCursorPosition(0); // a message longer than the field shows its beginning
            }
        } else if (auto* label = qobject_cast<QLabel*>(b.widget)) {
            label->setText(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(b.widget)) {
            button->setText(text);
            if (button->isCheckable())
                button->setChecked(ctl.checked);
        } else if (auto* box = qobject_cast<QComboBox*>(b.widget)) {
            if (box->itemData(0).isValid())
                selectColor(box, ctl.color);
            else
                box->setCurrentIndex(ctl.itemIndex);
        }
    }
    layoutPlotLabels();
    showStatus();
    showScrollPosition();
    if (timer1_ != nullptr && !closing_) {
        timer1_->setInterval(f_.Timer1.interval);
        if (f_.Timer1.enabled && !timer1_->isActive())
            timer1_->start();
        else if (!f_.Timer1.enabled && timer1_->isActive())
            timer1_->stop();
    }
    showCaption();
    showShortcuts();
    // Inside a paint the box is being drawn already; asking again would loop.
    if (paintBox_ != nullptr && refresh == Refresh::all)
        paintBox_->showComposed();
}

void TForm1::showStatus()
{
    if (f_.Edit1.text == shownStatus_)
        return;
    shownStatus_ = f_.Edit1.text;
    // The field shows the start of a long message; the tooltip and the log have all of it.
    const QString text = QString::fromStdString(shownStatus_);
    client_->findChild<QLineEdit*>("Edit1")->setToolTip(text);
    if (statusClick_)
        return; // the date a click shows is no message
    messages_.add(s_.io.clock != nullptr ? s_.io.clock->now() : LocalDateTime{}, shownStatus_);
    if (messageLogWindow_ != nullptr)
        messageLogWindow_->refresh();
}

void TForm1::showMessageLog()
{
    if (messageLogWindow_ == nullptr)
        messageLogWindow_ = new MessageLogWindow(messages_, this);
    messageLogWindow_->refresh();
    messageLogWindow_->show();
    messageLogWindow_->raise();
}

void TForm1::showScrollPosition()
{
    // The thumb stands where the window lies in the spectrum and is as wide as it.
    auto* bar = client_->findChild<QScrollBar*>("ScrollBar1");
    if (bar == nullptr)
        return;
    const int channels = std::max(s_.ChannelCount, 1);
    const int width = std::clamp(s_.DisplayWindow.last - s_.DisplayWindow.first + 1, 1, channels);
    const QSignalBlocker quiet(bar);
    bar->setRange(0, channels - width);
    bar->setPageStep(width);
    bar->setSingleStep(kScrollArrowStep);
    bar->setValue(std::clamp(s_.DisplayWindow.first, 0, channels - width));
}

QString TForm1::readoutToolTip(const QPoint& at) const
{
    // Name and comment at the plot's top left may be cut with "…": whole here.
    const QRect readout(kPlotLeft + kReadoutNameX, 0, kReadoutWidth, kReadoutHeight);
    if (!readout.contains(at))
        return {};
    const std::string comment = headerText(s_.WorkingHeader.comment);
    const std::string name = s_.Acquiring == 1 ? std::string("* ACQ *") : s_.DataFileName;
    return QString::fromStdString(comment.empty() ? name : name + "\n" + comment);
}

void TForm1::showCaption()
{
    // Whoever watches the window can tell a demonstration from a measurement.
    const QString caption = QString::fromStdString(MainCaption(s_));
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TForm1::run(const std::function<void()>& handler, Refresh refresh)
{
    // A handler that opens a modal dialog keeps the loop running, so ticks and
    // paints run inside it. Their Form is the outer handler's, which the widgets
    // do not show yet: reading them back would undo what it has set.
    if (runDepth_ == 0)
        readForm();
    ++runDepth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{runDepth_};
    try {
        handler();
    } catch (const std::exception& e) { // ConversionError among them
        showError_(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError_(QString());
    }
    if (runDepth_ == 1 && afterHandler_)
        afterHandler_();
    showForm(refresh);
}

void TForm1::layoutPlotLabels()
{
    int right = 0;
    for (const char* name : kPlotLabels) {
        auto* label = client_->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
        if (label == nullptr)
            continue;
        label->adjustSize();
        label->move(std::max(formGeometry(name).x(), right + kPlotLabelGap), label->y());
        right = label->geometry().right();
    }
}

QImage TForm1::grabClient()
{
    return grab().toImage();
}

} // namespace detkit
