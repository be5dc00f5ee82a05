// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/characteristic_limits.h"

namespace detkit {
namespace {

// Checks the characteristic-limit functions: windowLimits for one counting window,
// differenceLimits for two, the closed-form detection limit, coverage intervals, the screening
// verdict per food category, and the counting time that reaches a target detection limit. A
// WindowMeasurement is given in this order: gross counts, gross time, background counts,
// background time, coefficient and its relative uncertainty. The model built in
// IterationEqualsClosedForm and the fields set in CountingTimeReachesTheTarget show this order.
// expectNear allows a relative tolerance of 1e-4 of the expected value.
void expectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, 1e-4 * std::abs(expected)) << what;
}

// Published (ISO 11929 worked example) and derived cases.
TEST(CharacteristicLimits, PublishedAndDerivedCases)
{
    struct Case {
        WindowMeasurement m;
        double k;
        double y, u, yStar, yHash, low, high;
    };
    // Traced y: (2591/360 − 41782/7200) × 11.111 = (7.1972 − 5.8031) × 11.111 = 15.49, and
    // (21670/1200 − 73150/12000) × 4.1 = 11.9625 × 4.1 = 49.046. The second case's relative
    // uncertainty is 0.6 out of 4.1.
    const Case cases[] = {
        {{2591, 360, 41782, 7200, 11.111, std::sqrt(0.039637)},
         1.645,
         15.4907,
         3.47550,
         2.37791,
         5.42076,
         8.679,
         22.303},
        {{21670, 1200, 73150, 12000, 4.1, 0.6 / 4.1}, 1.644854, 49.046, 7.1957, 0.50412, 1.0801, 34.943, 63.150},
    };
    for (const Case& c : cases) {
        LimitSettings k;
        // Both quantiles are set to the same value, as the expected values assume.
        k.kAlpha = k.kBeta = c.k;
        const auto r = windowLimits(c.m, k);
        ASSERT_TRUE(r);
        expectNear(r->activity, c.y, "y");
        expectNear(r->uncertainty, c.u, "u(y)");
        expectNear(r->decisionThreshold, c.yStar, "y*");
        ASSERT_TRUE(r->detectionLimit);
        expectNear(*r->detectionLimit, c.yHash, "y#");
        ASSERT_TRUE(r->interval);
        expectNear((*r->interval)[0], c.low, "interval low");
        expectNear((*r->interval)[1], c.high, "interval high");
        // Every case lies above its decision threshold, so each counts as a detection.
        EXPECT_TRUE(r->detected);
    }
}

TEST(CharacteristicLimits, IterationEqualsClosedForm)
{
    // The grid spans relative coefficient uncertainties, background counts including zero, and two
    // k values.
    for (const double uRel : {0.0, 0.05, 0.2, 0.5})
        for (const double n0 : {0.0, 3.0, 41782.0})
            for (const double kBeta : {1.645, 2.326}) {
                const WindowMeasurement m{100, 600, n0, 7200, 142.7, uRel};
                LimitSettings k;
                k.kBeta = kBeta;
                const auto r = windowLimits(m, k);
                ASSERT_TRUE(r);
                // When kBeta × uRel ≥ 1, the detection limit has no finite solution and none is
                // returned; in this grid that happens only for uRel 0.5 with kBeta 2.326.
                if (kBeta * uRel >= 1) {
                    EXPECT_FALSE(r->detectionLimit);
                    continue;
                }
                ASSERT_TRUE(r->detectionLimit);
                // The model's three parts are the zero-effect variance w²·n0/(tb·tg) + w²·n0/tb²,
                // the term w/tg and uRel², with w = 142.7, tg = 600 and tb = 7200.
                const UncertaintyModel model = {142.7 * 142.7 * (n0 / 7200 / 600 + n0 / 7200 / 7200), 142.7 / 600,
                                                uRel * uRel};
                const auto closed = detectionLimitClosedForm(r->decisionThreshold, model, kBeta);
                ASSERT_TRUE(closed);
                EXPECT_NEAR(*r->detectionLimit, *closed, 1e-9 * *closed) << uRel << " " << n0 << " " << kBeta;
                // This branch runs only for the kBeta value that equals the default kAlpha.
                if (kBeta == k.kAlpha) { // the form given for alpha = beta
                    EXPECT_NEAR(*closed,
                                (2 * r->decisionThreshold + kBeta * kBeta * 142.7 / 600) /
                                    (1 - kBeta * kBeta * uRel * uRel),
                                1e-9 * *closed);
                }
            }
}

