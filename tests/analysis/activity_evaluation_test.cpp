// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/activity_evaluation.h"
#include "platform/format.h"

namespace detkit {
namespace {

// Formats a figure as 12 characters with one decimal, the width of the figures in
// activityRowText's line, so the checks compare rounding as printed rather than raw floats.
std::string shown(float v)
{
    return Format("%12.1f", static_cast<double>(v));
}

// net 1000, gross 4000 in each window, 3600 s: the worked example.
const std::array<WindowSum, 3> kExample = {{{4000, 1000}, {4000, 1000}, {4000, 1000}}};

TEST(ActivityEvaluation, EffectiveFactorsOfBothSets)
{
    // Rows are coefficient sets 0 and 1, columns windows 0 to 2; TheWorkedExample shows window 0
    // feeds K-40, window 1 Cs-All and window 2 Cs-134.
    const float expected[2][3] = {{2540.1069f, 142.68716f, 214.06416f}, {2673.7966f, 180.37433f, 274.91977f}};
    for (int set = 0; set < 2; ++set)
        for (int w = 0; w < 3; ++w)
            EXPECT_FLOAT_EQ(effectiveFactor(set, w), expected[set][w]) << set << " " << w;
    // Any set other than 1 is set 0.
    EXPECT_EQ(effectiveFactor(7, 1), effectiveFactor(0, 1));
    // A negative set also falls back to set 0, so only exactly 1 selects the second row.
    EXPECT_EQ(effectiveFactor(-1, 2), effectiveFactor(0, 2));
}

TEST(ActivityEvaluation, TheWorkedExample)
{
    // The real time is in tenths of a second, so 36000 is the 3600 s of kExample; for Cs-All,
    // 142.68716 × 1000 / 3600 ≈ 39.635.
    const ActivityEvaluation e = evaluateActivities(kExample, 36000, 0);
    ASSERT_TRUE(e.results) << e.reason;
    const ActivityResults& r = *e.results;
    struct Row {
        const char* name;
        const char* activity;
        const char* uncertainty;
    };
    // Cs-137 is Cs-All less Cs-134 before rounding: 39.635 − 59.462 ≈ −19.83, shown as −19.8. Each
    // other uncertainty equals its activity times sqrt(4000) / 1000 ≈ 0.0632, e.g. 39.635 × 0.0632
    // ≈ 2.5.
    const Row rows[4] = {
        {"Cs-All", "        39.6", "         2.5"},
        {"Cs-134", "        59.5", "         3.8"},
        {"Cs-137", "       -19.8", "         2.5"}, // the Cs-All uncertainty
        {"K-40", "       646.1", "        44.6"},   // 705.6 less Cs-134; its own uncertainty
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(r[i].name, rows[i].name);
        EXPECT_EQ(shown(r[i].activity), rows[i].activity) << rows[i].name;
        EXPECT_EQ(shown(r[i].uncertainty), rows[i].uncertainty) << rows[i].name;
    }
    // The row line is the name, the activity, " Bq/Kg +/- ", then the uncertainty, both figures in
    // the 12-wide format of shown().
    EXPECT_EQ(activityRowText(r[0]), "Cs-All         39.6 Bq/Kg +/-         2.5 Bq/Kg");
    // The potassium term before the correction is 705.6: K-40 + Cs-134.
    EXPECT_EQ(shown(r[3].activity + r[1].activity), "       705.6");
}

TEST(ActivityEvaluation, PotassiumNeverBelowZero)
{
    // K-40 gives 2540.1 × 10 / 3600 ≈ 7.1 before Cs-134's 59.5 is subtracted; the negative
    // difference must be held at zero.
    const std::array<WindowSum, 3> sums = {{{400, 10}, {4000, 1000}, {4000, 1000}}};
    const ActivityEvaluation e = evaluateActivities(sums, 36000, 0);
    ASSERT_TRUE(e.results);
    EXPECT_EQ((*e.results)[3].activity, 0.0f);
    EXPECT_EQ(shown((*e.results)[3].activity), "         0.0");
    // The uncertainty comes from the uncorrected potassium term, so it stays positive when the
    // activity is clamped.
    EXPECT_GT((*e.results)[3].uncertainty, 0.0f); // still shown
}

TEST(ActivityEvaluation, SetOneScalesEveryRowByTheRatioOfItsFactors)
{
    const ActivityResults a = *evaluateActivities(kExample, 36000, 0).results;
    const ActivityResults b = *evaluateActivities(kExample, 36000, 1).results;
    // Set 1 over set 0 for windows 1, 2 and 0, in the order of the rows they scale: Cs-All,
    // Cs-134, K-40.
    const double ratio[3] = {180.37433 / 142.68716, 274.91977 / 214.06416, 2673.7966 / 2540.1069};
    EXPECT_NEAR(ratio[0], 1.264, 0.001);
    EXPECT_NEAR(ratio[1], 1.284, 0.001);
    EXPECT_NEAR(ratio[2], 1.053, 0.001);
    EXPECT_NEAR(b[0].activity / a[0].activity, ratio[0], 1e-6);
    EXPECT_NEAR(b[0].uncertainty / a[0].uncertainty, ratio[0], 1e-6);
    EXPECT_NEAR(b[1].activity / a[1].activity, ratio[1], 1e-6);
    EXPECT_NEAR(b[1].uncertainty / a[1].uncertainty, ratio[1], 1e-6);
    // K-40's activity is not compared, because it is a difference of two terms scaled by different
    // ratios; only its uncertainty follows the window-0 ratio.
    EXPECT_NEAR(b[3].uncertainty / a[3].uncertainty, ratio[2], 1e-6);
}

TEST(ActivityEvaluation, NegativeNetCountsGiveNegativeActivities)
{
    // Only Cs-All's net is negated, so its activity mirrors the worked example's 39.6.
    const std::array<WindowSum, 3> sums = {{{4000, 1000}, {4000, -1000}, {4000, 1000}}};
    const ActivityResults r = *evaluateActivities(sums, 36000, 0).results;
    EXPECT_EQ(shown(r[0].activity), "       -39.6");
}

TEST(ActivityEvaluation, NoResultsWithoutARealTimeOrWithNegativeGross)
{
    struct Case {
        std::int32_t realTime;
        std::array<WindowSum, 3> sums;
        const char* reason;
    };
    // A zero or negative real time gives the same message, and one negative gross is enough to
    // refuse.
    const Case cases[] = {
        {0, kExample, "Error ! Sample RealTime 0"},
        {-36000, kExample, "Error ! Sample RealTime 0"},
        {36000, {{{4000, 1000}, {-1, 1000}, {4000, 1000}}}, "Error ! Negative Counts"},
    };
    for (const Case& c : cases) {
        const ActivityEvaluation e = evaluateActivities(c.sums, c.realTime, 0);
        EXPECT_FALSE(e.results) << c.realTime;
        EXPECT_EQ(e.reason, c.reason);
    }
    // A real time of one tenth of a second with huge sums is still finite.
    const std::array<WindowSum, 3> huge = {{{INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}}};
    const ActivityEvaluation e = evaluateActivities(huge, 1, 1);
    ASSERT_TRUE(e.results);
    for (const ActivityRow& row : *e.results)
        EXPECT_TRUE(std::isfinite(row.activity) && std::isfinite(row.uncertainty));
}

} // namespace
} // namespace detkit
