// SPDX-License-Identifier: GPL-3.0-or-later
// The stripping with the full matrix of ratios on synthetic materials of
// known composition: references made from spectra, the sample's windows,
// the corrected caesium rows against a calculation written out here.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/interference_reference.h"

namespace detkit {
namespace {

// Windows in a fixed order: Cs-All, Cs-134, K-40, U-series, Th-series.
enum Window { A, B, K, U, T, kWindows };
constexpr ChannelWindow kWindowChannels[kWindows] = {kCsAllWindow, kCs134Window, kK40Window, kUSeriesWindow,
                                                     kThSeriesWindow};
using Rates = std::array<double, kWindows>; // count/s in each window

// Net count rate each material gives in every window per count/s in its own
// window (its own entry 1), and per count/s of caesium in Cs-All.
constexpr Rates kPotassium = {0.55, 0.30, 1.0, 0.0, 0.30};
constexpr Rates kUranium = {1.90, 0.60, 0.70, 1.0, 0.45};
constexpr Rates kThorium = {2.20, 0.80, 0.50, 0.35, 1.0};
constexpr Rates kBackground = {2.0, 1.0, 1.2, 0.3, 0.8};
constexpr double kTime = 10000; // s, every spectrum: all counts whole numbers

// A 2048-channel spectrum whose window sums are `rates` x kTime (all in each window's first channel).
std::vector<std::int32_t> spectrumOf(const Rates& rates)
{
    std::vector<std::int32_t> c(2048);
    for (int w = 0; w < kWindows; ++w) {
        const double counts = rates[static_cast<std::size_t>(w)] * kTime;
        EXPECT_NEAR(counts, std::round(counts), 1e-6);
        c[static_cast<std::size_t>(kWindowChannels[w][0])] = static_cast<std::int32_t>(std::llround(counts));
    }
    return c;
}

Rates plus(Rates a, const Rates& b, double scale)
{
    for (std::size_t w = 0; w < a.size(); ++w)
        a[w] += scale * b[w];
    return a;
}

struct Material {
    double potassium = 0, uranium = 0, thorium = 0; // own-window net rates, count/s
    double cs137 = 0;                               // count/s in Cs-All
    double cs134All = 0, cs134 = 0;                 // Cs-134's count/s in Cs-All and in Cs-134
    Rates net() const
    {
        Rates r = plus(plus(plus(Rates{}, kPotassium, potassium), kUranium, uranium), kThorium, thorium);
        r[A] += cs137 + cs134All;
        r[B] += cs134;
        return r;
    }
};

// The uncertainty model written out: Cramer's rule for the own-window rates
// and numerical derivatives of the stripped rates over every input (the
// sample's window rates; each reference's ratios, correlated through their
// shared denominator).
struct HandModel {
    std::vector<std::vector<SpillRatio>> s; // S[i][j]
    std::vector<std::array<SpillRatio, 2>> k;
    std::vector<double> rho;
    std::vector<double> r, v; // sample's interferer window rates and variances

