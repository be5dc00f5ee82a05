// SPDX-License-Identifier: GPL-3.0-or-later
// `detkit --analyze` itself against numbers worked out by hand from the
// formulas (pinned_figures.h), so that the whole path from the files to the
// printed figures is held to them.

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
#include "pinned_figures.h"
#include "pinned_spectra.h"

namespace detkit {
namespace {

namespace pinned = test::pinned;
using namespace test::pinned;

// Relative tolerance of 1e-8, so an expected 0 must match exactly. The JSON figures carry full
// precision, unlike the one-decimal text rows.
bool near(double x, double expected)
{
    return std::abs(x - expected) <= 1e-8 * std::abs(expected);
}

// Each test sets background and sample by writing spectra into the temporary directory before
// calling analyze, which passes those two paths, sample first.
class PinnedExecutable : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Writes the spectrum with a header carrying the given real time. A failed write is reported,
    // but the path is still returned.
    QString write(const char* name, std::int32_t realTime, int (*spectrum)(int))
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeSpectrumFile(path.toStdString(), pinned::pinnedHeader(realTime), pinned::loaded(spectrum)).ok);
        return path;
    }
    std::string analyze(const QStringList& extra)
    {
        const test::ProgramRun r = test::runDetkit(QStringList{"--analyze", sample, background} + extra);
        // Any text on standard error fails the test, not only a nonzero exit code.
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        return r.out.toStdString();
    }
    // Appends --json. On a parse error the raw output is shown and the returned object is empty.
    QJsonObject analyzeJson(const QStringList& extra)
    {
        QJsonParseError error{};
        const std::string out = analyze(extra + QStringList{"--json"});
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
        return doc.object();
    }

    // Files live only as long as the fixture. SetUp stops the test if the directory could not be
    // made.
    QTemporaryDir dir;
    QString background;
    QString sample;
};

// The text: four rows printed "%12.1f" (so within 0.05 of the figure), the
// coefficient set and the window lines with their sums.
void expectText(const std::string& out, const Block& rows, int set, const WindowSums& sums)
{
    // Reads the output strictly in order: four result rows, the coefficient-set line, then one
    // line per window. Lines after these are not checked.
    std::istringstream lines(out);
    std::string line;
    for (const BlockRow& row : rows) {
        ASSERT_TRUE(std::getline(lines, line)) << out;
        // 16 bytes with %15s leaves room for the terminator.
        char name[16] = {};
        double activity = 0, uncertainty = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%15s %lf Bq/Kg +/- %lf Bq/Kg", name, &activity, &uncertainty), 3) << line;
        EXPECT_STREQ(name, row.name);
        // 0.0501 rather than 0.05, so a figure rounded to one decimal still passes despite
        // floating-point error at the edge.
        EXPECT_NEAR(activity, row.activity, 0.0501) << line;
        EXPECT_NEAR(uncertainty, row.uncertainty, 0.0501) << line;
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "coefficient set " + std::to_string(set));
    const char* names[3] = {"K-40", "Cs-All", "Cs-134"};
    // Compressed-channel bounds of K-40, Cs-All and Cs-134, in the order of WindowSums.
    const int bounds[3][2] = {{686, 756}, {272, 354}, {372, 420}};
    for (int w = 0; w < 3; ++w) {
        ASSERT_TRUE(std::getline(lines, line));
        char expected[128];
        // Rebuilds the whole line with its field widths, so any spacing change in the output fails
        // the test.
        std::snprintf(expected, sizeof expected, "window %d %-7s%5d-%5d  gross %11d  net %11d", w, names[w],
                      bounds[w][0], bounds[w][1], sums[w][0], sums[w][1]);
        EXPECT_EQ(line, expected);
    }
}

void expectLimits(const QJsonArray& rows, const Limits& expected)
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
        // A detected row carries a two-element interval and any other row an empty array. The size
        // is checked against the expected flag before the elements are read.
        ASSERT_EQ(interval.size(), e.detected ? 2 : 0) << e.name;
        if (e.detected) {
            EXPECT_TRUE(near(interval[0].toDouble(), e.low)) << e.name << " " << interval[0].toDouble();
            EXPECT_TRUE(near(interval[1].toDouble(), e.high)) << e.name << " " << interval[1].toDouble();
        }
    }
}

