// `detkit --analyze` itself against numbers worked out by hand from the
// formulas (the derivations: pinned_results_test.cpp and below), so that the
// whole path from the files to the printed figures is held to them.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "analysis_fixture.h"
#include "app/program_run.h"
#include "pinned_spectra.h"

namespace detkit {
namespace {

namespace pinned = test::pinned;

struct Row {
    const char* name;
    double activity, uncertainty;
};

struct LimitRow {
    const char* name;
    double activity, uncertainty, threshold, detectionLimit;
    bool detected;
    double low, high;
};

bool near(double x, double expected)
{
    return std::abs(x - expected) <= 1e-8 * std::abs(expected);
}

class PinnedExecutable : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString write(const char* name, std::int32_t realTime, int (*spectrum)(int))
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeSpectrumFile(path.toStdString(), pinned::pinnedHeader(realTime), pinned::loaded(spectrum)).ok);
        return path;
    }
    std::string analyze(const QStringList& extra)
    {
        const test::ProgramRun r = test::runDetkit(QStringList{"--analyze", sample, background} + extra);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        return r.out.toStdString();
    }
    QJsonObject analyzeJson(const QStringList& extra)
    {
        QJsonParseError error{};
        const std::string out = analyze(extra + QStringList{"--json"});
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
        return doc.object();
    }

    QTemporaryDir dir;
    QString background;
    QString sample;
};

// The text: four rows printed "%12.1f" (so within 0.05 of the figure), the
// coefficient set and the window lines with their sums.
void expectText(const std::string& out, const Row (&rows)[4], int set, const int (&sums)[3][2])
{
    std::istringstream lines(out);
    std::string line;
    for (const Row& row : rows) {
        ASSERT_TRUE(std::getline(lines, line)) << out;
        char name[16] = {};
        double activity = 0, uncertainty = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%15s %lf Bq/Kg +/- %lf Bq/Kg", name, &activity, &uncertainty), 3) << line;
        EXPECT_STREQ(name, row.name);
        EXPECT_NEAR(activity, row.activity, 0.0501) << line;
        EXPECT_NEAR(uncertainty, row.uncertainty, 0.0501) << line;
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "coefficient set " + std::to_string(set));
    const char* names[3] = {"K-40", "Cs-All", "Cs-134"};
    const int bounds[3][2] = {{686, 756}, {272, 354}, {372, 420}};
    for (int w = 0; w < 3; ++w) {
        ASSERT_TRUE(std::getline(lines, line));
        char expected[128];
        std::snprintf(expected, sizeof expected, "window %d %-7s%5d-%5d  gross %11d  net %11d", w, names[w],
                      bounds[w][0], bounds[w][1], sums[w][0], sums[w][1]);
        EXPECT_EQ(line, expected);
    }
}

void expectLimits(const QJsonArray& rows, const LimitRow (&expected)[4])
{
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject o = rows[i].toObject();
        const LimitRow& e = expected[i];
        EXPECT_EQ(o["name"].toString().toStdString(), e.name);
        EXPECT_TRUE(near(o["activity"].toDouble(), e.activity)) << e.name << " " << o["activity"].toDouble();
        EXPECT_TRUE(near(o["uncertainty"].toDouble(), e.uncertainty)) << e.name << " " << o["uncertainty"].toDouble();
        EXPECT_TRUE(near(o["decision_threshold"].toDouble(), e.threshold))
            << e.name << " " << o["decision_threshold"].toDouble();
        EXPECT_TRUE(near(o["detection_limit"].toDouble(), e.detectionLimit))
            << e.name << " " << o["detection_limit"].toDouble();
        EXPECT_EQ(o["detected"].toBool(), e.detected) << e.name;
        const QJsonArray interval = o["interval"].toArray();
        ASSERT_EQ(interval.size(), e.detected ? 2 : 0) << e.name;
        if (e.detected) {
            EXPECT_TRUE(near(interval[0].toDouble(), e.low)) << e.name << " " << interval[0].toDouble();
            EXPECT_TRUE(near(interval[1].toDouble(), e.high)) << e.name << " " << interval[1].toDouble();
        }
    }
}

