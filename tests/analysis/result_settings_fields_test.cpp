// SPDX-License-Identifier: GPL-3.0-or-later
// The "Result details" window's typed settings: all fields converted before
// any is taken, each refusal naming its field and range.
#include <gtest/gtest.h>

#include "analysis/result_settings_fields.h"

namespace detkit {
namespace {

TEST(ResultSettingsFields, EveryFieldIsCheckedBeforeAnyIsTaken)
{
    ResultDetailsSettings current;
    current.limits.massUrel = 0.02; // not typed in the window: kept
    const ResultSettingsFields good{"2", "10", "User-defined", "40"};
    const std::string kRange = "k must be a number above 0 and below 10";
    const std::string urelRange = "the coefficient uncertainty must be a percentage from 0 to below 100";
    const std::string limitRange = "the user-defined limit must be a number of Bq/kg above 0";
    struct Case {
        const char* what;
        ResultSettingsFields fields;
        std::string refused; // empty: taken
    };
    // Each case copies the accepted fields and changes only what its lambda touches, so any
    // refusal can be laid to that one change.
    const auto with = [&good](auto change) {
        ResultSettingsFields f = good;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"good", good, ""},
        {"blanks around the numbers", with([](auto& f) { f.k = " 1.645 "; }), ""},
        {"no uncertainty", with([](auto& f) { f.coefficientUncertainty = "0"; }), ""},
        {"k not a number", with([](auto& f) { f.k = "abc"; }), kRange},
        {"k empty", with([](auto& f) { f.k = ""; }), kRange},
        {"k with a comma", with([](auto& f) { f.k = "1,645"; }), kRange},
        {"k 0", with([](auto& f) { f.k = "0"; }), kRange},
        {"k 10", with([](auto& f) { f.k = "10"; }), kRange},
        {"k negative", with([](auto& f) { f.k = "-1"; }), kRange},
        {"uncertainty not a number", with([](auto& f) { f.coefficientUncertainty = "five"; }), urelRange},
        {"uncertainty empty", with([](auto& f) { f.coefficientUncertainty = ""; }), urelRange},
        {"uncertainty with a comma", with([](auto& f) { f.coefficientUncertainty = "2,5"; }), urelRange},
        {"uncertainty 100 %", with([](auto& f) { f.coefficientUncertainty = "100"; }), urelRange},
        {"uncertainty negative", with([](auto& f) { f.coefficientUncertainty = "-0.1"; }), urelRange},
        {"unknown category", with([](auto& f) { f.category = "Baby food 5"; }), "no limit category \"Baby food 5\""},
        {"limit not a number", with([](auto& f) { f.userLimit = "x"; }), limitRange},
        {"limit empty", with([](auto& f) { f.userLimit = ""; }), limitRange},
        {"limit with a comma", with([](auto& f) { f.userLimit = "40,5"; }), limitRange},
        {"limit 0", with([](auto& f) { f.userLimit = "0"; }), limitRange},
        {"limit infinite", with([](auto& f) { f.userLimit = "1e999"; }), limitRange},
        // The first field that does not convert is the one named.
        {"k and limit wrong", with([](auto& f) {
             // Both k and the limit are out of range here, yet only kRange is expected: k is
             // checked first, and the refusal names one field, not both.
             f.k = "0";
             f.userLimit = "0";
         }),
         kRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ResultSettingsParse p = parseResultSettings(c.fields, current);
        EXPECT_EQ(p.refused, c.refused);
        // Settings and a refusal exclude each other: settings come back exactly when the refusal
        // text is empty, so a refused case never yields partly taken settings.
        ASSERT_EQ(p.settings.has_value(), c.refused.empty());
        if (!p.settings)
            continue;
        // std::stod skips the leading blank in " 1.645 " and stops at the trailing one, giving the
        // value the parser is expected to have taken; only accepted cases reach here.
        const double k = std::stod(c.fields.k);
        // One typed k sets both kAlpha and kBeta.
        EXPECT_EQ(p.settings->limits.kAlpha, k);
        EXPECT_EQ(p.settings->limits.kBeta, k);
        // The window takes a percentage and the limits hold a fraction: "10" becomes 0.10.
        // EXPECT_DOUBLE_EQ allows for rounding in the division.
        EXPECT_DOUBLE_EQ(p.settings->limits.coefficientUrel, std::stod(c.fields.coefficientUncertainty) / 100);
        EXPECT_EQ(p.settings->category, c.fields.category);
        EXPECT_EQ(p.settings->userLimit, std::stod(c.fields.userLimit));
        EXPECT_EQ(p.settings->limits.massUrel, 0.02);
    }
}

TEST(ResultSettingsFields, CountingTargetIsEmptyOrAboveZero)
{
    struct Case {
        const char* text;
        bool ok;
        std::optional<double> target;
    };
    // Blank text is accepted as no target at all. "1e999" is beyond double range and is refused,
    // like zero, negatives and a decimal comma.
    const Case cases[] = {
        {"", true, std::nullopt},   {"  ", true, std::nullopt},   {"25", true, 25.0},
        {" 2.5 ", true, 2.5},       {"2,5", false, std::nullopt}, {"abc", false, std::nullopt},
        {"0", false, std::nullopt}, {"-3", false, std::nullopt},  {"1e999", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CountingTargetParse p = parseCountingTarget(c.text);
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(p.target, c.target);
        // Every refused text gets the same message, and accepted ones get none.
        EXPECT_EQ(p.refused, c.ok ? "" : "The target must be a number of Bq/kg above 0");
    }
}

} // namespace
} // namespace detkit
