// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "analysis/analyze_command.h"
#include "analysis/bq_calic.h"
#include "analysis/corrected_details.h"
#include "analysis/re_calic.h"
#include "analysis/result_details.h"
#include "analysis_fixture.h"
#include "app/program_run.h"
#include "formats/spe_format.h"
#include "formats/spectrum_commands.h"
#include "formats/spectrum_file.h"
#include "spectra/file_handlers.h"
#include "spectra/sample_record.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

// The exit code and both streams of one program run, kept as std::string so they can be compared
// with the report functions' text.
struct Printed {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with the given arguments through test::runDetkit and returns what it printed.
Printed detkit(const QStringList& args)
{
    const test::ProgramRun r = test::runDetkit(args);
    return {r.exitCode, r.out.toStdString(), r.err.toStdString()};
}

class AnalyzeExecutable : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string write(const char* name, int channels, std::int32_t realTime, const std::vector<std::int32_t>& counts)
    {
        const std::string path = dir.filePath(QString::fromUtf8(name)).toStdString();
        EXPECT_TRUE(writeSpectrumFile(path, test::headerOf(channels, realTime), counts).ok);
        return path;
    }
    // What the window shows after ReadSpec, BG File, "  Bq. Calic" (and "Re Calic").
    std::string window(const std::string& sample, const std::string& background, bool recalc)
    {
        const auto w = test::analyseInWindow(sample, background);
        SharedState& s = *w->state;
        // ExpertModeClick performs the "Re Calic" step on the state left by the analysis.
        if (recalc)
            ExpertModeClick(s, w->f);
        // A result block must be shown, otherwise analysisReport would not hold the rows being
        // compared; Edit1's text explains a refusal.
        EXPECT_EQ(s.ResultsShown, 1) << w->f.Edit1.text;
        return analysisReport(s);
    }
    std::string details(const std::string& sample, const std::string& background, bool recalc,
                        const ResultDetailsSettings& settings, float mass = 0.748f, bool json = false)
    {
        const auto w = test::analyseInWindow(sample, background);
        SharedState& s = *w->state;
        // The default 0.748 kg matches the mass the command reports when neither --mass nor a side
        // file gives one.
        s.SampleMassKg = mass;
        if (recalc)
            ExpertModeClick(s, w->f);
        const ResultDetails d = resultDetails(s, settings);
        EXPECT_TRUE(d.ok) << d.reason;
        // The warnings follow the details, with or without a reference set.
        const CorrectedDetails warnings = correctedDetails(s, d, std::nullopt, {});
        // The JSON form takes the warnings as extra members, and the table form appends them as
        // their own table after the details.
        return json ? resultDetailsJson(d, s, correctedDetailsJsonMembers(warnings))
                    : resultDetailsTable(d) + correctedDetailsTable(warnings);
    }
    QTemporaryDir dir;
};