TEST(CharacteristicLimits, DecisionThresholdDoesNotDependOnCoefficientUncertainty)
{
    // The two measurements differ only in uRel, 0 against 0.4, and both use the default settings.
    const auto a = windowLimits({500, 600, 30000, 7200, 142.7, 0.0}, {});
    const auto b = windowLimits({500, 600, 30000, 7200, 142.7, 0.4}, {});
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(a->decisionThreshold, b->decisionThreshold);
    EXPECT_LT(*a->detectionLimit, *b->detectionLimit);
}

TEST(CharacteristicLimits, NotDeterminableWhenKTimesURelReachesOne)
{
    LimitSettings k;
    // Under the default settings 1/1.645 is the boundary; the check after the loop shows that
    // 0.99/1.645 still yields a limit.
    for (const double uRel : {1 / 1.645, 0.7, 2.0}) {
        const auto r = windowLimits({500, 600, 30000, 7200, 142.7, uRel}, k);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->detectionLimit) << uRel;
        EXPECT_GT(r->decisionThreshold, 0);
    }
    EXPECT_TRUE(windowLimits({500, 600, 30000, 7200, 142.7, 0.99 / 1.645}, k)->detectionLimit);
}

TEST(CharacteristicLimits, ZeroBackgroundGivesZeroThresholdAndAFiniteDetectionLimit)
{
    LimitSettings k;
    // With no background counts y* is 0, and the detection limit reduces to k²·w/tg / (1 −
    // k²·uRel²), the closed form with y* = 0.
    const auto r = windowLimits({0, 600, 0, 7200, 142.7, 0.05}, k);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->decisionThreshold, 0.0);
    ASSERT_TRUE(r->detectionLimit);
    EXPECT_TRUE(std::isfinite(*r->detectionLimit));
    EXPECT_NEAR(*r->detectionLimit, k.kBeta * k.kBeta * 142.7 / 600 / (1 - k.kBeta * k.kBeta * 0.0025), 1e-9);
    // Zero gross counts give y = 0, which is not a detection, so no interval is formed.
    EXPECT_FALSE(r->detected);
    EXPECT_FALSE(r->interval);
}

TEST(CharacteristicLimits, UnusableMeasurementsGiveNothing)
{
    // A zero gross time, a zero background time, negative counts, NaN counts and a zero
    // coefficient each make windowLimits return nothing.
    EXPECT_FALSE(windowLimits({100, 0, 100, 7200, 142.7, 0.05}, {}));
    EXPECT_FALSE(windowLimits({100, 600, 100, 0, 142.7, 0.05}, {}));
    EXPECT_FALSE(windowLimits({-1, 600, 100, 7200, 142.7, 0.05}, {}));
    EXPECT_FALSE(windowLimits({NAN, 600, 100, 7200, 142.7, 0.05}, {}));
    EXPECT_FALSE(windowLimits({100, 600, 100, 7200, 0, 0.05}, {}));
}

TEST(CharacteristicLimits, DifferenceAddsTheUncertaintiesAndShiftsTheModel)
{
    // The total and part windows use their own coefficients but share the count times.
    const WindowMeasurement total{5000, 3600, 20000, 36000, 142.7, 0.05};
    const WindowMeasurement part{1200, 3600, 9000, 36000, 214.1, 0.05};
    LimitSettings k;
    const auto t = windowLimits(total, k);
    const auto p = windowLimits(part, k);
    const auto d = differenceLimits(total, part, k);
    ASSERT_TRUE(t && p && d);
    EXPECT_NEAR(d->activity, t->activity - p->activity, 1e-12);
    // The uncertainties of the two windows combine in quadrature.
    EXPECT_NEAR(d->uncertainty, std::hypot(t->uncertainty, p->uncertainty), 1e-12);
    // With no Cs-134 at all the difference is the total window's own threshold
    // plus nothing; with some, the threshold grows.
    EXPECT_GT(d->decisionThreshold, t->decisionThreshold);
    ASSERT_TRUE(d->detectionLimit);
    EXPECT_GT(*d->detectionLimit, d->decisionThreshold);
}

