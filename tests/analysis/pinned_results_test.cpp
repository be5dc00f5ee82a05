// The handlers' Bq/kg figures against numbers worked out by hand from the
// formulas, for two sample/background pairs (pinned_spectra.h). The expected
// values never come from the program's own arithmetic, so a wrong change in a
// shared function cannot move them along with it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "analysis/activity_evaluation.h"
#include "analysis/bq_calic.h"
#include "analysis/re_calic.h"
#include "analysis/result_details.h"
#include "analysis_fixture.h"
#include "display/result_block.h"
#include "pinned_spectra.h"
#include "spectra/file_handlers.h"

namespace detkit {
namespace {

namespace pinned = test::pinned;

struct Row {
    const char* name;
    double activity, uncertainty;
};

class PinnedResults : public test::AnalysisFixture {
  protected:
    // "ReadSpec" (3600 s), "BG File" (1800 s), "  Bq. Calic".
    void calculate(int (*sample)(int))
    {
        const std::string samplePath = dir.filePath("sample.dat").toStdString();
        const std::string backgroundPath = dir.filePath("bg.dat").toStdString();
        ASSERT_TRUE(writeSpectrumFile(samplePath, pinned::pinnedHeader(36000), pinned::loaded(sample)).ok);
        ASSERT_TRUE(
            writeSpectrumFile(backgroundPath, pinned::pinnedHeader(18000), pinned::loaded(pinned::background)).ok);
        dialogs.openAnswers = {samplePath, backgroundPath};
        ReadSpecClick(s, f);
        BGfileClick(s, f);
        BqCalicClick(s, f);
        ASSERT_EQ(s.ResultsShown, 1) << f.Edit1.text;
    }
    void expectSums(const std::array<std::array<int, 2>, 3>& grossNet)
    {
        for (std::size_t w = 0; w < 3; ++w) {
            EXPECT_EQ(s.ActivityCounts[w].grossCounts, grossNet[w][0]) << "window " << w;
            EXPECT_EQ(s.ActivityCounts[w].netCounts, grossNet[w][1]) << "window " << w;
        }
    }
    // The rows of the result block, as the plot shows them.
    void expectBlock(const std::array<Row, 4>& rows)
    {
        const ActivityEvaluation e =
            evaluateActivities(activityWindowSums(s), s.mem(1).header.realTime, s.CoefficientSet, s.SampleMassKg);
        ASSERT_TRUE(e.results) << e.reason;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_STREQ((*e.results)[i].name, rows[i].name);
            EXPECT_NEAR((*e.results)[i].activity, rows[i].activity, 0.002) << rows[i].name;
            EXPECT_NEAR((*e.results)[i].uncertainty, rows[i].uncertainty, 0.002) << rows[i].name;
        }
    }
};

// Pair A. Window sums of the smoothed C(j) = 4800 - 4 j + peaks over lo..hi,
// n = hi - lo + 1 channels, sum of j = n (lo + hi) / 2:
//   Cs-All 272-354: n 83, sum j 25979: 4800*83 - 4*25979 + 800 + 1568 = 296852
//   Cs-134 372-420: n 49, sum j 19404: 4800*49 - 4*19404 + 601        = 158185
//   K-40   686-756: n 71, sum j 51191: 4800*71 - 4*51191 + 3200       = 139236
// The scaled background 2 (2400 - 2 j) (real times 3600 / 1800 s) takes the
// continuum off exactly: the net sums are the smoothed peaks, 2368, 601, 3200.
// Rows (t = 3600 s, the real time; K = coefficient / 0.748: 142.68716,
// 214.06416, 2540.1069):
//   Cs-All 2368 / 3600 = 0.657778 /s * 142.68716 = 93.8564,
//          +/- sqrt(296852) / 3600 = 544.8413 / 3600 * 142.68716 = 21.5950
//   Cs-134 601 / 3600 * 214.06416 = 35.7368, +/- 397.7248 / 3600 * 214.06416 = 23.6496
//   Cs-137 93.8564 - 35.7368 = 58.1196, +/- the Cs-All 21.5950
//   K-40   3200 / 3600 * 2540.1069 = 2257.8728 - 35.7368 = 2222.1360,
//          +/- 373.1434 / 3600 * 2540.1069 = 263.2845
const std::array<std::array<int, 2>, 3> kSumsA = {{{139236, 3200}, {296852, 2368}, {158185, 601}}};
const std::array<Row, 4> kBlockA = {{{"Cs-All", 93.8564, 21.5950},
                                     {"Cs-134", 35.7368, 23.6496},
                                     {"Cs-137", 58.1196, 21.5950},
                                     {"K-40", 2222.1360, 263.2845}}};

TEST_F(PinnedResults, BqCalicOfPairA)
{
    calculate(pinned::sampleA);
    EXPECT_EQ(s.CoefficientSet, 0);
    expectSums(kSumsA);
    expectBlock(kBlockA);
    // The net spectrum on display: the peaks, each foot raised by P / 4 (rounded
    // half up) and each top lowered by P / 2 by the smoothing; nothing elsewhere.
    EXPECT_EQ(s.LiveSpectrum[326], 112 - 4);
    EXPECT_EQ(s.LiveSpectrum[312], 2);
    EXPECT_EQ(s.LiveSpectrum[313], 8);
    EXPECT_EQ(s.LiveSpectrum[311], 0);
    EXPECT_EQ(s.LiveSpectrum[396], 60 - 3);
    EXPECT_EQ(s.LiveSpectrum[386], 2);
    EXPECT_EQ(s.LiveSpectrum[406], 2);
    EXPECT_EQ(s.LiveSpectrum[500], 0);
}

// "Re Calic" on pair A: the drawn net area of Cs-All is 2368 with no baseline
// (the net spectrum is 0 in channels 269-271 and 355-357), a share of 0, so
// set 0 stays and the sums are those of the calculation.
TEST_F(PinnedResults, ReCalicOfPairAKeepsSetZero)
{
    calculate(pinned::sampleA);
    EXPECT_EQ(s.RoiTable[1].gross, 2368);
    EXPECT_EQ(s.RoiTable[1].net, 2368);
    ExpertModeClick(s, f);
    EXPECT_EQ(s.CoefficientSet, 0);
    expectSums(kSumsA);
    expectBlock(kBlockA);
}

// Pair B. Gross: C(j) = 6400 - 6 j + peaks; net: 1600 - 2 j + peaks.
//   Cs-All gross 6400*83 - 6*25979 + 2368 = 377694, net 1600*83 - 2*25979 + 2368 = 83210
//   Cs-134 gross 6400*49 - 6*19404 + 601  = 197777, net 1600*49 - 2*19404 + 601  = 40193
//   K-40   gross 6400*71 - 6*51191 + 3200 = 150454, net 1600*71 - 2*51191 + 3200 = 14418
// Rows, set 0: Cs-All 83210 / 3600 * 142.68716 = 3298.0554, +/- sqrt(377694) / 3600
// * 142.68716 = 24.3586; Cs-134 40193 / 3600 * 214.06416 = 2389.9670, +/- sqrt(197777)
// / 3600 * 214.06416 = 26.4441; Cs-137 908.0884; K-40 14418 / 3600 * 2540.1069
// - 2389.9670 = 7783.1621, +/- 273.6852.
const std::array<std::array<int, 2>, 3> kSumsB = {{{150454, 14418}, {377694, 83210}, {197777, 40193}}};

TEST_F(PinnedResults, BqCalicOfPairB)
{
    calculate(pinned::sampleB);
    EXPECT_EQ(s.CoefficientSet, 0);
    expectSums(kSumsB);
    expectBlock({{{"Cs-All", 3298.0554, 24.3586},
                  {"Cs-134", 2389.9670, 26.4441},
                  {"Cs-137", 908.0884, 24.3586},
                  {"K-40", 7783.1621, 273.6852}}});
}

// "Re Calic" on pair B. The drawn Cs-All area is 83210; its baseline, from the
// means of channels 269-271 and 355-357 of the net spectrum (1060 and 888),
// is (1060 + 888) * (354 - 272) / 2 = 79868, a share of 0.96 > 0.35: set 1, and
// every window loses its trapezoid (L, R: the net spectrum at lo - 2, hi + 2):
//   Cs-All 83210 - (1060 + 888) * 82 / 2 = 83210 - 79868 = 3342
//   Cs-134 40193 - ( 860 + 756) * 48 / 2 = 40193 - 38784 = 1409
//   K-40   14418 - ( 232 +  84) * 70 / 2 = 14418 - 11060 = 3358
// Rows with set 1 (K 180.37433, 274.91977, 2673.7966), gross unchanged:
//   Cs-All 3342 / 3600 * 180.37433 = 167.4475, +/- 614.5681 / 3600 * 180.37433 = 30.7923
//   Cs-134 1409 / 3600 * 274.91977 = 107.6005, +/- 444.7213 / 3600 * 274.91977 = 33.9619
//   Cs-137 167.4475 - 107.6005 = 59.8470, +/- 30.7923
//   K-40   3358 / 3600 * 2673.7966 = 2494.0581 - 107.6005 = 2386.4575,
//          +/- 387.8840 / 3600 * 2673.7966 = 288.0897
TEST_F(PinnedResults, ReCalicOfPairBTakesTheBaselineOff)
{
    calculate(pinned::sampleB);
    EXPECT_EQ(s.RoiTable[1].gross, 83210);
    EXPECT_EQ(s.RoiTable[1].net, 83210 - 79868);
    ExpertModeClick(s, f);
    EXPECT_EQ(s.CoefficientSet, 1);
    expectSums({{{150454, 3358}, {377694, 3342}, {197777, 1409}}});
    expectBlock({{{"Cs-All", 167.4475, 30.7923},
                  {"Cs-134", 107.6005, 33.9619},
                  {"Cs-137", 59.8470, 30.7923},
                  {"K-40", 2386.4575, 288.0897}}});
}

// The result details of pair A, from the files as loaded (windows 2 lo .. 2 hi + 1
// of the 2048 channels hold the same counts as the compressed windows before
// smoothing: Cs-134 has 600 of its peak, not 601), t_g 3600 s, t_0 1800 s (real times), w = coefficient / 0.748 (the
// mass as a float, 0.74800002575), u_rel(w) 0.05, k 1.645, gamma 0.05. Background sums, sum of 2400 - 2 j: Cs-All
// 147242, Cs-134 78792, K-40 68018. Cs-All: r_n = 296852 / 3600 - 147242 / 1800 = 82.458889 - 81.801111 = 0.657778,
//   y = 142.687161 * 0.657778 = 93.856444;
//   u^2 = w^2 (296852 / 3600^2 + 147242 / 1800^2) + (0.05 y)^2
//       = 20359.62 * (0.0229052 + 0.0454451) + 22.022 = 1413.61, u = 37.597996;
//   y* = 1.645 w sqrt(r_0 / t_g + r_0 / t_0) = 1.645 * 142.687161 * sqrt(0.0681676) = 61.282966;
//   y# solves y# = y* + k u~(y#), u~^2(y) = w^2 ((y / w + r_0) / t_g + r_0 / t_0) + (0.05 y)^2;
//   squared, with y*^2 = k^2 w^2 (r_0 / t_g + r_0 / t_0), it leaves
//   y# = (2 y* + k^2 w / t_g) / (1 - k^2 0.05^2) = (122.565932 + 0.107254) / 0.993235 = 123.508731;
//   detected (y > y*); the interval with omega = Phi(y / u) = Phi(2.496315) = 0.993725:
//   y - Phi^-1(0.975 omega) u = y - 1.864615 u = 23.750654,
//   y + Phi^-1(1 - 0.025 omega) u = y + 1.962655 u = 167.648339.
// Cs-134 the same way (w 214.064164, r_0 43.773333); Cs-137 = Cs-All - Cs-134 with
// u^2 = u^2(Cs-All) + u^2(Cs-134) and u~^2(y) = u~^2_Cs-All(y + y_Cs-134) + u^2(Cs-134);
// K-40 = its window's activity - Cs-134, likewise.
struct DetailRow {
    const char* name;
    double activity, uncertainty, threshold, detectionLimit;
    bool detected;
    double low, high;
};
const DetailRow kDetailsA[4] = {
    {"Cs-All", 93.85644359, 37.59799586, 61.28296613, 123.5087307, true, 23.75065438, 167.6483391},
    {"Cs-134", 35.67736063, 40.94925957, 67.25491955, 135.5880068, false, 0, 0},
    {"Cs-137", 58.17908296, 55.5918263, 91.13514991, 184.1057601, false, 0, 0},
    {"K-40", 2222.195408, 468.1791555, 744.5910054, 1501.733381, true, 1304.589208, 3139.809898},
};

void expectDetail(const ResultDetailRow& row, const DetailRow& e)
{
    const auto near = [](double x, double expected) { return std::abs(x - expected) <= 1e-8 * std::abs(expected); };
    EXPECT_EQ(row.name, e.name);
    const CharacteristicLimits& l = row.limits;
    EXPECT_TRUE(near(l.activity, e.activity)) << e.name << " " << l.activity;
    EXPECT_TRUE(near(l.uncertainty, e.uncertainty)) << e.name << " " << l.uncertainty;
    EXPECT_TRUE(near(l.decisionThreshold, e.threshold)) << e.name << " " << l.decisionThreshold;
    ASSERT_TRUE(l.detectionLimit) << e.name;
    EXPECT_TRUE(near(*l.detectionLimit, e.detectionLimit)) << e.name << " " << *l.detectionLimit;
    EXPECT_EQ(l.detected, e.detected) << e.name;
    ASSERT_EQ(l.interval.has_value(), e.detected) << e.name;
    if (l.interval) {
        EXPECT_TRUE(near((*l.interval)[0], e.low)) << e.name << " " << (*l.interval)[0];
        EXPECT_TRUE(near((*l.interval)[1], e.high)) << e.name << " " << (*l.interval)[1];
    }
}

TEST_F(PinnedResults, ResultDetailsOfPairA)
{
    calculate(pinned::sampleA);
    const ResultDetails d = resultDetails(s, {});
    ASSERT_TRUE(d.ok) << d.reason;
    const double counts[3][2] = {{296852, 147242}, {158184, 78792}, {139236, 68018}};
    const std::size_t rowOfWindow[3] = {0, 1, 3};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.rows[rowOfWindow[i]].grossCounts, counts[i][0]);
        EXPECT_EQ(d.rows[rowOfWindow[i]].backgroundCounts, counts[i][1]);
    }
    EXPECT_EQ(d.rows[0].window, (std::array<int, 2>{544, 709}));
    for (std::size_t i = 0; i < 4; ++i)
        expectDetail(d.rows[i], kDetailsA[i]);
}

} // namespace
} // namespace detkit
