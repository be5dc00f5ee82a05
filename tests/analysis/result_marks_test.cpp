// SPDX-License-Identifier: GPL-3.0-or-later
// The result block's detection marks and verdict: what each row's limits
// make of it, and that the plot, the details window and the report take the
// same words from the same figures.
#include <gtest/gtest.h>

#include "analysis/bq_calic.h"
#include "analysis/re_calic.h"
#include "analysis/result_details_view.h"
#include "analysis/result_marks.h"
#include "analysis_fixture.h"
#include "display/result_block.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "report/report_page.h"
#include "spectra/file_handlers.h"

namespace detkit {
namespace {

CharacteristicLimits limits(double y, double yStar, std::optional<double> yHash)
{
    CharacteristicLimits l;
    l.activity = y;
    l.decisionThreshold = yStar;
    l.detectionLimit = yHash;
    l.detected = y > yStar;
    return l;
}

TEST(ResultMarks, EachRowSaysWhetherItWasDetected)
{
    struct Case {
        CharacteristicLimits limits;
        const char* mark;
    };
    const Case cases[] = {
        {limits(499.4, 120.0, 250.0), "detected"},
        {limits(80.0, 120.0, 250.04), "n.d. < 250.0"},
        {limits(-35.2, 20.0, 41.27), "n.d. < 41.3"}, // a negative figure reads as not detected
        {limits(0.0, 5e6, 1.234e7), "n.d. < 1.23e+07"},
        {limits(10.0, 20.0, std::nullopt), "n.d."}, // y# cannot be determined
    };
    ResultDetails d;
    d.ok = true;
    d.category = "Milk 50";
    d.verdict = kNotDetected;
    for (const Case& c : cases) {
        for (ResultDetailRow& r : d.rows)
            r.limits = c.limits;
        const std::optional<ResultMarks> m = resultMarksOf(d);
        ASSERT_TRUE(m);
        for (const std::string& mark : m->rows)
            EXPECT_EQ(mark, c.mark) << c.limits.activity;
        EXPECT_EQ(m->verdict, "Cs-134 + Cs-137 (Milk 50): Not detected (< y#)");
    }
    d.ok = false;
    EXPECT_FALSE(resultMarksOf(d));
}

class MarksOfACalculation : public test::AnalysisFixture {
  protected:
    // ReadSpec, BG File, "  Bq. Calic", with the block's marks wired as the window wires them.
    void calculate(const std::string& sample, const std::string& background, const ResultDetailsSettings& settings)
    {
        s.io.resultMarks = [settings](const SharedState& st) { return resultMarks(st, settings); };
        dialogs.openAnswers = {sample, background};
        ReadSpecClick(s, f);
        BGfileClick(s, f);
        BqCalicClick(s, f);
        ASSERT_EQ(s.ResultsShown, 1) << f.Edit1.text;
    }
};

// Sample and background of the same source: the block keeps its figures,
// but every caesium row says "n.d.", and the verdict is the window's.
TEST_F(MarksOfACalculation, ABlankIsNotDetectedOnThePlotTheWindowAndTheReport)
{
    const std::vector<std::int32_t> room = test::spectrumLike(2048, 0.5, 0.0);
    const std::string sample = write("blank.dat", 2048, 1200, room);
    const std::string background = write("bg.dat", 2048, 1200, room);
    ResultDetailsSettings milk;
    milk.category = "Milk 50";
    calculate(sample, background, milk);

    for (const bool recalc : {false, true}) {
        SCOPED_TRACE(recalc ? "after Re Calic" : "after Bq. Calic");
        if (recalc)
            ExpertModeClick(s, f);
        const std::optional<ResultMarks> m = s.io.resultMarks(s);
        ASSERT_TRUE(m);
        const ResultDetailsView v = resultDetailsView(s, milk);
        ASSERT_TRUE(v.ok) << v.message;
        EXPECT_EQ(m->verdict, v.verdict);
        const DetailsSection& table = v.sections[0];
        for (std::size_t i = 0; i < 4; ++i) {
            const bool detected = table.rows[i].back() == "yes";
            EXPECT_EQ(m->rows[i] == "detected", detected) << m->rows[i];
            if (!detected) {
                EXPECT_EQ(m->rows[i], "n.d. < " + Format("%.1f", *v.details.rows[i].limits.detectionLimit));
            }
        }
        EXPECT_NE(m->rows[0], "detected");
        EXPECT_NE(m->rows[2], "detected");

        // The report takes the block's rows and these very marks.
        ManualClock clock;
        const ReportInputs in = reportInputs(s, clock);
        ASSERT_TRUE(in.resultRows);
        EXPECT_EQ(in.resultMarks, m);
        EXPECT_EQ((*in.resultRows)[2].activity, (*shownActivities(s).results)[2].activity);
    }
}

// A spectrum read since the calculation hides the block and its marks alike.
TEST_F(MarksOfACalculation, NoMarksOnAReportWithoutTheBlock)
{
    const std::string sample = write("s.dat", 2048, 3600, test::spectrumLike(2048, 1.0, 1.0));
    const std::string background = write("b.dat", 2048, 1800, test::spectrumLike(2048, 0.5, 0.0));
    calculate(sample, background, {});
    dialogs.openAnswers = {sample};
    ReadSpecClick(s, f);
    ASSERT_EQ(s.ResultsShown, 0);
    ManualClock clock;
    const ReportInputs in = reportInputs(s, clock);
    EXPECT_FALSE(in.resultRows);
    EXPECT_FALSE(in.resultMarks);
}

} // namespace
} // namespace detkit
