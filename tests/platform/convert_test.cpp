// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/convert.h"
#include "platform/format.h"

namespace detkit {
namespace {

// One row of the integer table: the text handed to StrToInt, whether it must convert, and the
// value expected; value is only read for rows marked ok.
struct IntCase {
    const char* text;
    bool ok;
    int value;
};

TEST(Convert, StrToIntTable)
{
    // The ends of the 32-bit range are both accepted and one past the top is refused; the lowest
    // value is written as -2147483647 - 1 because 2147483648 alone does not fit in int, so the
    // literal -2147483648 would negate a wider type. Blanks before or after the digits are
    // accepted, while inner blanks, a bare sign, hex, fractions and trailing letters are refused.
    const IntCase cases[] = {
        {"0", true, 0},
        {"100", true, 100},
        {"  42", true, 42},
        {"42  ", true, 42},
        {"-7", true, -7},
        {"+7", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"12a", false, 0},
        {"1.5", false, 0},
        {"abc", false, 0},
        {"0x10", false, 0},
        {"1 2", false, 0},
    };
    for (const IntCase& c : cases) {
        // SCOPED_TRACE adds the row's text to any failure, so a failed row can be told from the
        // others in the loop.
        SCOPED_TRACE(c.text);
        if (c.ok)
            EXPECT_EQ(StrToInt(c.text), c.value);
        else
            EXPECT_THROW(StrToInt(c.text), ConversionError);
    }
}

struct FloatCase {
    const char* text;
    bool ok;
    double value;
};

TEST(Convert, StrToFloatTable)
{
    // Leading blanks and an exponent are read, and either side of the point may be empty but not
    // both; a decimal comma, nan, inf, a hex float, an exponent with no digits and 1e999, which is
    // beyond double's range, are all refused.
    const FloatCase cases[] = {
        {"1000.0", true, 1000.0}, {"   3600.0", true, 3600.0}, {"      1.8", true, 1.8},
        {"12.34", true, 12.34},   {"0.05", true, 0.05},        {".5", true, 0.5},
        {"5.", true, 5.0},        {"-2.5", true, -2.5},        {"1e3", true, 1000.0},
        {"600", true, 600.0},     {"abc", false, 0},           {"", false, 0},
        {"1,5", false, 0},        {"nan", false, 0},           {"inf", false, 0},
        {"1e", false, 0},         {"1e999", false, 0},         {".", false, 0},
        {"0x1p3", false, 0},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.ok)
            EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.value);
        else
            EXPECT_THROW(StrToFloat(c.text), ConversionError);
    }
}

TEST(Convert, ErrorMessageNamesTheText)
{
    try {
        StrToFloat("abc");
        // Reached only if StrToFloat returns instead of throwing.
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
}

TEST(Format, CFormatsOfTheForms)
{
    EXPECT_EQ(Format("%8.1f", 3600.0), "  3600.0");
    // The float 1.8f goes through a variadic call and so arrives as a double, which "%9.1f" pads
    // to nine characters.
    EXPECT_EQ(Format("%9.1f", 1.8f), "      1.8");
    EXPECT_EQ(Format("%04d", 5), "0005");
    EXPECT_EQ(Format("%8.2f", 0.0), "    0.00");
    const std::string longText(300, 'x');
    // A 301-character result must come back whole, not cut at some fixed length.
    EXPECT_EQ(Format("%s!", longText.c_str()), longText + "!");
}

} // namespace
} // namespace detkit

namespace detkit {
namespace {

TEST(Convert, StrToFloatIgnoresACommaLocale)
{
    // Passing nullptr only asks for the current setting; the name is copied into keep because the
    // next setlocale call may overwrite the string it points to.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string keep = previous != nullptr ? previous : "C";
    bool comma = false;
    // The names are tried in turn and the first one the system accepts is kept.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            comma = true;
            break;
        }
    // scripts/deps.sh generates de_DE.UTF-8: without it this test would prove nothing.
    ASSERT_TRUE(comma) << "no locale with a decimal comma is installed (scripts/deps.sh generates de_DE.UTF-8)";
    // Confirms the switch took effect, so the checks below really run under a decimal comma.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_DOUBLE_EQ(StrToFloat("1.8"), 1.8);
    EXPECT_DOUBLE_EQ(StrToFloat("   12.34"), 12.34);
    EXPECT_THROW(StrToFloat("1,8"), ConversionError);
    // Puts back the saved numeric locale so later tests in the same process read numbers as
    // before.
    std::setlocale(LC_NUMERIC, keep.c_str());
}

} // namespace
} // namespace detkit