TEST_F(AnalyzeExecutable, PrintsWhatTheWindowShows)
{
    // The sample covers 3600 s and the background 1800 s, so the background is scaled by two
    // before subtraction.
    const std::string sample = write("sample.dat", 2048, 36000, test::spectrumLike(2048, 1.0, 1.0));
    const std::string background = write("bg.dat", 2048, 18000, test::spectrumLike(2048, 0.5, 0.0));
    for (const bool recalc : {false, true}) {
        QStringList args = {"--analyze", QString::fromStdString(sample), QString::fromStdString(background)};
        if (recalc)
            args << "--recalc";
        const Printed r = detkit(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The result block's rows exactly as before, then the details.
        const std::string block = window(sample, background, recalc);
        // An assert, so the details check below does not run on output whose first part is already
        // wrong.
        ASSERT_EQ(r.out.substr(0, block.size()), block) << "recalc " << recalc;
        EXPECT_EQ(r.out.substr(block.size()), details(sample, background, recalc, {}));
        EXPECT_NE(r.out.find("Cs-All"), std::string::npos);
        EXPECT_NE(r.out.find(" Bq/Kg +/-"), std::string::npos);
        // The text gives window bounds in channels of the 1024-channel net spectrum.
        EXPECT_NE(r.out.find("window 1 Cs-All   272-  354  gross"), std::string::npos) << r.out;
    }
}

// Another analyser's spectrum, 1024 channels at 3 keV per channel, is
// analysed on our energy scale: the same window sums as its rebinned .dat.
TEST_F(AnalyzeExecutable, AForeignSpectrumGivesTheSumsOfItsRebinnedDat)
{
    SpectrumRecord foreign;
    foreign.counts.resize(1024);
    for (std::size_t i = 0; i < foreign.counts.size(); ++i)
        foreign.counts[i] = static_cast<std::int32_t>(2000 - i + (i * 7919) % 300);
    foreign.calibration = {0, 3};
    foreign.liveTime = 3590;
    foreign.realTime = 3600;
    const QString spe = dir.filePath("foreign.spe");
    {
        QFile f(spe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The .spe file holds this one record.
        const EncodeResult encoded = encodeSpe(std::span(&foreign, 1));
        f.write(reinterpret_cast<const char*>(encoded.bytes.data()), static_cast<qint64>(encoded.bytes.size()));
    }
    const std::string dat = dir.filePath("rebinned.dat").toStdString();
    // The same spectrum converted to a .dat file gives the reference that the direct analysis must
    // match.
    ASSERT_EQ(convertCommand(spe.toStdString(), dat, std::nullopt).exitCode, 0);
    const QString background = QString::fromStdString(write("bg.dat", 2048, 1800, test::spectrumLike(2048, 0.5, 0.0)));

    const Printed direct = detkit({"--analyze", spe, background});
    const Printed viaDat = detkit({"--analyze", QString::fromStdString(dat), background});
    ASSERT_EQ(direct.exitCode, 0) << direct.err;
    ASSERT_EQ(viaDat.exitCode, 0) << viaDat.err;
    EXPECT_NE(direct.out.find("window 1 Cs-All"), std::string::npos) << direct.out;
    // The output must match exactly, which means every window sum agrees between the two routes.
    EXPECT_EQ(direct.out, viaDat.out);
}

TEST_F(AnalyzeExecutable, RefusalsGiveOneLineAndAFailingExitCode)
{
    const std::string sample = write("sample.dat", 2048, 36000, test::spectrumLike(2048, 1.0, 1.0));
    const std::string background = write("bg.dat", 2048, 18000, test::spectrumLike(2048, 0.5, 0.0));
    const std::string short1024 = write("s1024.dat", 1024, 36000, test::spectrumLike(1024, 1.0, 1.0));
    const std::string noTime = write("notime.dat", 2048, 0, test::spectrumLike(2048, 0.5, 0.0));
    struct Case {
        std::string sample, background;
        const char* says;
    };
    // A missing sample or background, a 1024-channel file on either side, and a background with no
    // real time. Each must be named in its message.
    const Case cases[] = {
        {dir.filePath("missing.dat").toStdString(), background, "missing.dat"},
        {sample, dir.filePath("gone.dat").toStdString(), "gone.dat"},
        {short1024, background, "1024 channels"},
        {sample, short1024, "1024 channels"},
        {sample, noTime, "no real time"},
    };
    for (const Case& c : cases) {
        const Printed r = detkit({"--analyze", QString::fromStdString(c.sample), QString::fromStdString(c.background)});
        EXPECT_EQ(r.exitCode, 1) << c.says;
        EXPECT_EQ(r.out, "") << c.says;
        // The refusal is one line on stderr, with nothing on stdout.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // Zero, non-numeric and negative masses, and limits that are not a positive number, are
    // refused with the option named.
    for (const QStringList& extra :
         {QStringList{"--mass", "0"}, QStringList{"--mass", "heavy"}, QStringList{"--mass", "-1"},
          QStringList{"--limit", "Rice 100"}, QStringList{"--limit", "-5"}}) {
        const Printed r = detkit(
            QStringList{"--analyze", QString::fromStdString(sample), QString::fromStdString(background)} + extra);
        EXPECT_EQ(r.exitCode, 1) << extra.join(' ').toStdString();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(extra[0].toStdString()), std::string::npos) << r.err;
    }
    // Options without --analyze give exit code 2, the usage failure, unlike the 1 given for a
    // refused analysis.
    for (const char* alone : {"--json", "--mass"}) {
        const Printed r = detkit({alone, "1"});
        EXPECT_EQ(r.exitCode, 2) << alone;
    }
    const Printed usage = detkit({"--recalc"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("--recalc goes with --analyze"), std::string::npos);
}

// The JSON object carries the figures of the table, with the mass and limit
// asked for; numbers parse back to what the functions give.
TEST_F(AnalyzeExecutable, JsonWithMassAndLimit)
{
    const std::string sample = write("sample.dat", 2048, 36000, test::spectrumLike(2048, 1.0, 1.0));
    const std::string background = write("bg.dat", 2048, 18000, test::spectrumLike(2048, 0.5, 0.0));
    const Printed r = detkit({"--analyze", QString::fromStdString(sample), QString::fromStdString(background), "--json",
                              "--mass", "1.5", "--limit", "Milk 50"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ResultDetailsSettings milk;
    milk.category = "Milk 50";
    EXPECT_EQ(r.out, details(sample, background, false, milk, 1.5f, true));

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    const QJsonObject o = doc.object();
    // QJsonObject returns its keys sorted, so this list is in alphabetical order, not in the order
    // printed.
    EXPECT_EQ(o.keys(),
              (QStringList{"block_rows", "calibration", "corrected_rows", "corrected_verdict", "k_alpha", "k_beta",
                           "limit_bq_per_kg", "limit_category", "mass_kg", "rows", "verdict", "warnings"}));
    // corrected_rows is null because, as in details(), no reference set is given.
    EXPECT_TRUE(o["corrected_rows"].isNull());
    EXPECT_TRUE(o["warnings"].isArray());
    EXPECT_EQ(o["calibration"].toObject()["file"].toString(), "factory");
    EXPECT_DOUBLE_EQ(o["mass_kg"].toDouble(), 1.5);
    EXPECT_EQ(o["limit_category"].toString(), "Milk 50");
    // The number is taken from the category "Milk 50".
    EXPECT_EQ(o["limit_bq_per_kg"].toDouble(), 50.0);
    EXPECT_FALSE(o["verdict"].toString().isEmpty());
    const QJsonArray block = o["block_rows"].toArray();
    ASSERT_EQ(block.size(), 4);
    EXPECT_EQ(block[3].toObject()["name"].toString(), "K-40");
    const QJsonArray rows = o["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    const QStringList names = {"Cs-All", "Cs-134", "Cs-137", "K-40"};
    const QStringList keys = {"activity",
                              "background_counts",
                              "background_time_s",
                              "decision_threshold",
                              "detected",
                              "detection_limit",
                              "gross_counts",
                              "gross_time_s",
                              "interval",
                              "name",
                              "u_rel_w",
                              "uncertainty",
                              "w",
                              "window"};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject row = rows[i].toObject();
        EXPECT_EQ(row.keys(), keys);
        EXPECT_EQ(row["name"].toString(), names[i]);
        // Only row 2, Cs-137, has no window of its own; it is the difference of the two caesium
        // rows.
        EXPECT_EQ(row["window"].isNull(), i == 2) << i;
        // The times are in seconds: a real time of 36000 and 18000 tenths gives 3600 and 1800.
        EXPECT_EQ(row["gross_time_s"].toDouble(), 3600.0);
        EXPECT_EQ(row["background_time_s"].toDouble(), 1800.0);
        EXPECT_TRUE(row["detected"].isBool());
    }
    const QJsonArray cs = rows[0].toObject()["window"].toArray();
    // These are 2048-channel bounds of the 1024-channel window 272–354: 272 × 2 = 544 and 354 × 2
    // + 1 = 709.
    EXPECT_EQ(cs[0].toInt(), 544);
    EXPECT_EQ(cs[1].toInt(), 709);
    // w is the coefficient over the mass typed.
    EXPECT_NEAR(rows[0].toObject()["w"].toDouble(), 106.73 / 1.5, 1e-6);
    // The block follows the mass too: half of what 0.748 kg gives, near enough.
    const Printed standard =
        detkit({"--analyze", QString::fromStdString(sample), QString::fromStdString(background), "--json"});
    const QJsonObject o748 = QJsonDocument::fromJson(QByteArray::fromStdString(standard.out)).object();
    EXPECT_DOUBLE_EQ(o748["mass_kg"].toDouble(), 0.748);
    // Without --limit the category is "General foods 100".
    EXPECT_EQ(o748["limit_category"].toString(), "General foods 100");
    const double a748 = o748["block_rows"].toArray()[0].toObject()["activity"].toDouble();
    // Activity scales inversely with mass: at 1.5 kg it is about 0.499 of the 0.748 kg figure,
    // within a relative 1e-4.
    EXPECT_NEAR(block[0].toObject()["activity"].toDouble(), a748 * 0.748 / 1.5, 1e-4 * a748);
}

// Without --mass the mass kept beside the sample by the window is the one
// used, so the window and the command line agree; --mass still wins; a
// damaged side file is refused with its name, not replaced by 0.748 kg.
TEST_F(AnalyzeExecutable, MassKeptBesideTheSample)
{
    const std::string sample = write("sample.dat", 2048, 36000, test::spectrumLike(2048, 1.0, 1.0));
    const std::string background = write("bg.dat", 2048, 18000, test::spectrumLike(2048, 0.5, 0.0));
    const QString s = QString::fromStdString(sample), b = QString::fromStdString(background);
    SampleRecord kept;
    kept.massKg = 0.5f;
    // The side file stores 0.5 kg beside the sample, which becomes the mass when --mass is absent.
    ASSERT_TRUE(writeSampleRecord(sample, kept).ok);

    const Printed fromSide = detkit({"--analyze", s, b, "--json"});
    ASSERT_EQ(fromSide.exitCode, 0) << fromSide.err;
    // Reading the side file must give the same output as typing its mass.
    EXPECT_EQ(fromSide.out, detkit({"--analyze", s, b, "--json", "--mass", "0.5"}).out);
    EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(fromSide.out)).object()["mass_kg"].toDouble(),
                     0.5);
    const Printed typed = detkit({"--analyze", s, b, "--json", "--mass", "2"});
    EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(typed.out)).object()["mass_kg"].toDouble(), 2.0);

    QFile side(QString::fromStdString(sampleRecordPath(sample)));
    ASSERT_TRUE(side.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A mass that is text, not a number, damages the side file.
    side.write("{\"mass_kg\": \"heavy\"}\n");
    side.close();
    const Printed damaged = detkit({"--analyze", s, b});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.out.empty());
    // The side file's name is the sample's path with ".json" appended.
    EXPECT_NE(damaged.err.find("sample.dat.json"), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find("--mass"), std::string::npos) << damaged.err;
    // A typed --mass is accepted even while the side file is damaged.
    EXPECT_EQ(detkit({"--analyze", s, b, "--mass", "0.748"}).exitCode, 0);
}

} // namespace
} // namespace detkit
