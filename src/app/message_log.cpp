// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/message_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/format.h"

namespace detkit {

// Appends at the back, so entries_ stays oldest first; once it holds more than kKept (200), the
// front is dropped, so the 201st message discards the first and the size is back to 200.
void MessageLog::add(const LocalDateTime& time, std::string text)
{
    entries_.push_back({time, std::move(text)});
    while (entries_.size() > kKept)
        entries_.pop_front();
}

// Each time is zero-padded to two digits, so 9:05:03 gives "09:05:03  " before the text. Every
// line ends with a newline, the last one included, and an empty log gives an empty string.
std::string MessageLog::text() const
{
    std::string out;
    for (const LoggedMessage& m : entries_)
        out += Format("%02d:%02d:%02d  ", m.time.hour, m.time.minute, m.time.second) + m.text + "\n";
    return out;
}

MessageLogWindow::MessageLogWindow(const MessageLog& log, QWidget* parent)
    : QDialog(parent), log_(log), view_(new QPlainTextEdit(this))
{
    setObjectName("MessageLogWindow");
    setWindowTitle("Message log");
    view_->setObjectName("MessageLogText");
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    resize(520, 240);
    refresh();
}

void MessageLogWindow::refresh()
{
    // Replaces the whole text rather than appending, so the view matches the log even after old
    // entries were dropped.
    view_->setPlainText(QString::fromStdString(log_.text()));
    // The newest message is the one to read.
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
}

} // namespace detkit
