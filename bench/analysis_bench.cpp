// SPDX-License-Identifier: GPL-3.0-or-later
// The activity calculation from two loaded 2048-channel memories to the four
// results: the arithmetic alone, and the handler with its redraws.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/activity_evaluation.h"
#include "analysis/bq_calic.h"
#include "analysis/characteristic_limits.h"
#include "analysis/container_calibration.h"
#include "analysis/interference.h"
#include "analysis/spectrum_arithmetic.h"
#include "state/dialogs.h"
#include "state/form.h"
#include "state/shared_state.h"
#include "support/gui_bench_main.h"

namespace {

using namespace detkit;

std::vector<std::int32_t> spectrum(double continuum, double peaks)
{
    std::vector<std::int32_t> c(2048);
    for (int i = 0; i < 2048; ++i)
        c[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(continuum * (4000.0 * std::exp(-i / 600.0) + 200.0) +
                                      peaks * 9000.0 * std::exp(-0.5 * std::pow((i - 652) / 22.0, 2)));
    return c;
}

// Every file dialog is cancelled: the calculation takes memory 2 as it stands.
class NoDialogs final : public Dialogs {
  public:
    std::optional<std::string> openFileName(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> saveFileName(const FileDialogOptions&) override { return std::nullopt; }
    void showAbout() override {}
    bool runMcaSetUp(McaSettings&) override { return false; }
    bool runScanSetUp(ScanSettings&) override { return false; }
    CloseAnswer askSaveBeforeClose() override { return CloseAnswer::cancel; }
    bool askRecoverMeasurement(const std::string&) override { return false; }
};

// The block's arithmetic on two loaded memories: compress, smooth, subtract,
// the three window sums.
struct BlockSums {
    std::vector<std::int32_t> s = std::vector<std::int32_t>(4096), b = s, net = s, scratch = s;

    std::array<WindowSum, 3> operator()(const std::vector<std::int32_t>& sample,
                                        const std::vector<std::int32_t>& background)
    {
        std::copy(sample.begin(), sample.end(), s.begin());
        std::copy(background.begin(), background.end(), b.begin());
        compressSpectrum(b, 2048);
        smoothSpectrum(b, scratch, 2048);
        compressSpectrum(s, 2048);
        smoothSpectrum(s, scratch, 2048);
        subtractBackground(s, b, net, *backgroundScale(36000, 18000), 1024);
        std::array<WindowSum, 3> sums{};
        for (std::size_t w = 0; w < 3; ++w)
            sums[w] = windowSum(s, net, 1024, AnalysisWindows[w].lowCh, AnalysisWindows[w].highCh);
        return sums;
    }
};

// The result details: the raw window sums of sample and background and the
// characteristic limits of the four rows with the verdict.
void detailsOf(const std::vector<std::int32_t>& sample, const std::vector<std::int32_t>& background,
               const std::array<double, 3>& coefficients, const std::array<double, 3>& uRel, const LimitSettings& k)
{
    std::array<WindowMeasurement, 3> m{};
    for (std::size_t w = 0; w < 3; ++w) {
        double g = 0, b = 0;
        for (int c = 2 * AnalysisWindows[w].lowCh; c <= 2 * AnalysisWindows[w].highCh + 1; ++c) {
            g += sample[static_cast<std::size_t>(c)];
            b += background[static_cast<std::size_t>(c)];
        }
        m[w] = {g, 3600, b, 1800, coefficients[w] / SampleMass, uRel[w]};
    }
    const auto all = windowLimits(m[1], k);
    benchmark::DoNotOptimize(windowLimits(m[2], k));
    benchmark::DoNotOptimize(differenceLimits(m[1], m[2], k));
    benchmark::DoNotOptimize(differenceLimits(m[0], m[2], k));
    benchmark::DoNotOptimize(screeningVerdict(100, *all));
}

void BM_ActivityArithmetic(benchmark::State& state)
{
    const std::vector<std::int32_t> sample = spectrum(1.0, 1.0);
    const std::vector<std::int32_t> background = spectrum(0.5, 0.0);
    BlockSums sums;
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluateActivities(sums(sample, background), 36000, 0));
}
BENCHMARK(BM_ActivityArithmetic);

// What the result details add to it.
void BM_CharacteristicLimits(benchmark::State& state)
{
    const std::vector<std::int32_t> sample = spectrum(1.0, 1.0);
    const std::vector<std::int32_t> background = spectrum(0.5, 0.0);
    const LimitSettings k;
    const std::array<double, 3> uRel = {k.coefficientUrel, k.coefficientUrel, k.coefficientUrel};
    for (auto _ : state)
        detailsOf(sample, background, ActivityCoefficients[0], uRel, k);
}
BENCHMARK(BM_CharacteristicLimits);

// The same with a reference set applied: the interferers' windows summed
// too, their own rates solved through the matrix of cross ratios, both
// caesium windows stripped with the covariance into Cs-137, and the limits
// of the corrected rows. range(0) references: 1 (K-40), 2 (and U-series), 3 (and Th-series).
void BM_CorrectedLimits(benchmark::State& state)
{
    const std::vector<std::int32_t> sample = spectrum(1.0, 1.0);
    const std::vector<std::int32_t> background = spectrum(0.5, 0.0);
    const LimitSettings k;
    const auto n = static_cast<std::size_t>(state.range(0));
    const ChannelWindow windows[3] = {kK40Window, kUSeriesWindow, kThSeriesWindow};
    // Ratios of the size real references give (U-series into K-40 about 0.7, K-40 into Th about 0.3).
    const double cross[3][3] = {{1, 0.002, 0.30}, {0.70, 1, 0.45}, {0.50, 0.35, 1}};
    const double caesium[3][2] = {{0.55, 0.30}, {1.90, 0.60}, {2.20, 0.80}};
    std::vector<ReferenceRatios> refs(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            refs[i].into.push_back({cross[i][j], i == j ? 0.0 : 0.01});
        refs[i].caesium = {SpillRatio{caesium[i][0], 0.01}, SpillRatio{caesium[i][1], 0.008}};
        refs[i].ownRateUrel = 0.004;
    }
    const auto sum = [](const std::vector<std::int32_t>& c, int lo, int hi) {
        double total = 0;
        for (int ch = lo; ch <= hi; ++ch)
            total += c[static_cast<std::size_t>(ch)];
        return total;
    };
    for (auto _ : state) {
        std::array<WindowMeasurement, 2> m{};
        for (std::size_t w = 1; w < 3; ++w) {
            const int lo = 2 * AnalysisWindows[w].lowCh, hi = 2 * AnalysisWindows[w].highCh + 1;
            m[w - 1] = {
                sum(sample, lo, hi), 3600, sum(background, lo, hi), 1800, ActivityCoefficients[0][w] / SampleMass,
                k.coefficientUrel};
        }
        std::vector<WindowCounts> own(n);
        for (std::size_t i = 0; i < n; ++i)
            own[i] = {sum(sample, windows[i][0], windows[i][1]), sum(background, windows[i][0], windows[i][1])};
        const auto stripping = solveStripping(refs, own, 3600, 1800);
        if (!stripping) {
            state.SkipWithError("no stripping");
            break;
        }
        const CorrectedCaesium c = correctedCaesium(m[0], m[1], *stripping);
        const auto all = limitsOfRow(c.all, k);
        benchmark::DoNotOptimize(limitsOfRow(c.part, k));
        benchmark::DoNotOptimize(limitsOfRow(c.difference, k));
        benchmark::DoNotOptimize(screeningVerdict(100, *all));
    }
}
BENCHMARK(BM_CorrectedLimits)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Both with a container's calibration applied: its coefficients in the
// block's arithmetic and its u_rel(w) per window in the limits.
void BM_CalibratedArithmeticAndLimits(benchmark::State& state)
{
    const std::vector<std::int32_t> sample = spectrum(1.0, 1.0);
    const std::vector<std::int32_t> background = spectrum(0.5, 0.0);
    std::vector<std::int32_t> reference = background;
    for (int c = 600; c < 660; ++c)
        reference[static_cast<std::size_t>(c)] += 4000;
    const CalibrationOutcome made = makeContainerCalibration(
        {background, 1800, "2026-12-01", "bg.dat"},
        {{CalibrationKind::cs137, {reference, 1800, "2026-12-01", "cs.dat"}, 2000, 0.03, "2024-06-01", 0}}, "Cup",
        "2026-12-01");
    if (!made.calibration) {
        state.SkipWithError(made.reason.c_str());
        return;
    }
    const CalibrationInUse cal = calibrationInUse(*made.calibration, "cup.json");
    const LimitSettings k;
    BlockSums sums;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluateActivities(sums(sample, background), 36000, cal.coefficients[0], SampleMass));
        detailsOf(sample, background, cal.coefficients[0], cal.uRel, k);
    }
}
BENCHMARK(BM_CalibratedArithmeticAndLimits)->Unit(benchmark::kMicrosecond);

// "Bq Calic" as the menu runs it, with its six redraws of the plot.
void BM_BqCalicHandler(benchmark::State& state)
{
    auto st = std::make_unique<SharedState>();
    SharedState& s = *st;
    Form f;
    NoDialogs dialogs;
    s.io.dialogs = &dialogs;
    const std::vector<std::int32_t> sample = spectrum(1.0, 1.0);
    const std::vector<std::int32_t> background = spectrum(0.5, 0.0);
    std::copy(sample.begin(), sample.end(), s.mem(1).counts.begin());
    std::copy(background.begin(), background.end(), s.mem(2).counts.begin());
    s.mem(1).header.channels = s.mem(2).header.channels = 2048;
    s.mem(1).header.realTime = 36000;
    s.mem(2).header.realTime = 18000;
    for (auto _ : state) {
        const BqCalicOutcome out = BqCalic1Click(s, f);
        if (!out.ok)
            state.SkipWithError(out.reason.c_str());
    }
}
BENCHMARK(BM_BqCalicHandler)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return detkit::runGuiBenchmarks(argc, argv);
}
