// SPDX-License-Identifier: GPL-3.0-or-later
// A container's own calibration: the coefficients from reference spectra and
// the analysis that uses them (its file: container_calibration_file_test.cpp).

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

#include "analysis/activity_evaluation.h"
#include "analysis/analyze_command.h"
#include "analysis/container_calibration.h"
#include "analysis_fixture.h"
#include "formats/spectrum_file.h"
#include "spectra/sample_record.h"

namespace detkit {
namespace {

// Channels of the analysis windows in the 2048-channel spectrum.
constexpr int kK40First = 1372, kK40Last = 1513;
constexpr int kCsAllFirst = 544, kCsAllLast = 709;
constexpr int kCs134First = 744, kCs134Last = 841;

double relative(double a, double b)
{
    return std::abs(a - b) / std::abs(b);
}

// The calibration's own warnings among all that --analyze --json gives.
QJsonArray calibrationWarningsOf(const QJsonObject& o)
{
    QJsonArray out;
    for (const QJsonValue& w : o["warnings"].toArray())
        if (w.toString().startsWith("The calibration"))
            out.append(w);
    return out;
}

TEST(KclActivity, FollowsFromTheAbundanceAndHalfLifeOfPotassium40)
{
    // 31.7 Bq of K-40 per gram of natural potassium; KCl holds 39.0983 /
    // 74.551 = 52.45 % potassium by mass: 16.6 Bq/g; u_rel 0.89 % from the
    // abundance (1 in 117) and the half-life (3 in 1248).
    EXPECT_NEAR(k40BqPerGramPotassium(), 31.7, 0.05);
    EXPECT_NEAR(k40BqPerGramKcl(), 16.6, 0.05);
    EXPECT_NEAR(kclActivityUrel(), 0.0089, 0.00005);
    // By hand: ln 2 / (1.248e9 * 365.25 * 86400 s) * 0.000117 * 6.02214076e23 / 39.0983.
    EXPECT_NEAR(k40BqPerGramPotassium(), 31.716539610575975, 1e-9);
    EXPECT_NEAR(k40BqPerGramKcl(), 16.633751132193836, 1e-9);
}

TEST(DecayCorrection, CertifiedActivityOnTheMeasurementDate)
{
    // Expected values by hand: A 2^(-days / (T 365.25)).
    struct Case {
        const char* certificate;
        const char* measured;
        double halfLifeYears;
        double expected;
    } cases[] = {
        {"2024-06-01", "2026-12-01", kCs137HalfLifeYears, 1000 * 0.9439724847969244}, // 913 days
        {"2025-12-01", "2026-12-01", kCs134HalfLifeYears, 1000 * 0.7150271647210592}, // 365 days
        {"2026-12-01", "2026-12-01", kCs137HalfLifeYears, 1000},
        {"2026-12-01", "2025-12-01", kCs134HalfLifeYears, 1000 / 0.7150271647210592}, // certified after
    };
    for (const Case& c : cases) {
        const std::optional<double> a = decayCorrected(1000, c.halfLifeYears, c.certificate, c.measured);
        ASSERT_TRUE(a) << c.certificate;
        EXPECT_LT(relative(*a, c.expected), 1e-6) << c.certificate << " -> " << c.measured;
    }
    // One half-life is half.
    EXPECT_NEAR(decayFactor(kCs137HalfLifeYears, kCs137HalfLifeYears * kDaysPerYear), 0.5, 1e-12);
    EXPECT_FALSE(decayCorrected(1000, kCs137HalfLifeYears, "2026-02-30", "2026-12-01"));
    EXPECT_FALSE(decayCorrected(1000, kCs137HalfLifeYears, "", "2026-12-01"));
}

// A synthetic world: a background, reference spectra of known activity and
// efficiency, a sample of known activity in the same container. Peaks are
// narrow and lie wholly inside their windows, so each window sees its
// nuclide and the background only.
struct World {
    // Counts per second per Bq in each nuclide's window.
    static constexpr double kEffCs137 = 0.0125; // k = 80 Bq per count/s
    static constexpr double kEffK40 = 0.0006;   // k = 1666.7
    static constexpr double kEffCs134 = 0.009;  // k = 111.1