    static double det(const std::vector<std::vector<double>>& m)
    {
        if (m.size() == 1)
            return m[0][0];
        if (m.size() == 2)
            return m[0][0] * m[1][1] - m[0][1] * m[1][0];
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
    // s_c = sum_i a_i k_i,c with r_j = sum_i a_i S[i][j], by Cramer's rule.
    static double shift(const std::vector<std::vector<double>>& S, const std::vector<double>& kc,
                        const std::vector<double>& r)
    {
        const std::size_t n = r.size();
        std::vector<std::vector<double>> m(n, std::vector<double>(n));
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                m[j][i] = S[i][j];
        const double d = det(m);
        double total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            auto mi = m;
            for (std::size_t j = 0; j < n; ++j)
                mi[j][i] = r[j];
            total += det(mi) / d * kc[i];
        }
        return total;
    }
    // Inputs as one list: value, and which reference's ratio it is (-1: a sample rate).
    struct Input {
        double value, u;
        int reference;
        double ratio; // the ratio's value, for the correlation
    };
    std::vector<Input> inputs() const
    {
        std::vector<Input> in;
        for (std::size_t j = 0; j < r.size(); ++j)
            in.push_back({r[j], std::sqrt(v[j]), -1, 0});
        for (std::size_t i = 0; i < s.size(); ++i) {
            for (std::size_t j = 0; j < s.size(); ++j)
                if (j != i)
                    in.push_back({s[i][j].k, s[i][j].u, static_cast<int>(i), s[i][j].k});
            for (std::size_t c = 0; c < 2; ++c)
                in.push_back({k[i][c].k, k[i][c].u, static_cast<int>(i), k[i][c].k});
        }
        return in;
    }
    std::array<double, 2> shifts(const std::vector<Input>& in) const
    {
        const std::size_t n = r.size();
        std::vector<std::vector<double>> S(n, std::vector<double>(n, 1.0));
        std::vector<double> rr(n), k0(n), k1(n);
        std::size_t at = 0;
        for (std::size_t j = 0; j < n; ++j)
            rr[j] = in[at++].value;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j)
                if (j != i)
                    S[i][j] = in[at++].value;
            k0[i] = in[at++].value;
            k1[i] = in[at++].value;
        }
        return {shift(S, k0, rr), shift(S, k1, rr)};
    }
    // var(s_All), var(s_134), cov(s_All, s_134)
    std::array<double, 3> variances() const
    {
        const std::vector<Input> in = inputs();
        std::vector<std::array<double, 2>> grad(in.size());
        for (std::size_t e = 0; e < in.size(); ++e) {
            const double h = 1e-6 * std::max(std::abs(in[e].value), 1e-3);
            auto up = in, down = in;
            up[e].value += h;
            down[e].value -= h;
            const auto a = shifts(up), b = shifts(down);
            grad[e] = {(a[0] - b[0]) / (2 * h), (a[1] - b[1]) / (2 * h)};
        }
        std::array<double, 3> out{};
        for (std::size_t e = 0; e < in.size(); ++e)
            for (std::size_t f = 0; f < in.size(); ++f) {
                double c = 0;
                if (e == f)
                    c = in[e].u * in[e].u;
                else if (in[e].reference >= 0 && in[e].reference == in[f].reference)
                    c = in[e].ratio * in[f].ratio * rho[static_cast<std::size_t>(in[e].reference)] *
                        rho[static_cast<std::size_t>(in[e].reference)];
                out[0] += grad[e][0] * grad[f][0] * c;
                out[1] += grad[e][1] * grad[f][1] * c;
                out[2] += grad[e][0] * grad[f][1] * c;
            }
        return out;
    }
};

struct Case {
    const char* name;
    Material sample;
    bool potassiumReference, uraniumReference, thoriumReference;
};

// Every reference: 50 count/s of its own material in its own window.
constexpr double kReferenceRate = 50;

