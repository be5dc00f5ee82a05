// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/activity_evaluation.h"

#include <cmath>

#include "platform/format.h"

namespace detkit {

namespace {

constexpr double kBaselineThreshold = 0.35;

struct Term {
    float activity;
    float uncertainty;
};

Term windowTerm(const WindowSum& w, long double t, float k)
{
    // Each quotient is rounded to float before K multiplies it in float. Net 3600 and gross 4900
    // over t = 3600 s give 1 and 0.0194 count/s. With K = 106.73 / 0.748 ≈ 142.69, that is 142.7 ±
    // 2.8 Bq/kg.
    const auto rate = static_cast<float>(static_cast<long double>(w.net) / t);
    const auto urate = static_cast<float>(static_cast<long double>(std::sqrt(static_cast<double>(w.gross))) / t);
    return {rate * k, urate * k};
}

float factorOf(double coefficient, float mass)
{
    return static_cast<float>(static_cast<long double>(coefficient) / static_cast<long double>(mass));
}

} // namespace

float effectiveFactor(int coefficientSet, int window, float mass)
{
    // Any set other than 1 takes set 0, as evaluateActivities does.
    return factorOf(ActivityCoefficients[coefficientSet == 1 ? 1 : 0][static_cast<std::size_t>(window)], mass);
}

ActivityEvaluation evaluateActivities(const std::array<WindowSum, 3>& sums, std::int32_t realTime,
                                      std::int32_t coefficientSet, float mass)
{
    return evaluateActivities(sums, realTime, ActivityCoefficients[coefficientSet == 1 ? 1 : 0], mass);
}

ActivityEvaluation evaluateActivities(const std::array<WindowSum, 3>& sums, std::int32_t realTime,
                                      const std::array<double, 3>& coefficients, float mass)
{
    // The checks run in this order, and the first that fails gives the reason. The negated test
    // also refuses a NaN mass.
    if (realTime <= 0)
        return {std::nullopt, "Error ! Sample RealTime 0"};
    if (!(mass > 0.0f) || !std::isfinite(mass))
        return {std::nullopt, "Error ! Sample Mass"};
    for (const WindowSum& w : sums)
        if (w.gross < 0)
            return {std::nullopt, "Error ! Negative Counts"};

    const long double t = static_cast<long double>(realTime) * 0.1L;
    const Term k40 = windowTerm(sums[0], t, factorOf(coefficients[0], mass));
    const Term all = windowTerm(sums[1], t, factorOf(coefficients[1], mass));
    const Term cs134 = windowTerm(sums[2], t, factorOf(coefficients[2], mass));

    // Cs-134 is taken off the K-40 figure. A negative or NaN difference becomes 0, so it never
    // reaches the overflow check below.
    float potassium = k40.activity - cs134.activity;
    if (!(potassium >= 0.0f))
        potassium = 0.0f;
    // Cs-137 is Cs-All less Cs-134 and carries Cs-All's uncertainty unchanged.
    ActivityResults r = {{
        {"Cs-All", all.activity, all.uncertainty},
        {"Cs-134", cs134.activity, cs134.uncertainty},
        {"Cs-137", all.activity - cs134.activity, all.uncertainty},
        {"K-40", potassium, k40.uncertainty},
    }};
    for (const ActivityRow& row : r)
        if (!std::isfinite(row.activity) || !std::isfinite(row.uncertainty))
            return {std::nullopt, "Error ! Result Overflow"};
    return {r, {}};
}

std::string activityRowText(const ActivityRow& row)
{
    return Format("%-7s%12.1f Bq/Kg +/-%12.1f Bq/Kg", row.name, static_cast<double>(row.activity),
                  static_cast<double>(row.uncertainty));
}

bool baselineCalledFor(std::int32_t gross, std::int32_t net)
{
    if (gross == 0)
        return false;
    const auto d = static_cast<float>(std::int64_t{gross} - net);
    // Gross 1000 with net 600 gives a share of 0.4, so the baseline is taken off; net 700 gives
    // 0.3, and it stays.
    return static_cast<long double>(d) / static_cast<long double>(gross) > kBaselineThreshold;
}

} // namespace detkit
