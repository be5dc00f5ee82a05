// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/interference.h"

namespace detkit {
namespace {

// Checks within a relative tolerance of 1e-4 of the expected value, so an expected 0 must match
// exactly. A NaN expectation skips the check, which is how the table marks intervals that it
// leaves to expectSame.
void expectNear(double actual, double expected, const char* what, const char* which)
{
    if (!std::isnan(expected)) {
        EXPECT_NEAR(actual, expected, 1e-4 * std::abs(expected)) << what << " " << which;
    }
}

// Exact comparison of every field, including the optional detection limit and interval, so it
// holds only when both results are computed bit for bit the same way.
void expectSame(const CharacteristicLimits& a, const CharacteristicLimits& b, const char* which)
{
    EXPECT_EQ(a.activity, b.activity) << which;
    EXPECT_EQ(a.uncertainty, b.uncertainty) << which;
    EXPECT_EQ(a.decisionThreshold, b.decisionThreshold) << which;
    EXPECT_EQ(a.detectionLimit, b.detectionLimit) << which;
    EXPECT_EQ(a.interval, b.interval) << which;
    EXPECT_EQ(a.detected, b.detected) << which;
}

// t_g = 1800 s, t_0 = 3600 s; Cs-All 4800 / 6500 counts, K-40 window 3000 /
// 2600; 40 Bq/kg per count/s at 5 %, 1 kg, k_alpha = k_beta = 1.645.
TEST(Interference, DerivedCaseWithAndWithoutTheCorrection)
{
    // Net rate 4800 / 1800 - 6500 / 3600 = 0.861111 /s, times 40 gives y = 34.444 as in the table.
    const WindowMeasurement cs{4800, 1800, 6500, 3600, 40, 0.05};
    // K-40 net rate r_nK = 3000 / 1800 - 2600 / 3600 = 0.944444 /s.
    const WindowCounts k40{3000, 2600};
    struct Case {
        const char* name;
        std::vector<InterferenceTerm> terms;
        double y, u, yStar, yHash, low, high;
        bool sameAsUncorrected; // every figure bit for bit as windowLimits gives it
    };
    // With k = 0.55 the activity drops by 40 * 0.55 * 0.944444 = 20.778 to 13.667. The two
    // uncorrected rows leave the interval NaN and rely on the bit-for-bit check instead.
    const Case cases[] = {
        {"no interferer", {}, 34.444, 2.4777, 2.5524, 5.2000, NAN, NAN, true},
        {"k = 0", {{{0, 0}, k40}}, 34.444, 2.4777, 2.5524, 5.2000, NAN, NAN, true},
        {"k = 0.55 +/- 0.02", {{{0.55, 0.02}, k40}}, 13.667, 2.1808, 3.2839, 6.6731, 9.392, 17.941, false},
    };
    LimitSettings k;
    // Computed once as the figure that the zero-correction cases must reproduce.
    const auto uncorrected = windowLimits(cs, k);
    ASSERT_TRUE(uncorrected);
    for (const Case& c : cases) {
        const auto r = correctedWindowLimits(cs, c.terms, k);
        ASSERT_TRUE(r) << c.name;
        expectNear(r->activity, c.y, "y", c.name);
        expectNear(r->uncertainty, c.u, "u(y)", c.name);
        expectNear(r->decisionThreshold, c.yStar, "y*", c.name);
        ASSERT_TRUE(r->detectionLimit) << c.name;
        expectNear(*r->detectionLimit, c.yHash, "y#", c.name);
        ASSERT_TRUE(r->interval) << c.name;
        expectNear((*r->interval)[0], c.low, "interval low", c.name);
        expectNear((*r->interval)[1], c.high, "interval high", c.name);
        if (c.sameAsUncorrected)
            expectSame(*r, *uncorrected, c.name);
    }
}

// Cs-137 = Cs-All - Cs-134: with k = 0 the difference is differenceLimits'
// own; a correction of Cs-All alone lowers Cs-137 by k r_nK w.
TEST(Interference, DifferenceOfCorrectedRows)
{
    const WindowMeasurement all{4800, 1800, 6500, 3600, 40, 0.05};
    const WindowMeasurement part{1500, 1800, 2800, 3600, 60, 0.05};
    const WindowCounts k40{3000, 2600};
    LimitSettings k;
    const std::vector<InterferenceTerm> none{{{0, 0}, k40}};
    const auto plain = differenceLimits(all, part, k);
    // A zero ratio on both rows must reproduce differenceLimits exactly.
    const auto zero = correctedDifferenceLimits(all, none, part, none, k);
    ASSERT_TRUE(plain && zero);
    expectSame(*zero, *plain, "k = 0");

    const std::vector<InterferenceTerm> some{{{0.55, 0.02}, k40}};
    const auto corrected = correctedDifferenceLimits(all, some, part, none, k);
    ASSERT_TRUE(corrected);
    // 0.944444 /s, so Cs-All, and with it Cs-137, falls by 40 * 0.55 * 0.944444 = 20.778. Cs-134
    // keeps its zero-ratio terms.
    const double rnK = 3000.0 / 1800 - 2600.0 / 3600;
    EXPECT_NEAR(corrected->activity, plain->activity - 40 * 0.55 * rnK, 1e-9);
    // The ratio's uncertainty and the K-40 counts add variance, which the test expects to raise
    // y*.
    EXPECT_GT(corrected->decisionThreshold, plain->decisionThreshold);
}

TEST(Interference, SpillOverRatioFromSmallCounts)
{
    // Reference 1000 s: Cs window 2200, K window 5000; background 2000 s:
    // Cs window 2000, K window 2000. r_n,Cs = 1.2, r_n,K = 4.0 -> k = 0.3.
    const auto r = spillOverRatio({2200, 2000}, {5000, 2000}, 1000, 2000);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->k, 0.3, 1e-12);
    // Each rate variance is counts over time squared. u is then sqrt(var_Cs + k^2 var_K) / r_n,K,
    // with 0.09 = 0.3^2.
    const double varCs = 2200 / 1e6 + 2000 / 4e6;
    const double varK = 5000 / 1e6 + 2000 / 4e6;
    EXPECT_NEAR(r->u, std::sqrt(varCs + 0.09 * varK) / 4.0, 1e-12);

