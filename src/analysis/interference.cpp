// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/interference.h"

#include <algorithm>
#include <cmath>

namespace detkit {

namespace {

// An interferer's net rate must exceed this many of its own standard uncertainties before a ratio
// is taken.
constexpr double kClearlyAbove = 3.0; // standard uncertainties

bool finiteCounts(const WindowCounts& c)
{
    // isfinite rejects NaN and infinities, and the sign checks reject negative counts.
    return std::isfinite(c.gross) && std::isfinite(c.background) && c.gross >= 0 && c.background >= 0;
}

double netRate(const WindowCounts& c, double tg, double t0)
{
    // For example, 200 gross counts over 100 and 50 background counts over 100 give 2 − 0.5 = 1.5.
    return c.gross / tg - c.background / t0;
}

double netRateVariance(const WindowCounts& c, double tg, double t0)
{
    // Treats each count as Poisson, with a variance equal to the count itself. For the example
    // above: 200/10000 + 50/10000 = 0.025.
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

using Matrix = std::vector<std::vector<double>>;

// Solves A x = b by Gaussian elimination with partial pivoting (n <= 3).
// Nothing when a pivot vanishes against the matrix's scale. A 1x1 system
// gives b/a, so a single reference strips exactly as the plain formula.
std::optional<std::vector<double>> solve(Matrix a, std::vector<double> b)
{
    const std::size_t n = b.size();
    // scale is the largest absolute entry. An all-zero matrix leaves it at 0, and the first pivot
    // test then fails.
    double scale = 0;
    for (const auto& row : a)
        for (const double x : row)
            scale = std::max(scale, std::abs(x));
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
                pivot = r;
        // The negated comparison also rejects a NaN pivot. The threshold is relative, so a
        // uniformly scaled matrix behaves the same.
        if (!(std::abs(a[pivot][col]) > 1e-9 * scale))
            return std::nullopt;
        // Row swaps are applied to b as well, so the system stays equivalent.
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (std::size_t r = col + 1; r < n; ++r) {
            const double f = a[r][col] / a[col][col];
            for (std::size_t c = col; c < n; ++c)
                a[r][c] -= f * a[col][c];
            b[r] -= f * b[col];
        }
    }
    std::vector<double> x(n);
    // Back substitution from the last row up. `i-- > 0` counts an unsigned index down to 0
    // inclusive. For example, a=[[2]] and b=[6] give x=[3].
    for (std::size_t i = n; i-- > 0;) {
        double v = b[i];
        for (std::size_t c = i + 1; c < n; ++c)
            v -= a[i][c] * x[c];
        x[i] = v / a[i][i];
    }
    return x;
}

bool finiteRatio(const SpillRatio& r)
{
    return std::isfinite(r.k) && std::isfinite(r.u) && r.u >= 0;
}

// One reference and one sample window per interferer, every ratio and count
// finite, both times above 0.
bool strippingInputsUsable(std::span<const ReferenceRatios> references, std::span<const WindowCounts> sampleWindows,
                           double grossTime, double backgroundTime)
{
    const std::size_t n = references.size();
    // `!(t > 0)` also rejects NaN times. n must be at least 1 because an empty system would solve
    // trivially.
    if (n == 0 || sampleWindows.size() != n || !(grossTime > 0) || !(backgroundTime > 0))
        return false;
    for (const ReferenceRatios& ref : references) {
        // Each reference's into holds one entry per interferer, including its own, which
        // solveStripping replaces with 1.
        if (ref.into.size() != n || !finiteRatio(ref.caesium[0]) || !finiteRatio(ref.caesium[1]) ||
            !std::isfinite(ref.ownRateUrel) || ref.ownRateUrel < 0)
            return false;
        for (const SpillRatio& r : ref.into)
            if (!finiteRatio(r))
                return false;
    }
    for (const WindowCounts& c : sampleWindows)
        if (!finiteCounts(c))
            return false;
    return true;
}

// The ratios' share of the shifts' variances and covariance, reference by
// reference: entries 0 and 1 are k into the caesium windows, then S[i][j]
// for j != i; d[c][e] is ds_c/dR_e.
void addRatioVariances(Stripping& out, std::span<const ReferenceRatios> references,
                       const std::array<std::vector<double>, 2>& g)
{
    // Propagates the uncertainty of the reference ratios into both shifts (variance[0] and
    // variance[1]) and into their covariance. It uses a_i from out.rates and g from the caesium
    // solves, so it must run after those are set.
    const std::size_t n = references.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ReferenceRatios& ref = references[i];
        const double ai = out.rates[i];
        std::vector<SpillRatio> ratio{ref.caesium[0], ref.caesium[1]};
        // The shift for window c depends on its own caesium ratio with derivative a_i and on the
        // other caesium ratio not at all. Each cross ratio S[i][j] contributes −g_c[j]·a_i.
        std::array<std::vector<double>, 2> d{std::vector<double>{ai, 0.0}, std::vector<double>{0.0, ai}};
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            ratio.push_back(ref.into[j]);
            d[0].push_back(-g[0][j] * ai);
            d[1].push_back(-g[1][j] * ai);
        }
        const double rho2 = ref.ownRateUrel * ref.ownRateUrel;
        const auto cov = [&](std::size_t e, std::size_t f) {
            // Ratios from one reference share its own net rate as a denominator, so their
            // covariance is k_e·k_f times that rate's squared relative uncertainty.
            return e == f ? ratio[e].u * ratio[e].u : ratio[e].k * ratio[f].k * rho2;
        };
        for (std::size_t e = 0; e < ratio.size(); ++e) {
            // A lone reference adds a_i^2 u^2(k) here, evaluated as the plain formula does.
            out.variance[0] += d[0][e] * d[0][e] * ratio[e].u * ratio[e].u;
            out.variance[1] += d[1][e] * d[1][e] * ratio[e].u * ratio[e].u;
            for (std::size_t f = 0; f < ratio.size(); ++f) {
                if (f != e) {
                    out.variance[0] += d[0][e] * d[0][f] * cov(e, f);
                    out.variance[1] += d[1][e] * d[1][f] * cov(e, f);
                }
                // Unlike the variances, the covariance sum includes e == f, where cov gives u².
                out.covariance += d[0][e] * d[1][f] * cov(e, f);
            }
        }
    }
}

} // namespace