    static std::vector<std::int32_t> background(double seconds)
    {
        std::vector<std::int32_t> c(2048);
        for (int i = 0; i < 2048; ++i)
            c[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>(std::lround(seconds * 0.05 * (4 * std::exp(-i / 600.0) + 0.5)));
        return c;
    }

    static void addPeak(std::vector<std::int32_t>& c, double centre, double counts)
    {
        for (int i = -40; i <= 40; ++i)
            c[static_cast<std::size_t>(centre + i)] +=
                static_cast<std::int32_t>(std::lround(counts * std::exp(-0.5 * i * i / 64.0) / (8 * 2.5066282746)));
    }

    // Counts of a source of `bqCs137`, `bqK40` and `bqCs134` over `seconds` above the background.
    static std::vector<std::int32_t> measured(double seconds, double bqCs137, double bqK40, double bqCs134)
    {
        std::vector<std::int32_t> c = background(seconds);
        addPeak(c, 626, bqCs137 * kEffCs137 * seconds);
        addPeak(c, 1442, bqK40 * kEffK40 * seconds);
        addPeak(c, 792, bqCs134 * kEffCs134 * seconds);
        return c;
    }
};

double sum(const std::vector<std::int32_t>& c, int first, int last)
{
    double s = 0;
    for (int i = first; i <= last; ++i)
        s += c[static_cast<std::size_t>(i)];
    return s;
}

// k and its u_rel as the test derives them from the window sums.
struct Propagated {
    double k, uRel;
};
Propagated propagate(const std::vector<std::int32_t>& ref, double tg, const std::vector<std::int32_t>& bg, double t0,
                     int first, int last, double activity, double activityUrel)
{
    const double ng = sum(ref, first, last), n0 = sum(bg, first, last);
    const double rate = ng / tg - n0 / t0;
    const double uRate = std::sqrt(ng / (tg * tg) + n0 / (t0 * t0));
    return {activity / rate, std::sqrt(activityUrel * activityUrel + uRate * uRate / (rate * rate))};
}

class CalibrationWorld : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string write(const char* name, std::int32_t realTime, const std::vector<std::int32_t>& counts,
                      const char* date)
    {
        SpectrumHeader h = test::headerOf(2048, realTime);
        int y = 0, m = 0, d = 0;
        std::sscanf(date, "%d-%d-%d", &y, &m, &d);
        h.acqYear = static_cast<std::int16_t>(y);
        h.acqMonth = static_cast<std::int16_t>(m);
        h.acqDay = static_cast<std::int16_t>(d);
        const std::string path = dir.filePath(name).toStdString();
        EXPECT_TRUE(writeSpectrumFile(path, h, counts).ok);
        return path;
    }

    QJsonObject analyze(AnalyzeRequest r)
    {
        r.json = true;
        const CommandOutput out = analyzeCommand(r);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(out.out)).object();
    }