TEST(CharacteristicLimits, CoverageIntervalStaysAboveZeroForSmallEffects)
{
    // For y = 1 and u = 1 at 0.05, a symmetric ±1.96 interval would reach below zero, yet the
    // lower end stays positive.
    const auto i = coverageInterval(1.0, 1.0, 0.05);
    EXPECT_GT(i[0], 0.0);
    EXPECT_GT(i[1], 1.0);
    // These are the standard normal quantiles for 0.975 and 0.01.
    EXPECT_NEAR(normalQuantile(0.975), 1.959963985, 1e-9);
    EXPECT_NEAR(normalQuantile(0.01), -2.326347874, 1e-9);
}

TEST(CharacteristicLimits, VerdictTable)
{
    // Each case gives a category, y, u(y), y*, y# (empty when not determinable) and the expected
    // verdict.
    struct Case {
        const char* category;
        double y, u, yStar;
        std::optional<double> yHash;
        const char* verdict;
    };
    // In these cases a y# over a quarter of the limit (25 for 100, 12.5 for 50, 2.5 for 10) gives
    // kDetectionLimitTooHigh. The exception is a y clearly above the limit with y# under the limit
    // itself. The case with no y# gives kDetectionLimitTooHigh as well.
    const Case cases[] = {
        {"General foods 100", 10, 2, 3, 6, kBelowLimit},
        {"General foods 100", 40, 6, 3, 6, kNeedsConfirmatoryTest}, // 40 + 11.8 reaches 50
        {"General foods 100", 80, 8, 3, 6, kNeedsConfirmatoryTest}, // interval reaches over the limit
        {"General foods 100", 150, 10, 3, 6, kAboveLimit},
        {"General foods 100", 2, 2, 3, 6, kNotDetected},
        {"General foods 100", 2, 2, 12, 26, kDetectionLimitTooHigh},     // y# > 25
        {"General foods 100", 300, 10, 50, 120, kDetectionLimitTooHigh}, // never a verdict with y# > limit
        {"General foods 100", 150, 10, 20, 40, kAboveLimit},             // clearly above, though not for screening
        {"General foods 100", 5, 2, 3, std::nullopt, kDetectionLimitTooHigh},
        {"Milk 50", 10, 2, 3, 6, kBelowLimit},
        {"Milk 50", 22, 2, 3, 6, kNeedsConfirmatoryTest},
        {"Infant foods 50", 2, 1, 3, 12.5, kNotDetected},
        {"Infant foods 50", 2, 1, 3, 12.6, kDetectionLimitTooHigh},
        {"Drinking water 10", 1, 0.5, 2, 2.4, kNotDetected},
        {"Drinking water 10", 4.5, 0.5, 2, 2.4, kNeedsConfirmatoryTest},
        {"Drinking water 10", 2, 0.5, 0.5, 1, kBelowLimit},
    };
    for (const Case& c : cases) {
        // Categories are looked up by their full name; an unknown one gives nullptr.
        const LimitCategory* cat = limitCategoryNamed(c.category);
        ASSERT_NE(cat, nullptr) << c.category;
        EXPECT_EQ(screeningVerdict(cat->bqPerKg, c.y, c.u, c.yStar, c.yHash, 0.05), c.verdict)
            << c.category << " y " << c.y;
    }
    EXPECT_EQ(limitCategoryNamed("Rice 100"), nullptr);
}

TEST(CharacteristicLimits, CountingTimeReachesTheTarget)
{
    // Only the background part matters for countingTimeFor; the gross fields are filled in below.
    const WindowMeasurement background{0, 0, 20000, 36000, 142.7, 0.05};
    LimitSettings k;
    const auto t = countingTimeFor(25.0, background, k);
    ASSERT_TRUE(t);
    WindowMeasurement m = background;
    m.grossTime = *t;
    // Gross counts are set to exactly the background rate times the time, a zero net effect, and
    // the target is checked in that state.
    m.grossCounts = m.backgroundCounts / m.backgroundTime * *t;
    EXPECT_NEAR(*windowLimits(m, k)->detectionLimit, 25.0, 1e-6);
    // Counting 10 % shorter leaves y# above 25, so the returned time is close to the shortest that
    // reaches the target.
    m.grossTime = *t * 0.9;
    EXPECT_GT(*windowLimits(m, k)->detectionLimit, 25.0);
    // Below what an endless count reaches with this background: no time will do.
    EXPECT_FALSE(countingTimeFor(0.5, background, k));
}

} // namespace
} // namespace detkit