TEST(Stripping, SyntheticMaterialsOfKnownComposition)
{
    const Case cases[] = {
        {"pure KCl", {20, 0, 0, 0, 0, 0}, true, false, false},
        {"KCl + caesium", {20, 0, 0, 3.0, 0.5, 1.0}, true, false, false},
        {"soil, both references", {5, 4, 0, 0, 0, 0}, true, true, false},
        {"soil + Cs-137", {5, 4, 0, 2.0, 0, 0}, true, true, false},
        {"thorium-rich, all three", {3, 2, 6, 0, 0, 0}, true, true, true},
        {"thorium-rich + caesium, all three", {3, 2, 6, 1.5, 0.4, 0.8}, true, true, true},
        {"no references", {5, 0, 0, 2.0, 0, 0}, false, false, false},
    };
    const double wAll = 40, w134 = 60, uRel = 0.05;
    const LimitSettings limits;
    const std::vector<std::int32_t> background = spectrumOf(kBackground);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rates sampleRates = plus(kBackground, c.sample.net(), 1.0);
        const std::vector<std::int32_t> sample = spectrumOf(sampleRates);
        const WindowMeasurement all{sampleRates[A] * kTime, kTime, kBackground[A] * kTime, kTime, wAll, uRel};
        const WindowMeasurement part{sampleRates[B] * kTime, kTime, kBackground[B] * kTime, kTime, w134, uRel};

        // The references as the program makes them, from spectra.
        std::vector<std::vector<std::int32_t>> kept;
        kept.reserve(3); // the references' spans point into it
        const auto referenceOf = [&](const Rates& material, const char* name) {
            kept.push_back(spectrumOf(plus(kBackground, material, kReferenceRate)));
            return ReferenceSpectrum{kept.back(), kTime, "2026-11-30", name};
        };
        std::optional<ReferenceSpectrum> kcl, ore, thorium;
        std::vector<Window> order;
        if (c.potassiumReference) {
            kcl = referenceOf(kPotassium, "kcl.dat");
            order.push_back(K);
        }
        if (c.uraniumReference) {
            ore = referenceOf(kUranium, "ore.dat");
            order.push_back(U);
        }
        if (c.thoriumReference) {
            thorium = referenceOf(kThorium, "th.dat");
            order.push_back(T);
        }
        // Uncorrected (no set): the plain windows, caesium and interference together.
        if (!kcl) {
            const RowEstimate plain = windowEstimate(all);
            EXPECT_NEAR(plain.y, wAll * c.sample.net()[A], 1e-4 * std::max(1.0, plain.y));
            continue;
        }
        const ReferenceOutcome made = makeInterferenceReference(
            *kcl, ReferenceSpectrum{background, kTime, "2026-11-29", "bg.dat"}, ore, "beaker", thorium);
        ASSERT_TRUE(made.reference) << made.reason;
        const InterferenceReference& set = *made.reference;
        ASSERT_EQ(set.interferers.size(), order.size());

        std::vector<WindowCounts> windows;
        for (const Window w : order)
            windows.push_back({sampleRates[w] * kTime, kBackground[w] * kTime});
        const auto stripping = solveStripping(strippingRatios(set), windows, kTime, kTime);
        ASSERT_TRUE(stripping);
        const CorrectedCaesium corrected = correctedCaesium(all, part, *stripping);

        // The truth: the caesium alone, every interferer stripped.
        const double yAll = wAll * (c.sample.cs137 + c.sample.cs134All);
        const double y134 = w134 * c.sample.cs134;
        const double y137 = yAll - y134;
        // The hand calculation of the uncertainties.
        HandModel hand;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const InterfererRatios& ir = set.interferers[i];
            std::vector<SpillRatio> row;
            for (std::size_t j = 0; j < order.size(); ++j)
                row.push_back(i == j ? SpillRatio{1, 0} : ir.cross.at(set.interferers[j].name));
            hand.s.push_back(row);
            hand.k.push_back({ir.csAll, ir.cs134});
            hand.rho.push_back(ir.ownRate->u / ir.ownRate->k);
            const double n = sampleRates[order[i]] * kTime, n0 = kBackground[order[i]] * kTime;
            hand.r.push_back(n / kTime - n0 / kTime);
            hand.v.push_back(n / (kTime * kTime) + n0 / (kTime * kTime));
        }
        const std::array<double, 3> var = hand.variances();
        const double countingAll = all.grossCounts / (kTime * kTime) + all.backgroundCounts / (kTime * kTime);
        const double counting134 = part.grossCounts / (kTime * kTime) + part.backgroundCounts / (kTime * kTime);
        const double uAll = std::sqrt(wAll * wAll * (countingAll + var[0]) + yAll * yAll * uRel * uRel);
        const double u134 = std::sqrt(w134 * w134 * (counting134 + var[1]) + y134 * y134 * uRel * uRel);
        const double u137 = std::sqrt(uAll * uAll + u134 * u134 - 2 * wAll * w134 * var[2]);
        const double shiftAll = c.sample.net()[A] - c.sample.cs137 - c.sample.cs134All;
        const double r0 = kBackground[A];
        const double yStarAll =
            limits.kAlpha * wAll * std::sqrt((r0 + shiftAll) / kTime + r0 / kTime + var[0]); // u~(0) of Cs-All

        const auto near = [](double actual, double expected, double scale, const char* what) {
            EXPECT_NEAR(actual, expected, 1e-4 * std::max(std::abs(expected), scale)) << what;
        };
        near(corrected.all.y, yAll, corrected.all.u, "Cs-All");
        near(corrected.part.y, y134, corrected.part.u, "Cs-134");
        near(corrected.difference.y, y137, corrected.difference.u, "Cs-137");
        near(corrected.all.u, uAll, 0, "u(Cs-All)");
        near(corrected.part.u, u134, 0, "u(Cs-134)");
        near(corrected.difference.u, u137, 0, "u(Cs-137)");
        const auto allLimits = limitsOfRow(corrected.all, limits);
        const auto limits137 = limitsOfRow(corrected.difference, limits);
        ASSERT_TRUE(allLimits && limits137);
        near(allLimits->decisionThreshold, yStarAll, 0, "y*(Cs-All)");
        // Cs-137's limits from the same model as its u: u~(y) at y = the estimate is u.
        near(corrected.difference.model.at(corrected.difference.y), corrected.difference.u, 0, "u~(y) of Cs-137");
        EXPECT_EQ(allLimits->detected, yAll > 0);
        EXPECT_EQ(limits137->detected, y137 > 0);
        // The shared stripping correlates the two windows positively: Cs-137's
        // u is below the sum of variances.
        EXPECT_GT(var[2], 0);
        EXPECT_LT(corrected.difference.u, std::hypot(corrected.all.u, corrected.part.u));
    }
}