    QTemporaryDir dir;
    const std::vector<std::int32_t> bg = World::background(7200);
    // The Cs-137 source: 1000 Bq certified on 2024-06-01, 3 %; counted
    // 2026-12-01 when 943.97 Bq are left. KCl: 0.5 kg, 8316.9 Bq.
    const double cs137Now = 1000 * 0.9439724847969244;
    const double kclBq = 500 * 16.633751132193836;
    const std::vector<std::int32_t> cs137Ref = World::measured(3600, cs137Now, 0, 0);
    const std::vector<std::int32_t> kclRef = World::measured(3600, 0, kclBq, 0);
};

TEST_F(CalibrationWorld, CoefficientsAndUncertaintiesAreThePropagatedOnes)
{
    const ReferenceSpectrum background{bg, 7200, "2026-11-30", "bg.dat"};
    const CalibrationOutcome made = makeContainerCalibration(
        background,
        {{CalibrationKind::cs137, {cs137Ref, 3600, "2026-12-01", "cs.dat"}, 1000, 0.03, "2024-06-01", 0},
         {CalibrationKind::kcl, {kclRef, 3600, "2026-12-01", "kcl.dat"}, 0, 0, "", 0.5}},
        "Cup 100 mL", "2026-12-02");
    ASSERT_TRUE(made.calibration) << made.reason;
    const ContainerCalibration& c = *made.calibration;
    const Propagated all = propagate(cs137Ref, 3600, bg, 7200, kCsAllFirst, kCsAllLast, cs137Now, 0.03);
    const Propagated k40 = propagate(kclRef, 3600, bg, 7200, kK40First, kK40Last, kclBq, 0.008878616527027063);
    EXPECT_LT(relative(c.sets[0][1].k, all.k), 1e-4);
    EXPECT_LT(relative(c.sets[0][1].uRel, all.uRel), 1e-4);
    EXPECT_LT(relative(c.sets[0][0].k, k40.k), 1e-4);
    EXPECT_LT(relative(c.sets[0][0].uRel, k40.uRel), 1e-4);
    // The truth the spectra were made with, within the counting statistics.
    EXPECT_NEAR(c.sets[0][1].k, 1 / World::kEffCs137, 2 * all.uRel / World::kEffCs137);
    EXPECT_NEAR(c.sets[0][0].k, 1 / World::kEffK40, 2 * k40.uRel / World::kEffK40);
    // No Cs-134 reference: scaled as Cs-All was; set 1 by the factory's set 1 / set 0.
    EXPECT_EQ(c.sets[0][2].origin, kOriginScaled);
    EXPECT_LT(relative(c.sets[0][2].k, 160.12 * all.k / 106.73), 1e-12);
    EXPECT_EQ(c.sets[0][2].uRel, c.sets[0][1].uRel);
    for (std::size_t w = 0; w < 3; ++w) {
        EXPECT_EQ(c.sets[1][w].origin, kOriginScaled);
        EXPECT_LT(relative(c.sets[1][w].k, c.sets[0][w].k * ActivityCoefficients[1][w] / ActivityCoefficients[0][w]),
                  1e-12);
    }
    EXPECT_EQ(c.measured, "2026-12-01");
    ASSERT_EQ(c.sources.size(), 2u);
    EXPECT_LT(relative(c.sources[0].activity, cs137Now), 1e-9);
    EXPECT_LT(relative(c.sources[1].activity, kclBq), 1e-9);
    EXPECT_EQ(c.sources[1].massKg, 0.5);
}

TEST_F(CalibrationWorld, ASampleInTheSameContainerIsRecoveredWithTheCalibrationsUncertainty)
{
    const std::string bgFile = write("bg.dat", 72000, bg, "2026-11-30");
    const std::string csFile = write("cs.dat", 36000, cs137Ref, "2026-12-01");
    const std::string kclFile = write("kcl.dat", 36000, kclRef, "2026-12-01");
    const std::string calFile = dir.filePath("cal.json").toStdString();
    const CommandOutput made = makeCalibrationCommand({bgFile,
                                                       calFile,
                                                       "Cup 100 mL",
                                                       "2026-12-02",
                                                       {{CalibrationKind::cs137, csFile, 1000, 0.03, "2024-06-01", 0},
                                                        {CalibrationKind::kcl, kclFile, 0, 0, "", 0.5}}});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const CalibrationOutcome cal = readContainerCalibration(calFile);
    ASSERT_TRUE(cal.calibration) << cal.reason;

    // 30 Bq of Cs-137 and 150 Bq of K-40 in 0.25 kg: 120 and 600 Bq/kg.
    const std::string sample = write("sample.dat", 72000, World::measured(7200, 30, 150, 0), "2026-12-05");
    ASSERT_TRUE(writeSampleRecord(sample, {0.25f, "Cup 100 mL"}).ok);
    AnalyzeRequest r;
    r.sample = sample;
    r.background = bgFile;
    r.calibration = calFile;
    const QJsonObject o = analyze(r);
    const QJsonArray rows = o["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    const QJsonObject csAll = rows[0].toObject(), k40 = rows[3].toObject();
    EXPECT_NEAR(csAll["activity"].toDouble(), 120, csAll["uncertainty"].toDouble());
    EXPECT_NEAR(k40["activity"].toDouble(), 600, k40["uncertainty"].toDouble());
    // w and u_rel(w) are the calibration's: k / mass and u_rel(k) (no mass uncertainty).
    EXPECT_LT(relative(csAll["w"].toDouble(), cal.calibration->sets[0][1].k / 0.25), 1e-9);
    EXPECT_LT(relative(csAll["u_rel_w"].toDouble(), cal.calibration->sets[0][1].uRel), 1e-4);
    EXPECT_LT(relative(k40["u_rel_w"].toDouble(), cal.calibration->sets[0][0].uRel), 1e-4);
    // The calibration is named, and the result block uses the same coefficients.
    const QJsonObject named = o["calibration"].toObject();
    EXPECT_EQ(named["container"].toString(), "Cup 100 mL");
    EXPECT_EQ(named["date"].toString(), "2026-12-01");
    EXPECT_EQ(named["file"].toString().toStdString(), calFile);
    EXPECT_TRUE(o["warnings"].isArray());
    EXPECT_EQ(calibrationWarningsOf(o).size(), 0);
    const QJsonObject block = o["block_rows"].toArray()[0].toObject();
    EXPECT_NEAR(block["activity"].toDouble(), 120, 3 * csAll["uncertainty"].toDouble());
}

TEST_F(CalibrationWorld, TheStoredCalibrationOfTheSamplesContainerIsFoundAndAnotherContainersWarned)
{
    const ReferenceSpectrum background{bg, 7200, "2026-11-30", "bg.dat"};
    const CalibrationOutcome made = makeContainerCalibration(
        background, {{CalibrationKind::cs137, {cs137Ref, 3600, "2025-06-01", "cs.dat"}, 1000, 0.03, "2024-06-01", 0}},
        "Cup 100 mL", "2025-06-02");
    ASSERT_TRUE(made.calibration) << made.reason;
    const std::string folder = dir.filePath("calibration").toStdString();
    QDir().mkpath(QString::fromStdString(folder));
    const std::string stored = referenceSetPath(folder, "Cup 100 mL");
    ASSERT_EQ(writeContainerCalibration(stored, *made.calibration), "");

    const std::string bgFile = write("bg.dat", 72000, bg, "2026-11-30");
    const std::string sample = write("sample.dat", 72000, World::measured(7200, 30, 0, 0), "2026-12-05");
    ASSERT_TRUE(writeSampleRecord(sample, {0.25f, "Cup 100 mL"}).ok);
    AnalyzeRequest r;
    r.sample = sample;
    r.background = bgFile;
    r.calibrationFolder = folder;
    QJsonObject o = analyze(r);
    EXPECT_EQ(o["calibration"].toObject()["file"].toString().toStdString(), stored);
    // Measured 2025-06-01, the sample 2026-12-05: 552 days, over the 365 that warn.
    QJsonArray warnings = calibrationWarningsOf(o);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_NE(warnings[0].toString().indexOf("552 days"), -1) << warnings[0].toString().toStdString();
    r.maxCalibrationAgeDays = 600;
    EXPECT_EQ(calibrationWarningsOf(analyze(r)).size(), 0);

    // The same file given for a sample in another container: used, and warned.
    ASSERT_TRUE(writeSampleRecord(sample, {0.25f, "Marinelli 2 L"}).ok);
    AnalyzeRequest other = r;
    other.calibration = stored;
    o = analyze(other);
    warnings = calibrationWarningsOf(o);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_NE(warnings[0].toString().indexOf("\"Marinelli 2 L\""), -1);
    // Without it, that container has none: the factory's.
    const QJsonObject factory = analyze(r)["calibration"].toObject();
    EXPECT_EQ(factory["file"].toString(), "factory");
    EXPECT_TRUE(factory["container"].isNull());
}

TEST_F(CalibrationWorld, FactoryFiguresAreUnchangedWithoutACalibrationOfTheSamplesContainer)
{
    const std::string bgFile = write("bg.dat", 72000, bg, "2026-11-30");
    const std::string sample = write("sample.dat", 72000, World::measured(7200, 30, 150, 0), "2026-12-05");
    AnalyzeRequest plain;
    plain.sample = sample;
    plain.background = bgFile;
    const CommandOutput before = analyzeCommand(plain);
    ASSERT_EQ(before.exitCode, 0) << before.err;
    EXPECT_NE(before.out.find("Calibration: factory calibration\n"), std::string::npos) << before.out;

    // A folder with another container's calibration changes nothing.
    const std::string folder = dir.filePath("calibration").toStdString();
    QDir().mkpath(QString::fromStdString(folder));
    const CalibrationOutcome made = makeContainerCalibration(
        {bg, 7200, "2026-11-30", "bg.dat"},
        {{CalibrationKind::cs137, {cs137Ref, 3600, "2026-12-01", "cs.dat"}, 1000, 0.03, "2024-06-01", 0}}, "Other",
        "2026-12-02");
    ASSERT_TRUE(made.calibration);
    ASSERT_EQ(writeContainerCalibration(referenceSetPath(folder, "Other"), *made.calibration), "");
    AnalyzeRequest withFolder = plain;
    withFolder.calibrationFolder = folder;
    EXPECT_EQ(analyzeCommand(withFolder).out, before.out);

    // The coefficients' overload with the factory's set is bit for bit the set's.
    const std::array<WindowSum, 3> sums = {{{51234, 40211}, {812345, 5123}, {42111, 377}}};
    for (const float mass : {0.748f, 0.1f, 2.3f})
        for (const int set : {0, 1}) {
            const ActivityEvaluation a = evaluateActivities(sums, 36000, set, mass);
            const ActivityEvaluation b = evaluateActivities(sums, 36000, ActivityCoefficients[set], mass);
            ASSERT_TRUE(a.results && b.results);
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_EQ((*a.results)[i].activity, (*b.results)[i].activity);
                EXPECT_EQ((*a.results)[i].uncertainty, (*b.results)[i].uncertainty);
            }
        }
}

// Pinned against numbers computed by hand. Background 10 counts in every
// channel over 1000 s; the Cs-137 reference the same plus 5000 counts in
// channels 624-628, 1000 s, 400 Bq certified on the day it was counted.
// Cs-All window 544-709, 166 channels: n_g = 6660, n_0 = 1660,
//   r_n = 5 count/s, k = 400 / 5 = 80,
//   u(r_n) = sqrt(6660 + 1660) / 1000 = 0.0912140, u_rel = 0.0182428,
//   u_rel(k) = sqrt(0.03^2 + 0.0182428^2) = 0.0351113;
//   Cs-134 scaled: 160.12 x 80 / 106.73 = 120.01874.
// A sample of 0.5 kg, 10 per channel plus 2000 counts over 1000 s, with the
// same background: w = 160, y = 160 x 2 = 320 Bq/kg,
//   u^2 = 160^2 (3660 + 1660) / 1000^2 + 320^2 x 0.0351113^2 = 262.4307, u = 16.19971.
TEST_F(CalibrationWorld, APinnedCaseAgreesWithTheFiguresWorkedByHand)
{
    const std::vector<std::int32_t> flat(2048, 10);
    std::vector<std::int32_t> ref = flat, sample = flat;
    for (int c = 624; c <= 628; ++c) {
        ref[static_cast<std::size_t>(c)] += 1000;
        sample[static_cast<std::size_t>(c)] += 400;
    }
    const std::string bgFile = write("bg.dat", 10000, flat, "2026-12-01");
    const std::string refFile = write("ref.dat", 10000, ref, "2026-12-01");
    const std::string calFile = dir.filePath("cal.json").toStdString();
    const CommandOutput made = makeCalibrationCommand(
        {bgFile, calFile, "Pinned", "2026-12-01", {{CalibrationKind::cs137, refFile, 400, 0.03, "2026-12-01", 0}}});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const ContainerCalibration c = *readContainerCalibration(calFile).calibration;
    EXPECT_NEAR(c.sets[0][1].k, 80.0, 1e-9);
    EXPECT_NEAR(c.sets[0][1].uRel, 0.0351112517578055, 1e-9);
    EXPECT_NEAR(c.sets[0][2].k, 120.01873887379368, 1e-9);
    EXPECT_NEAR(c.sets[1][1].k, 101.12995408975918, 1e-9);
    EXPECT_EQ(c.sets[0][0].origin, kOriginFactory); // no KCl: the factory's K-40
    EXPECT_EQ(c.sets[0][0].k, 1900.0);
    EXPECT_NE(made.out.find("set 0 Cs-All          80 +/-     2.81 Bq per count/s  measured  ratio to factory 0.7496"),
              std::string::npos)
        << made.out;

    const std::string sampleFile = write("sample.dat", 10000, sample, "2026-12-02");
    ASSERT_TRUE(writeSampleRecord(sampleFile, {0.5f, "Pinned"}).ok);
    AnalyzeRequest r;
    r.sample = sampleFile;
    r.background = bgFile;
    r.calibration = calFile;
    const QJsonObject row = analyze(r)["rows"].toArray()[0].toObject();
    EXPECT_NEAR(row["w"].toDouble(), 160.0, 1e-9);
    EXPECT_NEAR(row["activity"].toDouble(), 320.0, 1e-6);
    EXPECT_NEAR(row["uncertainty"].toDouble(), 16.199713577714885, 1e-6);
    EXPECT_NEAR(row["u_rel_w"].toDouble(), 0.0351112517578055, 1e-9);
}

TEST(CalibrationRefusals, ReferencesThatCannotCalibrateSayWhy)
{
    const std::vector<std::int32_t> flat(2048, 10), short1024(1024, 10);
    std::vector<std::int32_t> peak = flat;
    peak[626] += 5000;
    const ReferenceSpectrum bg{flat, 1000, "2026-12-01", "bg.dat"};
    const ReferenceSpectrum good{peak, 1000, "2026-12-01", "ref.dat"};
    struct Case {
        std::vector<CalibrationReference> refs;
        ReferenceSpectrum background;
        const char* reason;
    } cases[] = {
        {{}, bg, "no reference"},
        {{{CalibrationKind::cs137, good, 0, 0.03, "2026-01-01", 0}}, bg, "activity above 0 Bq"},
        {{{CalibrationKind::cs137, good, 400, 1.5, "2026-01-01", 0}}, bg, "relative uncertainty from 0 to 1"},
        {{{CalibrationKind::cs137, good, 400, 0.03, "2026-13-01", 0}}, bg, "is not a date"},
        {{{CalibrationKind::cs137, {peak, 1000, "", "ref.dat"}, 400, 0.03, "2026-01-01", 0}},
         bg,
         "no acquisition date"},
        {{{CalibrationKind::kcl, good, 0, 0, "", 0}}, bg, "KCl mass"},
        {{{CalibrationKind::kcl, good, 0, 0, "", 0.5}}, bg, "no clear net counts"}, // nothing in the K-40 window
        {{{CalibrationKind::cs137, good, 400, 0.03, "2026-01-01", 0}}, {short1024, 1000, "", "bg.dat"}, "need 2048"},
        {{{CalibrationKind::cs137, good, 400, 0.03, "2026-01-01", 0}}, {flat, 0, "", "bg.dat"}, "no real time"},
        {{{CalibrationKind::cs137, good, 400, 0.03, "2026-01-01", 0},
          {CalibrationKind::cs137, good, 400, 0.03, "2026-01-01", 0}},
         bg,
         "given twice"},
    };
    for (const Case& c : cases) {
        const CalibrationOutcome r = makeContainerCalibration(c.background, c.refs, "Cup", "2026-12-02");
        EXPECT_FALSE(r.calibration) << c.reason;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    }
}

} // namespace
} // namespace detkit
