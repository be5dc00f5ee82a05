// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/text_numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace detkit {

std::string_view trimmed(std::string_view text)
{
    // Only space, tab, CR and LF count as blanks; a text of blanks alone gives an empty view.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// "a\r\nb\n" gives "a" and "b": a CR directly followed by LF ends one line, and a final line end
// opens no empty line, while "a\n\nb" keeps the empty middle line. The views point into text,
// which must outlive them.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The view aliases the bytes without a copy, so they must outlive it; the error is left untouched
// when no NUL is found.
std::string_view textOf(std::span<const std::uint8_t> bytes, std::string& error)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0) {
            error = "not a text file (a NUL byte at offset " + std::to_string(i) + ")";
            return {};
        }
    }
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string oneLine(std::string_view text)
{
    std::string out(text);
    // The unsigned cast leaves bytes of 0x80 and above alone, so UTF-8 sequences pass through
    // unchanged.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

std::string lineRef(std::size_t index)
{
    return "line " + std::to_string(index + 1) + ": ";
}

std::string cutUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    // text[maxBytes] exists because the text is longer. For "aé", the letter a followed by the
    // bytes C3 A9, cut to 2 bytes: text[2] is the continuation A9, so n backs off to 1 and only
    // "a" is kept.
    std::size_t n = maxBytes;
    // Back off over continuation bytes (10xxxxxx) to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return std::string(text.substr(0, n));
}

std::optional<double> parseReal(std::string_view text)
{
    text = trimmed(text);
    // from_chars takes a leading minus but not a plus, so the plus is removed here and "+2.5"
    // reads as 2.5.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed, so "12abc" fails; "inf" and "nan", which from_chars reads,
    // fail the finiteness test.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::int32_t> parseCount(std::string_view text, std::string& error)
{
    text = trimmed(text);
    // The integer pass comes first so that large counts are read exactly. It fails on "12.0",
    // "1.2E3", "+12" or values past int64, and those fall through to the real pass: "1.2E3" gives
    // 1200, "12.5" is not whole, and a value past int64 is too large.
    std::int64_t whole = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
        if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max()) {
            error = "count is too large";
            return std::nullopt;
        }
        return static_cast<std::int32_t>(whole);
    }
    const auto real = parseReal(text);
    if (!real) {
        error = "count is not a number";
        return std::nullopt;
    }
    if (std::trunc(*real) != *real) {
        error = "count is not a whole number";
        return std::nullopt;
    }
    // The int32 bounds are exact in a double, so 2147483648.0 is refused and 2147483647.0
    // accepted.
    if (*real < std::numeric_limits<std::int32_t>::min() || *real > std::numeric_limits<std::int32_t>::max()) {
        error = "count is too large";
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*real);
}

// Runs of separators count as one, and leading or trailing ones give no empty field: " a  b "
// gives "a" and "b".
std::vector<std::string_view> splitWhitespace(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (true) {
        pos = text.find_first_not_of(" \t\r\n", pos);
        if (pos == std::string_view::npos)
            break;
        const auto end = text.find_first_of(" \t\r\n", pos);
        out.push_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos)
            break;
        pos = end;
    }
    return out;
}

std::string realText(double value)
{
    // 32 characters are more than the longest shortest round-trip text of a double, which is about
    // 24.
    std::array<char, 32> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string("0");
}

std::string fixedText(double value)
{
    // Fixed notation spells out every digit: the largest double needs over 300 integer digits and
    // the smallest subnormal over 320 decimals, hence 400 characters.
    std::array<char, 400> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string("0");
}

std::string xsdDuration(double seconds)
{
    // Only seconds are written, "PT3600.5S" for 3600.5 s, a form parseXsdDuration reads back.
    return "PT" + fixedText(seconds) + "S";
}