std::optional<SpillRatio> spillOverRatio(const WindowCounts& caesium, const WindowCounts& interferer,
                                         double referenceTime, double backgroundTime)
{
    // `!(x > 0)` also catches NaN. Infinite times are rejected separately.
    if (!(referenceTime > 0) || !(backgroundTime > 0) || !std::isfinite(referenceTime) ||
        !std::isfinite(backgroundTime) || !finiteCounts(caesium) || !finiteCounts(interferer))
        return std::nullopt;
    const double ri = netRate(interferer, referenceTime, backgroundTime);
    // A ratio to a net rate lost in its own noise would be noise.
    if (!(ri > kClearlyAbove * std::sqrt(netRateVariance(interferer, referenceTime, backgroundTime))))
        return std::nullopt;
    // For example, a caesium net rate of 0.5 and an interferer net rate of 10 give k = 0.05.
    const double k = netRate(caesium, referenceTime, backgroundTime) / ri;
    // First-order propagation of a quotient: u(k)² = (var(caesium) + k²·var(interferer)) / ri².
    const double variance = netRateVariance(caesium, referenceTime, backgroundTime) +
                            k * k * netRateVariance(interferer, referenceTime, backgroundTime);
    return SpillRatio{k, std::sqrt(variance) / ri};
}

RowEstimate correctedEstimate(const WindowMeasurement& caesium, std::span<const InterferenceTerm> terms)
{
    // Every term's counts use the caesium window's times, so the interferer windows must be
    // measured over the same times.
    const double tg = caesium.grossTime;
    const double t0 = caesium.backgroundTime;
    double shift = 0;
    double variance = 0;
    for (const InterferenceTerm& t : terms) {
        const double k = t.ratio.k;
        const double rn = netRate(t.counts, tg, t0);
        shift += k * rn;
        // Terms are summed as independent. There is no cross term between different interferers or
        // ratios.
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

std::optional<Stripping> solveStripping(std::span<const ReferenceRatios> references,
                                        std::span<const WindowCounts> sampleWindows, double grossTime,
                                        double backgroundTime)
{
    if (!strippingInputsUsable(references, sampleWindows, grossTime, backgroundTime))
        return std::nullopt;
    const std::size_t n = references.size();

    // r = S^T a and S g_c = k_c.
    Matrix s(n, std::vector<double>(n)), st(n, std::vector<double>(n));
    std::vector<double> r(n), v(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            s[i][j] = i == j ? 1.0 : references[i].into[j].k;
            st[j][i] = s[i][j];
        }
        r[i] = netRate(sampleWindows[i], grossTime, backgroundTime);
        v[i] = netRateVariance(sampleWindows[i], grossTime, backgroundTime);
    }
    // a is solved once. Its failure is reported inside the loop together with the two caesium
    // solves, so any failed solve yields nothing.
    const auto a = solve(st, r);
    std::array<std::vector<double>, 2> g;
    for (std::size_t c = 0; c < 2; ++c) {
        std::vector<double> k(n);
        for (std::size_t i = 0; i < n; ++i)
            k[i] = references[i].caesium[c].k;
        const auto solved = solve(s, k);
        if (!a || !solved)
            return std::nullopt;
        g[c] = *solved;
    }
    Stripping out;
    out.rates = *a;
    // Each shift is the sum of reference i's caesium ratio times its solved rate a_i.
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < n; ++i)
            out.shift[c] += references[i].caesium[c].k * out.rates[i];
    // The sample's interferer windows.
    for (std::size_t j = 0; j < n; ++j) {
        // Because shift_c = g_c·r and the sample windows are independent, the count variance is Σ
        // g_c[j]²·v[j] for each shift, and Σ g_0[j]·g_1[j]·v[j] for their covariance.
        out.variance[0] += g[0][j] * g[0][j] * v[j];
        out.variance[1] += g[1][j] * g[1][j] * v[j];
        out.covariance += g[0][j] * g[1][j] * v[j];
    }
    addRatioVariances(out, references, g);
    return out;
}

CorrectedCaesium correctedCaesium(const WindowMeasurement& all, const WindowMeasurement& part, const Stripping& s)
{
    CorrectedCaesium c;
    c.all = windowEstimate(all, s.shift[0], s.variance[0]);
    c.part = windowEstimate(part, s.shift[1], s.variance[1]);
    // Both corrected windows share one stripping, so the shifts' covariance enters the difference
    // scaled by both rows' w.
    c.difference = differenceEstimate(c.all, c.part, all.w * part.w * s.covariance);
    return c;
}

} // namespace detkit
