// SPDX-License-Identifier: GPL-3.0-or-later
// The real executable: --make-calibration, then --analyze with the
// calibration given or stored for the sample's container.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "analysis/container_calibration.h"
#include "analysis_fixture.h"
#include "app/program_run.h"
#include "spectra/sample_record.h"

namespace detkit {
namespace {

// Runs the detkit executable as a child process: first to make a container calibration from a
// background and a Cs-137 reference spectrum, then to analyze a sample with it. SetUp gives every
// run a private XDG_CONFIG_HOME inside the temporary folder, so a stored calibration is looked up
// only there. It also writes three spectra on one flat base. The reference and the sample differ
// only by counts added to channels 624 to 628, so the activity the analysis reports follows from
// the ratio of those additions. Each test calls detkit() with command-line arguments and checks
// the exit code, stdout and stderr.
class CalibrationExecutable : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Its own settings folder: a stored calibration is looked up there.
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        // The reference adds 1000 counts to each of five channels over the flat 10 per channel,
        // 5000 net counts in all.
        std::vector<std::int32_t> ref = flat;
        for (int c = 624; c <= 628; ++c)
            ref[static_cast<std::size_t>(c)] += 1000;
        // Background and reference share one acquisition day; the sample below is dated a day
        // later.
        bg = write("bg.dat", flat, 2026, 12, 1);
        reference = write("cs.dat", ref, 2026, 12, 1);
        // The sample adds 400 per channel in the same five channels: 2000 net counts, 0.4 of the
        // reference's.
        std::vector<std::int32_t> s = flat;
        for (int c = 624; c <= 628; ++c)
            s[static_cast<std::size_t>(c)] += 400;
        sample = write("sample.dat", s, 2026, 12, 2);
    }
    QString write(const char* name, const std::vector<std::int32_t>& counts, int y, int m, int d)
    {
        // Every spectrum gets the same header values apart from the date, so the sample and the
        // reference are compared on equal terms.
        SpectrumHeader h = test::headerOf(2048, 10000);
        h.acqYear = static_cast<std::int16_t>(y);
        h.acqMonth = static_cast<std::int16_t>(m);
        h.acqDay = static_cast<std::int16_t>(d);
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
        // returning void; a failed write still fails the test.
        EXPECT_TRUE(writeSpectrumFile(path.toStdString(), h, counts).ok);
        return path;
    }
    // Passes &env to every run, so each child process sees the private config folder set in SetUp.
    test::ProgramRun detkit(const QStringList& args) { return test::runDetkit(args, RLIM_INFINITY, &env); }

    QTemporaryDir dir;
    // Starts from the caller's environment; SetUp only overrides XDG_CONFIG_HOME.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const std::vector<std::int32_t> flat = std::vector<std::int32_t>(2048, 10);
    QString bg, reference, sample;
};

TEST_F(CalibrationExecutable, MadeThenUsedForTheSamplesContainer)
{
    // The folder must exist before the run, and it sits under the private config home, so a later
    // analyze finds the file there without --calibration.
    const QString folder = dir.filePath("config/detkit/calibration");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString cal = QString::fromStdString(referenceSetPath(folder.toStdString(), "Cup 100 mL"));
    const test::ProgramRun made = detkit({"--make-calibration", bg, cal, "--container", "Cup 100 mL", "--cs137",
                                          reference, "400", "0.03", "2026-12-01"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // Matches set 0's Cs-All coefficient exactly as printed, spacing included: 80 with an
    // uncertainty of 2.81.
    EXPECT_TRUE(made.out.contains("set 0 Cs-All          80 +/-     2.81")) << made.out.toStdString();
    EXPECT_TRUE(made.out.contains("written to " + cal.toUtf8()));

    // Without a container the factory's; in "Cup 100 mL" the stored calibration's.
    test::ProgramRun plain = detkit({"--analyze", sample, bg});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_TRUE(plain.out.contains("Calibration: factory calibration\n")) << plain.out.toStdString();
    // Stores a mass of 0.5 and the container name beside the sample; this record is what makes the
    // next analyze pick the stored calibration.
    ASSERT_TRUE(writeSampleRecord(sample.toStdString(), {0.5f, "Cup 100 mL"}).ok);
    const test::ProgramRun calibrated = detkit({"--analyze", sample, bg});
    ASSERT_EQ(calibrated.exitCode, 0) << calibrated.err.toStdString();
    EXPECT_TRUE(calibrated.out.contains("Calibration: container \"Cup 100 mL\", 2026-12-01 (" + cal.toUtf8() + ")\n"))
        << calibrated.out.toStdString();
    // 0.5 kg, 2 count/s net, k = 80: 320 Bq/kg in the details and in the block.
    EXPECT_TRUE(calibrated.out.contains("Cs-All       320.00")) << calibrated.out.toStdString();
    // With --calibration given explicitly and --json, the output's calibration object names both
    // the container and the file it came from.
    const test::ProgramRun json = detkit({"--analyze", sample, bg, "--calibration", cal, "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    // Output that does not parse gives an empty object, so the field checks below fail rather than
    // crash.
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(o["calibration"].toObject()["container"].toString(), "Cup 100 mL");
    EXPECT_EQ(o["calibration"].toObject()["file"].toString(), cal);
}

// Each refused command must exit non-zero, give its reason on stderr, print nothing on stdout and
// leave the output file uncreated.
TEST_F(CalibrationExecutable, RefusalsAreOneLineAndWriteNothing)
{
    const QString out = dir.filePath("cal.json");
    // This file has the right format and version but no container field, so reading it must fail
    // on "container".
    QFile damaged(dir.filePath("damaged.json"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"format\": \"detkit container calibration\", \"version\": 1}");
    damaged.close();
    // The expected exit code is 2 for a make-calibration with no reference at all and 1 for every
    // other case in the table.
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--make-calibration", bg, out, "--container", "Cup", "--cs137", reference, "lots", "0.03", "2026-12-01"},
         1,
         "--cs137 BQ needs a number, not 'lots'"},
        {{"--make-calibration", bg, out, "--container", "Cup", "--cs137", reference, "400", "0.03", "1.12.2026"},
         1,
         "not a date YYYY-MM-DD"},
        {{"--make-calibration", bg, out, "--container", "Cup", "--kcl", reference, "0.5"}, 1, "no clear net counts"},
        {{"--make-calibration", bg, out, "--container", "Cup"}, 2, "needs at least one reference"},
        {{"--analyze", sample, bg, "--calibration", damaged.fileName()}, 1, "damaged calibration: \"container\""},
        {{"--analyze", sample, bg, "--calibration", dir.filePath("none.json")}, 1, "cannot be opened"},
        {{"--analyze", sample, bg, "--max-calibration-age", "soon"}, 1, "--max-calibration-age needs a whole number"},
    };
    // Every make-calibration case targets the same out path, so checking it after each run catches
    // a write by any of them.
    for (const Case& c : cases) {
        const test::ProgramRun r = detkit(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.message;
    }
}

} // namespace
} // namespace detkit