std::optional<double> parseXsdDuration(std::string_view text)
{
    text = trimmed(text);
    // Three characters is the shortest form that holds a value, such as "P1D"; "P" and "PT" are
    // refused here, and a leading minus fails the 'P' test.
    if (text.size() < 3 || text.front() != 'P')
        return std::nullopt;
    text.remove_prefix(1);
    double total = 0;
    bool inTime = false;
    bool any = false;
    bool timeAny = false;
    char lastUnit = 0; // units must come in the order D, T, H, M, S
    const std::string_view order = "DHMS";
    while (!text.empty()) {
        if (text.front() == 'T') {
            if (inTime)
                return std::nullopt;
            inTime = true;
            text.remove_prefix(1);
            continue;
        }
        std::size_t n = 0;
        // Only digits and '.' are taken, so signs and exponents end the number and then fail as a
        // unit; n == text.size() means a number without its unit.
        while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.'))
            ++n;
        if (n == 0 || n == text.size())
            return std::nullopt;
        const char unit = text[n];
        const auto value = parseReal(text.substr(0, n));
        if (!value)
            return std::nullopt;
        const bool fractionOk = unit == 'S';
        if (!fractionOk && text.substr(0, n).find('.') != std::string_view::npos)
            return std::nullopt;
        // A unit is refused if it is not in "DHMS", if D comes after T or H, M or S before it, or
        // if it does not follow the previous unit in that order; so "P1M" (months) and "PT1S2M"
        // fail.
        if ((unit == 'D' && inTime) || ((unit == 'H' || unit == 'M' || unit == 'S') && !inTime) ||
            order.find(unit) == std::string_view::npos || (lastUnit != 0 && order.find(unit) <= order.find(lastUnit)))
            return std::nullopt;
        // "P1DT2H30M" adds 86400 + 7200 + 1800 = 95400 seconds.
        total += *value * (unit == 'D' ? 86400.0 : unit == 'H' ? 3600.0 : unit == 'M' ? 60.0 : 1.0);
        lastUnit = unit;
        any = true;
        timeAny = timeAny || inTime;
        text.remove_prefix(n + 1);
    }
    // "P1DT" is refused because a T must be followed by at least one time unit.
    if (!any || (inTime && !timeAny))
        return std::nullopt;
    return total;
}

std::string isoDateTime(const DateTime& t)
{
    std::array<char, 40> buf{};
    // %04d and %02d pad with zeros, so fields within the validDateTime ranges fill exactly 19
    // characters.
    std::snprintf(buf.data(), buf.size(), "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf.data();
}

namespace {

// Reads exactly `digits` decimal digits at `pos`.
std::optional<int> digitsAt(std::string_view s, std::size_t pos, std::size_t digits)
{
    if (pos + digits > s.size())
        return std::nullopt;
    int v = 0;
    for (std::size_t i = pos; i < pos + digits; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

} // namespace

bool validDateTime(const DateTime& t)
{
    // The year is kept to 1..9999 so that it fits the four digits of the text form, which also
    // refuses a "0000" that parseIsoDateTime can read; a second of 60 is refused.
    return QDate::isValid(t.year, t.month, t.day) && t.year >= 1 && t.year <= 9999 && t.hour >= 0 && t.hour <= 23 &&
           t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

std::optional<DateTime> parseIsoDateTime(std::string_view s)
{
    s = trimmed(s);
    // YYYY-MM-DDThh:mm:ss = 19 characters
    if (s.size() < 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    const auto y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    const auto h = digitsAt(s, 11, 2), mi = digitsAt(s, 14, 2), se = digitsAt(s, 17, 2);
    if (!y || !mo || !d || !h || !mi || !se)
        return std::nullopt;
    std::size_t pos = 19;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        const std::size_t digitsStart = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
            ++pos;
        if (pos == digitsStart)
            return std::nullopt;
    }
    const std::string_view zone = s.substr(pos);
    // value_or(99) makes a non-digit offset fail both limits: "+09:00" passes, while "+15:00" and
    // "+09:60" do not. The zone is checked but not applied.
    const bool zoneOk = zone.empty() || zone == "Z" ||
                        (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':' &&
                         digitsAt(zone, 1, 2).value_or(99) <= 14 && digitsAt(zone, 4, 2).value_or(99) <= 59);
    if (!zoneOk)
        return std::nullopt;
    // The fraction digits were only skipped, so "2024-05-01T10:00:00.75Z" gives 10:00:00 on that
    // day.
    const DateTime t{*y, *mo, *d, *h, *mi, *se};
    if (!validDateTime(t))
        return std::nullopt;
    return t;
}

DateTime addSeconds(const DateTime& t, std::int64_t seconds)
{
    // UTC has no daylight-saving gaps or repeats, so adding is plain calendar arithmetic:
    // 2024-02-28T23:59:30 plus 60 gives 2024-02-29T00:00:30. Negative seconds go back.
    const QDateTime start(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
    const QDateTime end = start.addSecs(seconds);
    return {end.date().year(), end.date().month(),  end.date().day(),
            end.time().hour(), end.time().minute(), end.time().second()};
}

} // namespace detkit
