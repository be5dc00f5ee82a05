// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status field keeps one line and the next message replaces it; the
// message log keeps the last ones with the time each appeared, in a small
// window of its own (Help > "Message log").

#include <cstddef>
#include <deque>
#include <string>

#include <QDialog>

#include "platform/clock.h"

class QPlainTextEdit;

namespace detkit {

struct LoggedMessage {
    LocalDateTime time;
    std::string text;
};

class MessageLog {
  public:
    static constexpr std::size_t kKept = 200;

    // Adds a message the status field now shows; the oldest goes beyond kKept.
    void add(const LocalDateTime& time, std::string text);
    const std::deque<LoggedMessage>& entries() const { return entries_; }
    // One line a message, oldest first: "hh:mm:ss  text".
    std::string text() const;

  private:
    std::deque<LoggedMessage> entries_;
};

// A modeless window over a MessageLog; refresh() after each add.
class MessageLogWindow : public QDialog {
    Q_OBJECT
  public:
    MessageLogWindow(const MessageLog& log, QWidget* parent);
    void refresh();

  private:
    const MessageLog& log_;
    QPlainTextEdit* view_;
};

} // namespace detkit
