// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace detkit {
namespace {

TEST(ManualClock, MovesOnlyWhenTold)
{
    ManualClock clock({2015, 2, 9, 23, 59, 59, 500});
    EXPECT_EQ(clock.monotonicMs(), 0);
    clock.sleepMs(700); // a sleep is a step, not a wait
    EXPECT_EQ(clock.monotonicMs(), 700);
    const LocalDateTime t = clock.now();
    EXPECT_EQ(t.day, 10);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.millisecond, 200);
    clock.advance(-50); // never backwards
    EXPECT_EQ(clock.monotonicMs(), 700);
}

TEST(ManualClock, SetLocalKeepsMonotonicTime)
{
    ManualClock clock;
    clock.advance(1000);
    clock.setLocal({2020, 1, 1, 9, 5, 0, 0});
    EXPECT_EQ(clock.monotonicMs(), 1000);
    EXPECT_EQ(clock.now().hour, 9);
    EXPECT_EQ(clock.now().minute, 5);
}

// The numbers in a text, in order: the fields whatever the locale's separators.
std::vector<int> numbersIn(const std::string& text)
{
    std::vector<int> numbers;
    for (std::size_t i = 0; i < text.size();) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0)
            ++end;
        numbers.push_back(std::stoi(text.substr(i, end - i)));
        i = end;
    }
    return numbers;
}

TEST(DateText, ShortDateAndLongTimeShowTheirFields)
{
    const LocalDateTime t{2015, 2, 9, 14, 5, 33, 0};
    // Day, month and year in the locale's order, the year with two or four
    // digits, the month as a number or by its short name ("9 Feb 2015").
    const std::string text = ShortDateString(t);
    std::vector<int> date = numbersIn(text);
    const std::string february = QLocale::system().monthName(2, QLocale::ShortFormat).toStdString();
    if (date.size() == 2) {
        EXPECT_FALSE(february.empty());
        EXPECT_NE(text.find(february), std::string::npos) << text;
        date.push_back(2);
    }
    ASSERT_EQ(date.size(), 3u) << text;
    std::sort(date.begin(), date.end());
    EXPECT_EQ(date[0], 2) << text;
    EXPECT_EQ(date[1], 9) << text;
    EXPECT_TRUE(date[2] == 15 || date[2] == 2015) << text;
    // Hour (24 h, or 2 with "PM"), minute, second, with the seconds kept.
    const std::vector<int> time = numbersIn(LongTimeString(t));
    ASSERT_EQ(time.size(), 3u) << LongTimeString(t);
    EXPECT_TRUE(time[0] == 14 || time[0] == 2) << LongTimeString(t);
    EXPECT_EQ(time[1], 5) << LongTimeString(t);
    EXPECT_EQ(time[2], 33) << LongTimeString(t);
}

} // namespace
} // namespace detkit