// Pair A: the block, and "Re Calic" keeping set 0; then the details of every row.
TEST_F(PinnedExecutable, PairA)
{
    // Sample and background real times stand in a 2:1 ratio, matching t_g = 3600 s and t_0 = 1800
    // s of the hand-worked figures.
    background = write("bg.dat", 18000, pinned::background);
    sample = write("a.dat", 36000, pinned::sampleA);
    expectText(analyze({}), kBlockA, 0, kSumsA);
    // For pair A the net spectrum is zero just outside the Cs-All window, so the baseline share is
    // 0 and recalculation changes nothing.
    expectText(analyze({"--recalc"}), kBlockA, 0, kSumsA);

    const QJsonObject o = analyzeJson({});
    const QJsonArray rows = o["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    // The loaded window doubles the compressed one: 2 * 272 = 544 to 2 * 354 + 1 = 709.
    EXPECT_EQ(rows[0].toObject()["window"].toArray(), (QJsonArray{544, 709}));
    EXPECT_EQ(rows[0].toObject()["gross_counts"].toDouble(), 296852);
    EXPECT_EQ(rows[0].toObject()["background_counts"].toDouble(), 147242);
    // The coefficient over the mass read as a float, 0.74800002575.
    EXPECT_TRUE(near(rows[0].toObject()["w"].toDouble(), 142.6871609));
    expectLimits(rows, kDetailsA);
}

// Pair B: the block with set 0, and with --recalc the baseline taken off and set 1.
TEST_F(PinnedExecutable, PairB)
{
    background = write("bg.dat", 18000, pinned::background);
    sample = write("b.dat", 36000, pinned::sampleB);
    expectText(analyze({}), kBlockB, 0, kSumsB);
    // Pair B's baseline takes 79868 of the 83210 Cs-All counts, a share above 0.35, so set 1 is
    // chosen and every window loses its trapezoid.
    expectText(analyze({"--recalc"}), kRecalculatedBlockB, 1, kRecalculatedSumsB);
}

// A KCl reference made by --make-reference and a potassium-rich sample
// (pinned_spectra.h), corrected with it.
TEST_F(PinnedExecutable, CorrectedForAKclReference)
{
    background = write("bg.dat", 18000, pinned::background);
    const QString kcl = write("kcl.dat", 36000, pinned::kclReference);
    const QString ref = dir.filePath("ref.json");
    // The reference file must exist before the sample is analysed with it.
    const test::ProgramRun made = test::runDetkit({"--make-reference", kcl, background, ref});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    sample = write("rich.dat", 36000, pinned::potassiumRichSample);

    const QJsonObject o = analyzeJson({"--interference", ref});
    const QJsonArray corrected = o["corrected_rows"].toArray();
    ASSERT_EQ(corrected.size(), 4);
    // Only Cs-All and Cs-134 carry a ratio: 0.1296875 = 4150 / 32000 and 0.0765625 = 2450 / 32000.
    for (int i = 0; i < 2; ++i) {
        const QJsonObject row = corrected[i].toObject();
        EXPECT_TRUE(near(row["interference_ratio"].toDouble(), kRatios[i][0])) << row["interference_ratio"].toDouble();
        EXPECT_TRUE(near(row["interference_ratio_uncertainty"].toDouble(), kRatios[i][1]))
            << row["interference_ratio_uncertainty"].toDouble();
    }
    expectLimits(corrected, kCorrected);
    // The plain rows still show Cs-All uncorrected: the potassium's 830 extra counts make it 3198
    // / 3600 * w = 126.75.
    EXPECT_TRUE(near(o["rows"].toArray()[0].toObject()["activity"].toDouble(), kUncorrectedCsAll));
}

} // namespace
} // namespace detkit
