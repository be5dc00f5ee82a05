#include "analysis/interference.h"

#include <cmath>

namespace detkit {

namespace {

constexpr double kClearlyAbove = 3.0; // standard uncertainties

bool finiteCounts(const WindowCounts& c)
{
    return std::isfinite(c.gross) && std::isfinite(c.background) && c.gross >= 0 && c.background >= 0;
}

double netRate(const WindowCounts& c, double tg, double t0)
{
    return c.gross / tg - c.background / t0;
}

double netRateVariance(const WindowCounts& c, double tg, double t0)
{
    return c.gross / (tg * tg) + c.background / (t0 * t0);
}

bool usableTerms(const WindowMeasurement& m, std::span<const InterferenceTerm> terms)
{
    if (!usable(m))
        return false;
    for (const InterferenceTerm& t : terms)
        if (!finiteCounts(t.counts) || !std::isfinite(t.ratio.k) || !std::isfinite(t.ratio.u) || t.ratio.u < 0)
            return false;
    return true;
}

} // namespace

std::optional<SpillRatio> spillOverRatio(const WindowCounts& caesium, const WindowCounts& interferer,
                                         double referenceTime, double backgroundTime)
{
    if (!(referenceTime > 0) || !(backgroundTime > 0) || !std::isfinite(referenceTime) ||
        !std::isfinite(backgroundTime) || !finiteCounts(caesium) || !finiteCounts(interferer))
        return std::nullopt;
    const double ri = netRate(interferer, referenceTime, backgroundTime);
    // A ratio to a net rate lost in its own noise would be noise.
    if (!(ri > kClearlyAbove * std::sqrt(netRateVariance(interferer, referenceTime, backgroundTime))))
        return std::nullopt;
    const double k = netRate(caesium, referenceTime, backgroundTime) / ri;
    const double variance = netRateVariance(caesium, referenceTime, backgroundTime) +
                            k * k * netRateVariance(interferer, referenceTime, backgroundTime);
    return SpillRatio{k, std::sqrt(variance) / ri};
}

RowEstimate correctedEstimate(const WindowMeasurement& caesium, std::span<const InterferenceTerm> terms)
{
    const double tg = caesium.grossTime;
    const double t0 = caesium.backgroundTime;
    double shift = 0;
    double variance = 0;
    for (const InterferenceTerm& t : terms) {
        const double k = t.ratio.k;
        const double rn = netRate(t.counts, tg, t0);
        shift += k * rn;
        variance += k * k * netRateVariance(t.counts, tg, t0) + rn * rn * t.ratio.u * t.ratio.u;
    }
    return windowEstimate(caesium, shift, variance);
}

std::optional<CharacteristicLimits>
correctedWindowLimits(const WindowMeasurement& caesium, std::span<const InterferenceTerm> terms, const LimitSettings& k)
{
    if (!usableTerms(caesium, terms))
        return std::nullopt;
    return limitsOfRow(correctedEstimate(caesium, terms), k);
}

std::optional<CharacteristicLimits> correctedDifferenceLimits(const WindowMeasurement& total,
                                                              std::span<const InterferenceTerm> totalTerms,
                                                              const WindowMeasurement& part,
                                                              std::span<const InterferenceTerm> partTerms,
                                                              const LimitSettings& k)
{
    if (!usableTerms(total, totalTerms) || !usableTerms(part, partTerms))
        return std::nullopt;
    return limitsOfRow(differenceEstimate(correctedEstimate(total, totalTerms), correctedEstimate(part, partTerms)), k);
}

} // namespace detkit
