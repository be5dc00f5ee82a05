// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <numeric>

#include "analysis/activity_evaluation.h"
#include "analysis/bq_calic.h"
#include "analysis/corrected_details.h"
#include "analysis/result_details.h"
#include "analysis/result_marks.h"
#include "analysis_fixture.h"
#include "app/measure.h"
#include "device/sim/nai_spectrum.h"
#include "device/sim/simulated_analyser.h"
#include "device/sim/simulated_samples.h"
#include "display/result_block.h"
#include "platform/clock.h"
#include "spectra/file_handlers.h"

namespace detkit {
namespace {

// Every pause of the measurement's tick loop lasts fifty times longer on the
// analyser's clock, so ten minutes are counted in a few hundred ticks.
class HurriedClock final : public Clock {
  public:
    LocalDateTime now() const override { return inner.now(); }
    std::int64_t monotonicMs() const override { return inner.monotonicMs(); }
    void sleepMs(int ms) override { inner.advance(std::int64_t{ms} * 50); }
    ManualClock inner;
};

constexpr double kDeadTimeUs = 1.8;

// Measures for `seconds` on the simulator, sample on or off the detector, and
// saves the spectrum as --measure does.
void acquire(SimulatedAnalyser& sim, HurriedClock& clock, bool sample, const std::string& path, int seconds)
{
    sim.setSamplePresent(sample);
    auto s = std::make_unique<SharedState>();
    Form f;
    s->io.clock = &clock;
    s->io.driver = &sim;
    MeasureRequest r;
    r.presetSeconds = std::to_string(seconds);
    r.output = path;
    r.channels = 2048;
    const MeasureOutcome m = runMeasurement(*s, f, r);
    ASSERT_TRUE(m.ok) << m.reason;
}

// No link latency: only the counting takes the analyser's time.
SimulatedAnalyserOptions quickAnalyser(std::uint64_t seed)
{
    SimulatedAnalyserOptions o;
    o.latencyPerExchangeMs = 0;
    o.transferUsPerByte = 0;
    o.deadTimeUs = kDeadTimeUs;
    o.seed = seed;
    return o;
}

// Expected recorded counts per second in uncompressed channels lo .. hi.
double expectedRate(const std::vector<double>& rates, int lo, int hi)
{
    const double total = std::accumulate(rates.begin(), rates.end(), 0.0);
    const double live = 1.0 / (1.0 + total * kDeadTimeUs * 1e-6);
    return live * std::accumulate(rates.begin() + lo, rates.begin() + hi + 1, 0.0);
}

TEST(AnalysisEndToEnd, SimulatedSampleGivesTheActivitiesOfItsLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string samplePath = dir.filePath("sample.dat").toStdString();
    const std::string backgroundPath = dir.filePath("background.dat").toStdString();
    HurriedClock clock;
    SimulatedAnalyser sim(clock, quickAnalyser(20261212));
    constexpr int kSeconds = 600;
    acquire(sim, clock, true, samplePath, kSeconds);
    acquire(sim, clock, false, backgroundPath, kSeconds);

    // The operator's way: ReadSpec, BG File, "  Bq. Calic".
    const auto window = test::analyseInWindow(samplePath, backgroundPath);
    SharedState& s = *window->state;
    ASSERT_EQ(s.ResultsShown, 1) << window->f.Edit1.text;
    EXPECT_EQ(s.mem(1).header.realTime, kSeconds * 10);
    const ActivityEvaluation e = evaluateActivities(activityWindowSums(s), s.mem(1).header.realTime, 0);
    ASSERT_TRUE(e.results) << e.reason;
    const ActivityResults& r = *e.results;

    // What the simulated lines should give: the expected net rate in each
    // window (compressed channel j holds 2j and 2j + 1) times its factor.
    const std::vector<double> sampleRates = NaiChannelRates(2048);
    const std::vector<double> roomRates = NaiRoomRates(2048);
    double expected[3];
    for (std::size_t w = 0; w < 3; ++w) {
        const int lo = 2 * AnalysisWindows[w].lowCh;
        const int hi = 2 * AnalysisWindows[w].highCh + 1;
        const double net = expectedRate(sampleRates, lo, hi) - expectedRate(roomRates, lo, hi);
        expected[w] = net * static_cast<double>(effectiveFactor(0, static_cast<int>(w)));
    }
    const double potassium = std::max(expected[0] - expected[2], 0.0);
    // Rows made by difference carry the counting error of both windows.
    const auto both = [](float a, float b) { return std::hypot(static_cast<double>(a), static_cast<double>(b)); };
    struct Row {
        std::size_t row;
        double expected;
        double sigma;
    };
    for (const Row& c : {Row{0, expected[1], r[0].uncertainty}, Row{1, expected[2], r[1].uncertainty},
                         Row{2, expected[1] - expected[2], both(r[0].uncertainty, r[1].uncertainty)},
                         Row{3, potassium, both(r[3].uncertainty, r[1].uncertainty)}}) {
        const ActivityRow& got = r[c.row];
        EXPECT_GT(got.activity, 1.0f) << got.name;
        // Within 3 sigma of the simulated truth: so are 99.7 % of seeds; this
        // fixed one is among them.
        EXPECT_NEAR(got.activity, c.expected, 3.0 * c.sigma)
            << got.name << ": " << got.activity << " +/- " << got.uncertainty << ", simulated " << c.expected;
    }
}

// The simulated caesium is found: detected with an interval around it; a
// blank (nothing on the detector) against a background is not, and still
// gets its detection limit. The blank's "not detected" is a statistical
// outcome (95 % of seeds); the seed is fixed, so this test always sees the same one.
TEST(AnalysisEndToEnd, SimulatedSampleIsDetectedAndABlankIsNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string samplePath = dir.filePath("sample.dat").toStdString();
    const std::string blankPath = dir.filePath("blank.dat").toStdString();
    const std::string backgroundPath = dir.filePath("background.dat").toStdString();
    HurriedClock clock;
    SimulatedAnalyser sim(clock, quickAnalyser(16));
    acquire(sim, clock, true, samplePath, 600);
    acquire(sim, clock, false, blankPath, 600);
    acquire(sim, clock, false, backgroundPath, 1200);

    struct Case {
        const std::string& path;
        bool detected;
    };
    for (const Case& c : {Case{samplePath, true}, Case{blankPath, false}}) {
        const auto window = test::analyseInWindow(c.path, backgroundPath);
        SharedState& s = *window->state;
        ASSERT_EQ(s.ResultsShown, 1) << window->f.Edit1.text;
        const ResultDetails d = resultDetails(s, {});
        ASSERT_TRUE(d.ok) << d.reason;
        const CharacteristicLimits& cs137 = d.rows[2].limits;
        EXPECT_EQ(d.rows[2].name, "Cs-137");
        EXPECT_EQ(cs137.detected, c.detected) << c.path << ": " << cs137.activity << " y* " << cs137.decisionThreshold;
        ASSERT_TRUE(cs137.detectionLimit);
        EXPECT_GT(*cs137.detectionLimit, cs137.decisionThreshold);
        EXPECT_EQ(cs137.interval.has_value(), c.detected);
        EXPECT_EQ(d.rows[0].limits.detected, c.detected);
        if (!c.detected) {
            EXPECT_TRUE(d.verdict == kNotDetected || d.verdict == kDetectionLimitTooHigh) << d.verdict;
        }
    }
}

// Potassium on the simulator: a KCl reference strips the false caesium of a
// potassium-rich sample and leaves the real caesium of a mixed one.
TEST(AnalysisEndToEnd, InterferenceReferenceFromSimulatedKcl)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
    HurriedClock clock;
    SimulatedAnalyser sim(clock, quickAnalyser(1701));
    const GammaLine potassium{1460.8, 8.0};
    const GammaLine caesium{661.7, 3.0};
    sim.setSampleLines(std::vector<GammaLine>{{1460.8, 25.0}}); // reagent KCl
    acquire(sim, clock, true, path("kcl.dat"), 450);
    acquire(sim, clock, false, path("bg.dat"), 900);
    sim.setSampleLines(std::vector<GammaLine>{potassium});
    acquire(sim, clock, true, path("potatoes.dat"), 900);
    sim.setSampleLines(std::vector<GammaLine>{potassium, caesium});
    acquire(sim, clock, true, path("mixed.dat"), 450);