// Pair A (derivation in pinned_results_test.cpp): the block, and "Re Calic"
// keeping set 0; then the details of every row.
TEST_F(PinnedExecutable, PairA)
{
    background = write("bg.dat", 18000, pinned::background);
    sample = write("a.dat", 36000, pinned::sampleA);
    const Row block[4] = {{"Cs-All", 93.8564, 21.5950},
                          {"Cs-134", 35.7368, 23.6496},
                          {"Cs-137", 58.1196, 21.5950},
                          {"K-40", 2222.1360, 263.2845}};
    const int sums[3][2] = {{139236, 3200}, {296852, 2368}, {158185, 601}};
    expectText(analyze({}), block, 0, sums);
    expectText(analyze({"--recalc"}), block, 0, sums);

    const QJsonObject o = analyzeJson({});
    const QJsonArray rows = o["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toObject()["window"].toArray(), (QJsonArray{544, 709}));
    EXPECT_EQ(rows[0].toObject()["gross_counts"].toDouble(), 296852);
    EXPECT_EQ(rows[0].toObject()["background_counts"].toDouble(), 147242);
    EXPECT_TRUE(near(rows[0].toObject()["w"].toDouble(), 142.6871609));
    const LimitRow details[4] = {
        {"Cs-All", 93.85644359, 37.59799586, 61.28296613, 123.5087307, true, 23.75065438, 167.6483391},
        {"Cs-134", 35.67736063, 40.94925957, 67.25491955, 135.5880068, false, 0, 0},
        {"Cs-137", 58.17908296, 55.5918263, 91.13514991, 184.1057601, false, 0, 0},
        {"K-40", 2222.195408, 468.1791555, 744.5910054, 1501.733381, true, 1304.589208, 3139.809898},
    };
    expectLimits(rows, details);
}

// Pair B: the block with set 0, and with --recalc the baseline taken off and set 1.
TEST_F(PinnedExecutable, PairB)
{
    background = write("bg.dat", 18000, pinned::background);
    sample = write("b.dat", 36000, pinned::sampleB);
    const Row block[4] = {{"Cs-All", 3298.0554, 24.3586},
                          {"Cs-134", 2389.9670, 26.4441},
                          {"Cs-137", 908.0884, 24.3586},
                          {"K-40", 7783.1621, 273.6852}};
    const int sums[3][2] = {{150454, 14418}, {377694, 83210}, {197777, 40193}};
    expectText(analyze({}), block, 0, sums);
    const Row recalculated[4] = {{"Cs-All", 167.4475, 30.7923},
                                 {"Cs-134", 107.6005, 33.9619},
                                 {"Cs-137", 59.8470, 30.7923},
                                 {"K-40", 2386.4575, 288.0897}};
    const int recalculatedSums[3][2] = {{150454, 3358}, {377694, 3342}, {197777, 1409}};
    expectText(analyze({"--recalc"}), recalculated, 1, recalculatedSums);
}

// A KCl reference and a potassium-rich sample (pinned_spectra.h), both 3600 s
// over the 1800 s background (window sums of 2400 - 2 j: Cs-All 147242,
// Cs-134 78792, K-40 68018).
// The reference: K-40 window 2 * 68018 + 32000 = 168036 counts,
//   r_n,K = 168036 / 3600 - 68018 / 1800 = 32000 / 3600 = 8.888889 /s;
//   Cs-All 2 * 147242 + 50 * 83 = 298634, r_n = 4150 / 3600, k = 4150 / 32000 = 0.1296875;
//   Cs-134 2 *  78792 + 50 * 49 = 160034, r_n = 2450 / 3600, k = 2450 / 32000 = 0.0765625;
//   u(k) = sqrt(n_g / t_g^2 + n_0 / t_0^2 + k^2 (168036 / 3600^2 + 68018 / 1800^2)) / r_n,K:
//   Cs-All sqrt(0.0684878 + 0.0168188 * 0.0339590) / 8.888889 = 0.0295640,
//   Cs-134 sqrt(0.0366668 + 0.0058618 * 0.0339590) / 8.888889 = 0.0216006.
// The sample: K-40 window 2 * 68018 + 6400 = 142436, r_n,K = 6400 / 3600 = 1.777778;
//   Cs-All 2 * 147242 + 2368 + 10 * 83 = 297682. The correction takes
//   k r_n,K = 0.1296875 * 1.777778 = 830 / 3600 off the net rate
//   (297682 - 2 * 147242) / 3600 = 3198 / 3600, leaving the caesium peaks'
//   2368 / 3600: y = 142.687161 * 0.657778 = 93.856444, as for pair A.
//   Its u^2 and u~^2 gain w^2 (k^2 (142436 / 3600^2 + 68018 / 1800^2) + r_n,K^2 u(k)^2)
//   = w^2 (0.0005379 + 0.0027624) = w^2 * 0.0033003, and u~^2 has r_0 + k r_n,K for r_0 over t_g:
//   u = sqrt(w^2 (0.0229693 + 0.0454451 + 0.0033003) + (0.05 y)^2) = 38.498127,
//   y* = 1.645 w sqrt((81.801111 + 0.230556) / 3600 + 81.801111 / 1800 + 0.0033003) = 62.777027,
//   y# = (2 y* + k^2 w / t_g) / (1 - k^2 0.05^2) = 126.517206 (the same quadratic as before),
//   omega = Phi(93.856444 / 38.498127) = 0.992615: interval 22.658418 .. 169.433385.
// Cs-134 and Cs-137 alike. K-40 is not corrected: its row stays the plain one,
// the K-40 window's 2540.106864 * 6400 / 3600 = 4515.745536 less the
// uncorrected Cs-134, 214.064164 * (158674 / 3600 - 78792 / 1800) = 64.813872.
TEST_F(PinnedExecutable, CorrectedForAKclReference)
{
    background = write("bg.dat", 18000, pinned::background);
    const QString kcl = write("kcl.dat", 36000, pinned::kclReference);
    const QString ref = dir.filePath("ref.json");
    const test::ProgramRun made = test::runDetkit({"--make-reference", kcl, background, ref});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    sample = write("rich.dat", 36000, pinned::potassiumRichSample);

    const QJsonObject o = analyzeJson({"--interference", ref});
    const QJsonArray corrected = o["corrected_rows"].toArray();
    ASSERT_EQ(corrected.size(), 4);
    const double ratios[2][2] = {{0.1296875, 0.02956395526}, {0.0765625, 0.0216005514}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject row = corrected[i].toObject();
        EXPECT_TRUE(near(row["interference_ratio"].toDouble(), ratios[i][0])) << row["interference_ratio"].toDouble();
        EXPECT_TRUE(near(row["interference_ratio_uncertainty"].toDouble(), ratios[i][1]))
            << row["interference_ratio_uncertainty"].toDouble();
    }
    const LimitRow expected[4] = {
        {"Cs-All", 93.85644359, 38.49812702, 62.7770273, 126.5172056, true, 22.65841796, 169.4333852},
        {"Cs-134", 35.67736063, 41.88959737, 68.80417215, 138.7076164, false, 0, 0},
        {"Cs-137", 58.17908296, 56.89326983, 93.2832175, 188.4311569, false, 0, 0},
        {"K-40", 4450.931665, 508.9487367, 744.6581098, 1502.26541, true, 3453.410471, 5448.452859},
    };
    expectLimits(corrected, expected);
    // Uncorrected, Cs-All reads the potassium's 830 counts as caesium: 3198 / 3600 * w.
    EXPECT_TRUE(near(o["rows"].toArray()[0].toObject()["activity"].toDouble(), 126.7537612));
}

} // namespace
} // namespace detkit