    struct Bad {
        WindowCounts cs, interferer;
        double tr, tb;
        const char* why;
    };
    // Each row must give no ratio. The third has r_n,K = 2.1 - 2.0 = 0.1 /s with u = sqrt(0.0021 +
    // 0.001) = 0.0557, so a positive but uncertain interferer rate is refused too.
    const Bad bad[] = {
        {{2200, 2000}, {2000, 4000}, 1000, 2000, "no net interferer rate"},
        {{2200, 2000}, {1000, 4000}, 1000, 2000, "negative interferer rate"},
        {{2200, 2000}, {2100, 4000}, 1000, 2000, "interferer rate 0.1 +/- 0.055: not clear"},
        {{2200, 2000}, {5000, 2000}, 0, 2000, "no reference time"},
        {{2200, 2000}, {5000, 2000}, 1000, -1, "negative background time"},
        {{-1, 2000}, {5000, 2000}, 1000, 2000, "negative counts"},
        {{NAN, 2000}, {5000, 2000}, 1000, 2000, "not a number"},
    };
    for (const Bad& b : bad)
        EXPECT_FALSE(spillOverRatio(b.cs, b.interferer, b.tr, b.tb)) << b.why;
}

TEST(Interference, UnusableTermsGiveNothing)
{
    const WindowMeasurement cs{4800, 1800, 6500, 3600, 40, 0.05};
    LimitSettings k;
    // A NaN ratio, a negative ratio uncertainty or negative interferer counts must each make
    // correctedWindowLimits return nothing rather than a figure.
    const std::vector<InterferenceTerm> bad[] = {
        {{{NAN, 0.02}, {3000, 2600}}},
        {{{0.55, -0.01}, {3000, 2600}}},
        {{{0.55, 0.02}, {-5, 2600}}},
    };
    for (const auto& terms : bad)
        EXPECT_FALSE(correctedWindowLimits(cs, terms, k));
}

} // namespace
} // namespace detkit
