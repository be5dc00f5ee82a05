// SPDX-License-Identifier: GPL-3.0-or-later
// The "Result details" window's content, without the window: after the
// operator's ReadSpec, BG File and "  Bq. Calic" on two files (the sample's
// mass coming from its side file) it gives the figures that
// `detkit --analyze --json` prints for the same files.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "analysis/re_calic.h"
#include "analysis/result_details_view.h"
#include "analysis_fixture.h"
#include "app/program_run.h"
#include "platform/format.h"
#include "spectra/sample_record.h"

namespace detkit {
namespace {

// Adds nothing to test::AnalysisFixture; the tests use its write helper and its untouched state s.
class ResultDetailsContent : public test::AnalysisFixture {};

// A JSON null, a figure the analysis could not determine, becomes the window's words for it; every
// other value goes through detailsNumber, so both sides are formatted the same way and compare as
// strings.
std::string number(const QJsonValue& v)
{
    return v.isNull() ? "not determinable" : detailsNumber(v.toDouble());
}

TEST_F(ResultDetailsContent, EqualsTheJsonOfAnalyzeForTheSameFiles)
{
    const std::string sample = write("sample.dat", 2048, 36000, test::spectrumLike(2048, 1.0, 0.2));
    const std::string background = write("bg.dat", 2048, 18000, test::spectrumLike(2048, 0.5, 0.0));
    // The side file carries mass 0.5 kg and container "U-8" for the window; the command line gets
    // the same mass through --mass instead.
    ASSERT_TRUE(writeSampleRecord(sample, {0.5f, "U-8"}).ok);
    ResultDetailsSettings water;
    water.category = "Drinking water 10";

    for (const bool recalc : {false, true}) {
        SCOPED_TRACE(recalc ? "after Re Calic" : "after Bq. Calic");
        // Each pass analyses the files afresh in its own window, so the Re Calic press of the
        // second pass starts from a plain Bq. Calic result.
        const auto w = test::analyseInWindow(sample, background);
        SharedState& ws = *w->state;
        // The Re Calic press; its command-line counterpart is the --recalc added below.
        if (recalc)
            ExpertModeClick(ws, w->f);
        EXPECT_EQ(ws.SampleMassKg, 0.5f); // from the side file
        const ResultDetailsView v = resultDetailsView(ws, water);
        ASSERT_TRUE(v.ok) << v.message;
        EXPECT_EQ(v.sample, "Sample 0.5 kg, container: U-8");

        QStringList args = {"--analyze",
                            QString::fromStdString(sample),
                            QString::fromStdString(background),
                            "--json",
                            "--mass",
                            "0.5",
                            "--limit",
                            "Drinking water 10"};
        if (recalc)
            args << "--recalc";
        // The same two files through the program's command line: the window must match its JSON
        // cell by cell.
        const test::ProgramRun run = test::runDetkit(args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        const QJsonArray rows = o["rows"].toArray();
        const QJsonArray block = o["block_rows"].toArray();
        ASSERT_EQ(v.sections.size(), 1u);
        const DetailsSection& limits = v.sections[0];
        EXPECT_EQ(limits.id, "limits");
        ASSERT_EQ(limits.rows.size(), 4u);
        // "rows" holds the characteristic limits, "block_rows" the figures of the result block,
        // which column 1 shows to one decimal with "±".
        for (int i = 0; i < 4; ++i) {
            const QJsonObject r = rows[i].toObject();
            const QJsonObject b = block[i].toObject();
            const std::vector<std::string>& cells = limits.rows[static_cast<std::size_t>(i)];
            SCOPED_TRACE(cells[0]);
            ASSERT_EQ(cells.size(), std::size(kDetailsColumns));
            EXPECT_EQ(cells[0], r["name"].toString().toStdString());
            EXPECT_EQ(cells[1], Format("%.1f ± %.1f", b["activity"].toDouble(), b["uncertainty"].toDouble()));
            EXPECT_EQ(cells[2], number(r["activity"]));
            EXPECT_EQ(cells[3], number(r["uncertainty"]));
            EXPECT_EQ(cells[4], number(r["decision_threshold"]));
            EXPECT_EQ(cells[5], number(r["detection_limit"]));
            const QJsonArray interval = r["interval"].toArray();
            // No interval, as for a row not detected, shows as "-"; otherwise both ends are joined
            // by an en dash.
            EXPECT_EQ(cells[6], r["interval"].isNull() ? "-" : number(interval[0]) + " – " + number(interval[1]));
            EXPECT_EQ(cells[7], r["detected"].toBool() ? "yes" : "no");
        }
        EXPECT_EQ(v.verdict, "Cs-134 + Cs-137 (Drinking water 10): " + o["verdict"].toString().toStdString());
        EXPECT_EQ(v.settings, "k = 1.645, coefficient uncertainty 5 %, limit: Drinking water 10 (10 Bq/kg)");
        // The assistant aims at a quarter of the limit unless told otherwise.
        EXPECT_NE(v.countingTime.find("y# ≤ 2.5 Bq/kg"), std::string::npos) << v.countingTime;
        // An explicit target replaces the default quarter of the limit: 10 Bq/kg gives 2.5 by
        // default, 40 is taken as given.
        EXPECT_NE(resultDetailsView(ws, water, 40.0).countingTime.find("y# ≤ 40 Bq/kg"), std::string::npos);
    }
}

TEST_F(ResultDetailsContent, CountingTimeIsTheOneThatReachesTheTarget)
{
    const std::string sample = write("sample.dat", 2048, 36000, test::spectrumLike(2048, 1.0, 0.2));
    const std::string background = write("bg.dat", 2048, 36000, test::spectrumLike(2048, 1.0, 0.0));
    const auto w = test::analyseInWindow(sample, background);
    const ResultDetailsSettings settings;
    // Default settings; only row 0's detection limit and the times derived from it are used below.
    const ResultDetails d = resultDetails(*w->state, settings);
    ASSERT_TRUE(d.ok) << d.reason;
    // A target the run reaches already asks for less time than it took, a
    // lower one (above what an endless count gives) for more; one below that is said so.
    const double yHash = *d.rows[0].limits.detectionLimit;
    const std::optional<double> looser = countingTimeNeeded(d, 2 * yHash);
    const std::optional<double> stricter = countingTimeNeeded(d, yHash * 0.8);
    ASSERT_TRUE(looser && stricter);
    EXPECT_LT(*looser, 3600.0);
    EXPECT_GT(*stricter, 3600.0);
    EXPECT_NE(countingTimeText(d, yHash * 0.8).find(Format("count the sample %.0f s", std::ceil(*stricter))),
              std::string::npos)
        << countingTimeText(d, yHash * 0.8);
    // 1e-6 Bq/kg lies below what an endless count reaches, so no counting time is given.
    EXPECT_NE(countingTimeText(d, 1e-6).find("No counting time reaches"), std::string::npos);
    // A target of zero or below is refused with a message instead of a time.
    EXPECT_EQ(countingTimeText(d, -1), "The target must be a number of Bq/kg above 0.");
}

TEST_F(ResultDetailsContent, BeforeACalculationItSaysWhy)
{
    // With no calculation the view gives a reason and no sections, but still names the sample with
    // the mass the state starts with.
    const ResultDetailsView v = resultDetailsView(s, ResultDetailsSettings{});
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.message, "No result details: no calculation to detail.");
    EXPECT_TRUE(v.sections.empty());
    EXPECT_EQ(v.sample, "Sample 0.748 kg");
}

} // namespace
} // namespace detkit