    const ReferenceOutcome ref = makeInterferenceReferenceFromFiles(path("kcl.dat"), path("bg.dat"), "", "beaker");
    ASSERT_TRUE(ref.reference) << ref.reason;
    const auto analysed = [&](const char* sample) {
        const auto window = test::analyseInWindow(path(sample), path("bg.dat"));
        EXPECT_EQ(window->state->ResultsShown, 1) << window->f.Edit1.text;
        const ResultDetails d = resultDetails(*window->state, {});
        EXPECT_TRUE(d.ok) << d.reason;
        const CorrectedDetails c = correctedDetails(*window->state, d, ref.reference, {});
        EXPECT_TRUE(c.applied) << c.reason;
        return std::pair{d, c};
    };

    // Potassium alone: caesium "found" before the correction, not after. The
    // counts are random but the seed is fixed, so the outcome is too: a true
    // zero is "not detected" in 95 % of seeds and within 3 u of zero in
    // 99.7 %; this seed gives both for all three rows.
    const auto [potatoes, potatoesCorrected] = analysed("potatoes.dat");
    EXPECT_TRUE(potatoes.rows[0].limits.detected) << potatoes.rows[0].limits.activity;
    EXPECT_GT(potatoes.rows[0].limits.activity, 3 * potatoes.rows[0].limits.uncertainty);
    for (const std::size_t row : {0u, 1u, 2u}) {
        const CharacteristicLimits& l = potatoesCorrected.rows[row].row.limits;
        EXPECT_FALSE(l.detected) << potatoesCorrected.rows[row].row.name << " " << l.activity << " y* "
                                 << l.decisionThreshold;
        EXPECT_LT(std::abs(l.activity), 3 * l.uncertainty) << potatoesCorrected.rows[row].row.name;
    }

