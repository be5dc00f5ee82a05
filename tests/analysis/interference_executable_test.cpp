// SPDX-License-Identifier: GPL-3.0-or-later
// The real executable: --make-reference, then --analyze --interference.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>

#include "analysis/interference_reference.h"
#include "analysis_fixture.h"
#include "app/program_run.h"

namespace detkit {
namespace {

using test::ProgramRun;

// Runs the built program with the given arguments through test::runDetkit. Callers read its exit
// code, stdout (out) and stderr (err) from the returned ProgramRun.
ProgramRun detkit(const QStringList& args)
{
    return test::runDetkit(args);
}

// A parse failure records a test failure that prints both streams. The function still returns
// doc.object(), which Qt leaves empty for a non-object, so later checks fail instead of crashing.
QJsonObject jsonOf(const ProgramRun& p)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(p.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << p.out.toStdString() << p.err.toStdString();
    return doc.object();
}

// A known Cs-137 activity: a photopeak at 652 (662 keV) whose counts all fall
// into the Cs-All window.
std::vector<double> caesiumLike(int channels, double height)
{
    // The height is the count at channel 626, the Gaussian's centre, with sigma 16 channels. The
    // values are doubles and reach the integer spectra through test::plus.
    std::vector<double> c(static_cast<std::size_t>(channels));
    for (int i = 0; i < channels; ++i)
        c[static_cast<std::size_t>(i)] = height * std::exp(-0.5 * std::pow((i - 626.0) / 16.0, 2));
    return c;
}

// The QTemporaryDir is removed with the fixture, so every file a test writes is gone afterwards.
class InterferenceExecutable : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Writes a 2048-channel spectrum file with the given real-time header value and acquisition
    // date, and returns its path. A failed write is recorded as a test failure, but the path is
    // still returned.
    QString write(const char* name, std::int32_t realTime, const std::vector<std::int32_t>& counts,
                  const char* date = "2026-12-01")
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeSpectrumFile(path.toStdString(), test::headerOf(2048, realTime, date), counts).ok);
        return path;
    }
    QString path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    // Background 1800 s; samples and references 3600 s with twice its continuum.
    const std::vector<std::int32_t> bgCounts = test::spectrumLike(2048, 0.5, 0.0);
    // A continuum at factor 1.0, twice the background's 0.5, plus the given potassium and caesium
    // amounts. An amount of 0 adds none of that part.
    std::vector<std::int32_t> sampleCounts(double potassium, double caesium) const
    {
        return test::plus(test::plus(test::spectrumLike(2048, 1.0, 0.0), test::potassiumLike(2048, potassium)),
                          caesiumLike(2048, caesium));
    }
};