// One reference behaves as the single-interferer formula did, bit for bit.
TEST(Stripping, OneReferenceIsThePlainFormula)
{
    const WindowMeasurement all{4800, 1800, 6500, 3600, 40, 0.05};
    const WindowMeasurement part{1500, 1800, 2800, 3600, 60, 0.05};
    const WindowCounts k40{3000, 2600};
    const SpillRatio intoAll{0.55, 0.02}, into134{0.21, 0.015};
    for (const double rho : {0.0, 0.01}) {
        ReferenceRatios ref;
        ref.into = {{1, 0}};
        ref.caesium = {intoAll, into134};
        ref.ownRateUrel = rho;
        const std::vector<WindowCounts> windows{k40};
        const auto s = solveStripping(std::span(&ref, 1), windows, 1800, 3600);
        ASSERT_TRUE(s);
        const CorrectedCaesium c = correctedCaesium(all, part, *s);
        const std::vector<InterferenceTerm> termsAll{{intoAll, k40}}, terms134{{into134, k40}};
        const RowEstimate plainAll = correctedEstimate(all, termsAll);
        const RowEstimate plain134 = correctedEstimate(part, terms134);
        EXPECT_EQ(c.all.y, plainAll.y);
        EXPECT_EQ(c.all.u, plainAll.u);
        EXPECT_EQ(c.all.model.a, plainAll.model.a);
        EXPECT_EQ(c.part.y, plain134.y);
        EXPECT_EQ(c.part.u, plain134.u);
        // Cs-137 differs only by the covariance: K-40's rate and, with rho,
        // the ratios' shared denominator.
        const double rK = 3000.0 / 1800 - 2600.0 / 3600;
        const double vK = 3000.0 / (1800.0 * 1800) + 2600.0 / (3600.0 * 3600);
        const double cov = 0.55 * 0.21 * vK + rK * rK * 0.55 * 0.21 * rho * rho;
        EXPECT_NEAR(s->covariance, cov, 1e-12 * cov);
        EXPECT_NEAR(c.difference.u * c.difference.u,
                    plainAll.u * plainAll.u + plain134.u * plain134.u - 2 * 40 * 60 * cov, 1e-9);
    }
}

// Two references of one material leave no solution; the set is refused.
TEST(Stripping, SingularSystemsAreRefused)
{
    ReferenceRatios a, b;
    a.into = {{1, 0}, {1, 0}};
    b.into = {{1, 0}, {1, 0}};
    a.caesium = b.caesium = {SpillRatio{0.5, 0.01}, SpillRatio{0.2, 0.01}};
    const std::vector<ReferenceRatios> refs{a, b};
    const std::vector<WindowCounts> windows{{100, 10}, {100, 10}};
    EXPECT_FALSE(solveStripping(refs, windows, 10, 10));
    EXPECT_FALSE(solveStripping(refs, std::vector<WindowCounts>{{100, 10}}, 10, 10)); // sizes differ
    std::vector<ReferenceRatios> bad{a};
    bad[0].into = {{1, 0}};
    bad[0].caesium[0].k = NAN;
    EXPECT_FALSE(solveStripping(bad, std::vector<WindowCounts>{{100, 10}}, 10, 10));
}

} // namespace
} // namespace detkit
