// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <chrono>
#include <thread>

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace detkit {

namespace {

// Builds a local date and time so that ManualClock::now can let Qt's calendar arithmetic carry
// milliseconds over into seconds, days and months.
QDateTime toQDateTime(const LocalDateTime& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, t.millisecond));
}

LocalDateTime fromQDateTime(const QDateTime& d)
{
    return LocalDateTime{d.date().year(),   d.date().month(),  d.date().day(), d.time().hour(),
                         d.time().minute(), d.time().second(), d.time().msec()};
}

} // namespace

LocalDateTime SystemClock::now() const
{
    return fromQDateTime(QDateTime::currentDateTime());
}

std::int64_t SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    // steady_clock never goes backwards, which keeps the Clock contract; its epoch is arbitrary,
    // so only differences between two values mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepMs(int ms)
{
    // A zero or negative wait returns at once.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ManualClock::ManualClock(LocalDateTime start) : start_(start)
{
}

LocalDateTime ManualClock::now() const
{
    // The local time is start_ plus the milliseconds advanced since the last setLocal: a start of
    // 14:05:33.000 followed by advance(1500) reads 14:05:34.500.
    return fromQDateTime(toQDateTime(start_).addMSecs(ms_ - startMs_));
}

void ManualClock::setLocal(const LocalDateTime& t)
{
    start_ = t;
    // Re-bases the local time on the current count, so later advances are measured from t while
    // monotonicMs carries on unchanged.
    startMs_ = ms_;
}

std::string ShortDateString(const LocalDateTime& t)
{
    return QLocale::system().toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat).toStdString();
}

std::string LongTimeString(const LocalDateTime& t)
{
    // The long time without the zone Qt's long format ends with: a local
    // time carries none, and "UTC" on every click is only noise.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Drops each run of 't' zone letters, with the blanks before it and optional parentheses, so
    // "HH:mm:ss t" becomes "HH:mm:ss"; trimmed() then removes any blanks left at the ends.
    format.remove(QRegularExpression("\\s*\\(?t+\\)?"));
    return QLocale::system().toString(QTime(t.hour, t.minute, t.second), format.trimmed()).toStdString();
}

} // namespace detkit