// The reference takes its date from the K-40 file (2026-12-01), not from the background
// (2026-11-25). The check at 387 tells the two apart.
TEST_F(InterferenceExecutable, AKclReferenceStripsTheFalseCaesiumAndKeepsTheReal)
{
    const QString bg = write("bg.dat", 18000, bgCounts, "2026-11-25");
    const QString kcl = write("kcl.dat", 36000, sampleCounts(20, 0));
    const QString ref = path("ref.json");
    // The arguments are the K-40 reference spectrum, the background and the output file.
    // --container sets the geometry that is read back at 386.
    const ProgramRun made = detkit({"--make-reference", kcl, bg, ref, "--container", "U8 100 mL"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_NE(made.out.toStdString().find("K-40     window 1372-1513  into Cs-All "), std::string::npos)
        << made.out.toStdString();
    const ReferenceOutcome stored = readInterferenceReference(ref.toStdString());
    ASSERT_TRUE(stored.reference) << stored.reason;
    EXPECT_EQ(stored.reference->geometry, "U8 100 mL");
    EXPECT_EQ(stored.reference->referenceDate, "2026-12-01");

    // Potassium alone, another amount: false caesium before, none after.
    const QString potatoes = write("potatoes.dat", 36000, sampleCounts(0.5, 0));
    // "rows" holds the plain window results and "corrected_rows" the stripped ones. The test uses
    // row 0 as Cs-All and row 3 as K-40.
    const QJsonObject o = jsonOf(detkit({"--analyze", potatoes, bg, "--interference", ref, "--json"}));
    EXPECT_TRUE(o["rows"].toArray()[0].toObject()["detected"].toBool()) << "the window method's false caesium";
    const QJsonArray corrected = o["corrected_rows"].toArray();
    ASSERT_EQ(corrected.size(), 4);
    EXPECT_FALSE(corrected[0].toObject()["detected"].toBool());
    EXPECT_FALSE(corrected[2].toObject()["detected"].toBool());
    // The stripped Cs-All activity lies below its decision threshold. This is what "not detected"
    // means for the potassium-only sample.
    EXPECT_LT(corrected[0].toObject()["activity"].toDouble(), corrected[0].toObject()["decision_threshold"].toDouble());
    EXPECT_TRUE(o["corrected_verdict"].isString());
    // The block's Cs-134 is potassium: more than decay since 2011 allows in 2026.
    const QJsonArray warnings = o["warnings"].toArray();
    ASSERT_EQ(warnings.size(), 1) << QJsonDocument(warnings).toJson().toStdString();
    EXPECT_EQ(warnings[0].toString(),
              "Cs-134 above what decay since 2011-03-11 allows: interference or gain drift likely");
    // The reported ratio and its uncertainty must equal the stored K-40-into-Cs-All values to 1e-9
    // relative. u_series_ratio is null because this set was made without a U-series reference.
    const QJsonObject all = corrected[0].toObject();
    const SpillRatio k = stored.reference->interferers[0].csAll;
    EXPECT_NEAR(all["interference_ratio"].toDouble(), k.k, 1e-9 * k.k);
    EXPECT_NEAR(all["interference_ratio_uncertainty"].toDouble(), k.u, 1e-9 * k.u);
    EXPECT_TRUE(all["u_series_ratio"].isNull());
    EXPECT_TRUE(corrected[2].toObject()["interference_ratio"].isNull()); // a difference
    // K-40 itself is unchanged.
    EXPECT_EQ(corrected[3].toObject()["activity"], o["rows"].toArray()[3].toObject()["activity"]);

    // Potassium and a known caesium: recovered within its uncertainty.
    const std::vector<double> cs = caesiumLike(2048, 60);
    // The true caesium counts are summed over the Cs-All window, both ends included. The expected
    // activity is the row's own "w" factor times those counts per 3600 s.
    double csCounts = 0;
    for (int c = kCsAllWindow[0]; c <= kCsAllWindow[1]; ++c)
        csCounts += cs[static_cast<std::size_t>(c)];
    const QString mixed = write("mixed.dat", 36000, sampleCounts(0.5, 60));
    const QJsonObject m = jsonOf(detkit({"--analyze", mixed, bg, "--interference", ref, "--json"}));
    const QJsonObject mAll = m["corrected_rows"].toArray()[0].toObject();
    const double truth = mAll["w"].toDouble() * csCounts / 3600;
    EXPECT_TRUE(mAll["detected"].toBool());
    EXPECT_NEAR(mAll["activity"].toDouble(), truth, 2 * mAll["uncertainty"].toDouble());
    const double uncorrected = m["rows"].toArray()[0].toObject()["activity"].toDouble();
    // The uncorrected figure must be more than 3 uncertainties above the truth. Otherwise a
    // correction that did nothing would also pass the check at 423.
    EXPECT_GT(uncorrected - truth, 3 * mAll["uncertainty"].toDouble()) << "the correction matters here";

    // The text: everything printed without the set up to its warnings, then
    // the labelled corrected part, then the warnings.
    std::string plain = detkit({"--analyze", mixed, bg}).out.toStdString();
    // The text of the run without a set, cut at its first "Warning: ", must be the exact prefix of
    // the run with a set. The corrected block then follows it.
    plain.erase(plain.find("Warning: "));
    const ProgramRun text = detkit({"--analyze", mixed, bg, "--interference", ref});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const std::string out = text.out.toStdString();
    ASSERT_EQ(out.substr(0, plain.size()), plain);
    const std::string added = out.substr(plain.size());
    // rfind(x, 0) == 0 tests that the added text starts with the heading.
    EXPECT_EQ(added.rfind("Corrected for interference (reference set \"U8 100 mL\", 2026-12-01):\n", 0), 0u) << added;
    EXPECT_NE(added.find("Corrected verdict (Cs-134 + Cs-137): "), std::string::npos) << added;
}

// A set whose ratios are all 0 gives the uncorrected figures, field for field.
TEST_F(InterferenceExecutable, ZeroRatiosGiveTheUncorrectedFigures)
{
    const QString bg = write("bg.dat", 18000, bgCounts, "2026-11-25");
    const QString sample = write("sample.dat", 36000, sampleCounts(0.5, 60));
    // Both interferers, with every ratio and cross ratio {0, 0}, so stripping subtracts nothing.
    InterferenceReference zero;
    zero.geometry = "none";
    zero.interferers = {
        {kK40Interferer, kK40Window, {0, 0}, {0, 0}, "kcl.dat", {{kUSeriesInterferer, {0, 0}}}, {}},
        {kUSeriesInterferer, kUSeriesWindow, {0, 0}, {0, 0}, "ore.dat", {{kK40Interferer, {0, 0}}}, {}}};
    const QString ref = path("zero.json");
    ASSERT_EQ(writeInterferenceReference(ref.toStdString(), zero), "");
    const QJsonObject o = jsonOf(detkit({"--analyze", sample, bg, "--interference", ref, "--json"}));
    const QJsonArray rows = o["rows"].toArray();
    const QJsonArray corrected = o["corrected_rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    ASSERT_EQ(corrected.size(), 4);
    // Rows 0 and 1 carry the (zero) ratio fields and rows 2 and 3 carry nulls. Once the six ratio
    // keys are removed, each corrected row must equal the plain row field for field.
    for (int i = 0; i < 4; ++i) {
        QJsonObject c = corrected[i].toObject();
        EXPECT_EQ(c["interference_ratio"].isNull(), i >= 2) << i;
        EXPECT_EQ(c["u_series_ratio"].isNull(), i >= 2) << i;
        for (const char* key : {"interference_ratio", "interference_ratio_uncertainty", "u_series_ratio",
                                "u_series_ratio_uncertainty", "th_series_ratio", "th_series_ratio_uncertainty"})
            c.remove(key);
        EXPECT_EQ(c, rows[i].toObject()) << i;
    }
    EXPECT_EQ(o["corrected_verdict"], o["verdict"]);
}

// The background is dated 2026-09-01 and the sample 2026-12-01. That is 30 + 31 + 30 = 91 days,
// over the default limit of 30, hence the first warning.
TEST_F(InterferenceExecutable, WarningsAndRefusals)
{
    const QString oldBg = write("old-bg.dat", 18000, bgCounts, "2026-09-01");
    const QString kcl = write("kcl.dat", 36000, sampleCounts(20, 0));
    const QString ref = path("ref.json");
    ASSERT_EQ(detkit({"--make-reference", kcl, oldBg, ref}).exitCode, 0);
    const QString sample = write("sample.dat", 36000, sampleCounts(0.5, 0));
    const QJsonArray warnings =
        jsonOf(detkit({"--analyze", sample, oldBg, "--interference", ref, "--json"}))["warnings"].toArray();
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0].toString(), "The background is 91 days older than the sample (more than 30)");
    EXPECT_EQ(warnings[1].toString(),
              "Cs-134 above what decay since 2011-03-11 allows: interference or gain drift likely");
    // Both settings from the command line, with or without a set: an older
    // background allowed, and the release the plausibility check names.
    for (const bool withSet : {true, false}) {
        // An age limit of 100 days covers the 91, so no age warning may remain. The release date
        // then appears in the Cs-134 warning, whether or not a set is given.
        QStringList args{"--analyze", sample,           oldBg,        "--json",          "--max-background-age",
                         "100",       "--release-date", "1986-04-26", "--release-ratio", "0.5"};
        if (withSet)
            args << "--interference" << ref;
        const QJsonArray left = jsonOf(detkit(args))["warnings"].toArray();
        ASSERT_FALSE(left.isEmpty());
        EXPECT_EQ(left.last().toString(),
                  "Cs-134 above what decay since 1986-04-26 allows: interference or gain drift likely");
        for (const QJsonValue& w : left)
            EXPECT_FALSE(w.toString().contains("older than the sample")) << w.toString().toStdString();
    }
    // In text mode each warning starts on its own line with "Warning: ".
    const std::string text = detkit({"--analyze", sample, oldBg, "--interference", ref}).out.toStdString();
    EXPECT_NE(text.find("\nWarning: The background is 91 days older"), std::string::npos) << text;

    // Refusals: one line, exit 1; misplaced options: usage, exit 2.
    const QString corrupt = path("corrupt.json");
    {
        // The file is cut off mid-key, so it cannot parse as JSON.
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"format\": \"detkit interference reference\", \"version\": 1, \"geom");
    }
    const QString blank = write("blank.dat", 36000, test::spectrumLike(2048, 1.0, 0.0));
    struct Case {
        QStringList args;
        int exitCode;
        const char* says;
    };
    // Refused input gives exit 1 with a single line on stderr. Misplaced options give exit 2 with
    // the usage text, so only exit-1 cases have their line count checked. "2011-13-11" fails on
    // month 13, and "-1" and "half" fail the above-0 rule.
    const Case cases[] = {
        {{"--analyze", sample, oldBg, "--interference", corrupt}, 1, "corrupt.json: not JSON"},
        {{"--analyze", sample, oldBg, "--interference", path("none.json")}, 1, "none.json: cannot be opened"},
        {{"--analyze", sample, oldBg, "--interference", ref, "--max-background-age", "soon"},
         1,
         "--max-background-age needs a whole number of days"},
        {{"--make-reference", blank, oldBg, path("x.json")}, 1, "shows no clear net counts"},
        {{"--make-reference", kcl, oldBg, path("no/folder/x.json")}, 1, "x.json"},
        {{"--make-reference", kcl, oldBg, ref, "--u-series", blank}, 1, "U-series reference shows no clear"},
        {{"--make-reference", kcl, oldBg}, 2, "--make-reference needs three files"},
        {{"--u-series", kcl}, 2, "--u-series and --th-series go with --make-reference"},
        {{"--th-series", kcl}, 2, "--u-series and --th-series go with --make-reference"},
        {{"--make-reference", kcl, oldBg, ref, "--th-series", blank}, 1, "Th-series reference shows no clear"},
        {{"--interference", ref}, 2, "--interference, --max-background-age, --release-date and --release-ratio go"},
        {{"--release-ratio", "0.5"}, 2, "--release-ratio go with --analyze"},
        {{"--analyze", sample, oldBg, "--release-date", "2011-13-11"}, 1, "--release-date needs a date YYYY-MM-DD"},
        {{"--analyze", sample, oldBg, "--release-ratio", "-1"}, 1, "--release-ratio a number above 0"},
        {{"--analyze", sample, oldBg, "--release-ratio", "half"}, 1, "--release-ratio a number above 0"},
    };
    // Every case, refusal or usage, must leave stdout empty.
    for (const Case& c : cases) {
        const ProgramRun r = detkit(c.args);
        const std::string err = r.err.toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.says;
        EXPECT_TRUE(r.out.isEmpty()) << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        if (c.exitCode == 1) {
            EXPECT_EQ(r.err.count('\n'), 1) << err;
        }
    }
    // The refused reference left the good one as it was.
    EXPECT_TRUE(readInterferenceReference(ref.toStdString()).reference);
}

} // namespace
} // namespace detkit