    // Potassium and caesium: the caesium's own expected rate in the Cs-All
    // window, recorded with the mixed sample's dead time.
    const auto [mixed, mixedCorrected] = analysed("mixed.dat");
    const std::vector<double> all = NaiChannelRates(2048, std::vector<GammaLine>{potassium, caesium}, 1.0);
    const double live = 1.0 / (1.0 + std::accumulate(all.begin(), all.end(), 0.0) * kDeadTimeUs * 1e-6);
    const std::vector<double> cs = NaiChannelRates(2048, std::vector<GammaLine>{caesium}, 0.0);
    const double truth =
        mixed.rows[0].w * live * std::accumulate(cs.begin() + kCsAllWindow[0], cs.begin() + kCsAllWindow[1] + 1, 0.0);
    for (const std::size_t row : {0u, 2u}) {
        const CharacteristicLimits& l = mixedCorrected.rows[row].row.limits;
        EXPECT_TRUE(l.detected) << row;
        EXPECT_NEAR(l.activity, truth, 2 * l.uncertainty) << mixedCorrected.rows[row].row.name;
    }
    // Without the correction Cs-All reads the potassium too (Cs-137 by
    // difference much less: the spill-over into both windows nearly cancels).
    const CharacteristicLimits& before = mixed.rows[0].limits;
    EXPECT_GT(before.activity - truth, 3 * before.uncertainty);
    const CharacteristicLimits& cs134 = mixedCorrected.rows[1].row.limits;
    EXPECT_LT(std::abs(cs134.activity), 3 * cs134.uncertainty) << "no Cs-134 in the sample";
}

} // namespace
} // namespace detkit

namespace detkit {
namespace {

// The samples of System > "Simulated sample", each against a blank counted
// as long: the block gives the activity the sample was made with, and marks
// a blank as not detected.
TEST(AnalysisEndToEnd, SimulatedSamplesGiveTheirKnownAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const std::string& name) { return dir.filePath(QString::fromStdString(name)).toStdString(); };
    HurriedClock clock;
    SimulatedAnalyser sim(clock, quickAnalyser(2512));
    const auto named = [](const std::string& name) {
        for (const SimulatedSample& x : simulatedSamples())
            if (x.name == name)
                return x;
        ADD_FAILURE() << name;
        return SimulatedSample{};
    };
    constexpr int kSeconds = 600;
    const SimulatedSample blank = named("Blank (background only)");
    putOnDetector(sim, blank);
    acquire(sim, clock, false, path("bg.dat"), kSeconds);
    acquire(sim, clock, false, path("blank.dat"), kSeconds);
    EXPECT_FALSE(blank.present);

    struct Case {
        const char* sample;
        std::size_t row; // the row whose answer is known
        double expected; // Bq/kg
    };
    for (const Case& c : {Case{"Cs-137 food 500 Bq/kg", 2, 500}, Case{"KCl (K-40)", 3, 16300}}) {
        SCOPED_TRACE(c.sample);
        const SimulatedSample sample = named(c.sample);
        putOnDetector(sim, sample);
        acquire(sim, clock, true, path("sample.dat"), kSeconds);
        const auto window = test::analyseInWindow(path("sample.dat"), path("bg.dat"));
        SharedState& s = *window->state;
        ASSERT_EQ(s.ResultsShown, 1) << window->f.Edit1.text;
        const ActivityRow got = (*shownActivities(s).results)[c.row];
        const ResultDetails d = resultDetails(s, {});
        ASSERT_TRUE(d.ok) << d.reason;
        // Within 3 u of the figure made, less the few per cent of the peak outside its window.
        const double u = d.rows[c.row].limits.uncertainty;
        EXPECT_NEAR(got.activity, c.expected * 0.98, 3 * u + 0.03 * c.expected) << got.activity << " +/- " << u;
        EXPECT_EQ(resultMarksOf(d)->rows[c.row], "detected");
    }

    const auto window = test::analyseInWindow(path("blank.dat"), path("bg.dat"));
    ASSERT_EQ(window->state->ResultsShown, 1) << window->f.Edit1.text;
    const std::optional<ResultMarks> m = resultMarksOf(resultDetails(*window->state, {}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rows[2].rfind("n.d.", 0), 0u) << m->rows[2];
}

} // namespace
} // namespace detkit
