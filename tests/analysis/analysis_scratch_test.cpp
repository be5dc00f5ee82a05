// SPDX-License-Identifier: GPL-3.0-or-later
// One calculation state for a list of analyses, its plot not drawn: every
// figure must be what a new, drawn state gives, and nothing of one analysis
// (a refused one included) may reach the next.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "analysis/analyze_command.h"
#include "analysis_fixture.h"
#include "display/plot.h"

namespace detkit {
namespace {

// Writes 2048-channel spectra from spectrumLike into a temporary folder, with a header whose real,
// live and preset times are all realTime.
class AnalysisScratchTest : public ::testing::Test {
  protected:
    std::string write(const char* name, std::int32_t realTime, double continuum, double peaks)
    {
        const std::string path = dir.filePath(name).toStdString();
        EXPECT_TRUE(
            writeSpectrumFile(path, test::headerOf(2048, realTime), test::spectrumLike(2048, continuum, peaks)).ok);
        return path;
    }
    AnalyzeRequest request(const std::string& sample, const std::string& background, bool json)
    {
        AnalyzeRequest r;
        r.sample = sample;
        r.background = background;
        r.json = json;
        return r;
    }
    QTemporaryDir dir;
};

TEST_F(AnalysisScratchTest, UndrawnGivesTheFiguresOfADrawnState)
{
    // b has half a's real time and larger peaks, so its figures differ from a's in every window.
    const std::string a = write("a.dat", 36000, 1.0, 0.3);
    const std::string b = write("b.dat", 18000, 2.0, 1.5);
    const std::string bg = write("bg.dat", 36000, 1.0, 0.0);
    std::vector<AnalyzeRequest> requests;
    for (const bool json : {false, true}) {
        requests.push_back(request(a, bg, json));
        AnalyzeRequest recalc = request(b, bg, json); // "Re Calic" reads the regions the plot sums
        recalc.recalc = true;
        requests.push_back(recalc);
        AnalyzeRequest weighed = request(b, bg, json);
        // The mass and limit category exercise the weighed path, whose output differs from the
        // default one.
        weighed.massKg = 0.25f;
        weighed.limitCategory = "50";
        requests.push_back(weighed);
    }
    // A scratch built with true draws its plot, and the default one does not. Each state is reused
    // across all six requests in order, so a difference could also come from what an earlier
    // request left behind.
    AnalysisScratch drawn(true);
    AnalysisScratch undrawn;
    for (const AnalyzeRequest& r : requests) {
        SCOPED_TRACE(r.sample + (r.recalc ? " recalc" : "") + (r.json ? " json" : ""));
        const CommandOutput expected = analyzeReusing(r, drawn);
        // The drawn run is the reference, and it must succeed for the comparison to mean anything.
        ASSERT_EQ(expected.exitCode, 0) << expected.err;
        const CommandOutput got = analyzeReusing(r, undrawn);
        EXPECT_EQ(got.out, expected.out);
        EXPECT_EQ(got.exitCode, 0);
    }
}

TEST_F(AnalysisScratchTest, AReusedStateGivesWhatANewOneGives)
{
    const std::string a = write("a.dat", 36000, 1.0, 0.3);
    const std::string b = write("b.dat", 18000, 2.0, 1.5);
    const std::string bg = write("bg.dat", 36000, 1.0, 0.0);
    const std::string noTime = write("no-time.dat", 0, 1.0, 0.3); // refused once read
    AnalyzeRequest recalc = request(b, bg, true);
    recalc.recalc = true;
    AnalyzeRequest weighed = request(a, bg, true);
    weighed.massKg = 1.5f;
    // Refusals, with noTime as the sample and as the background, sit between successful requests,
    // and recalc comes both first and last. Anything left over from a refused or weighed run would
    // therefore change a later output compared with a fresh analyzeCommand.
    const AnalyzeRequest sequence[] = {recalc,  request(noTime, bg, true), request(a, bg, true),
                                       weighed, request(a, noTime, true),  request(b, bg, false),
                                       recalc};
    AnalysisScratch scratch;
    for (const AnalyzeRequest& r : sequence) {
        SCOPED_TRACE(r.sample + " " + r.background);
        const CommandOutput alone = analyzeCommand(r);
        const CommandOutput reused = analyzeReusing(r, scratch);
        EXPECT_EQ(reused.exitCode, alone.exitCode);
        EXPECT_EQ(reused.out, alone.out);
        EXPECT_EQ(reused.err, alone.err);
    }
    // Confirms that the no-time file really is refused, so the sequence does contain failing
    // requests.
    EXPECT_NE(analyzeCommand(request(noTime, bg, true)).exitCode, 0);
}

// An undrawn plot keeps its pixels, while what the redraw works out for the
// state (the regions' sums, which "Re Calic" reads) is worked out all the same.
TEST_F(AnalysisScratchTest, AnUndrawnPlotKeepsItsPixelsAndStillSumsTheRegions)
{
    const std::unique_ptr<test::WindowAnalysis> shown =
        test::analyseInWindow(write("a.dat", 36000, 1.0, 0.3), write("bg.dat", 36000, 1.0, 0.0));
    // A positive sum here tells the restored values apart from the −1 placed below.
    ASSERT_GT(shown->state->RoiTable[1].gross, 0);
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "undrawn");
        // Each pass works on a copy, so the drawn pass cannot affect the undrawn one. The plot is
        // filled red and the sums are set to −1, which makes both a redraw and a recomputation
        // visible.
        auto s = std::make_unique<SharedState>(*shown->state);
        s->surfaces.PlotImage.Fill(clRed);
        const QImage red = s->surfaces.PlotImage.image().copy();
        s->surfaces.setDrawn(drawn);
        for (RoiEntry& r : s->RoiTable)
            r.gross = r.net = -1;
        Form f;
        PaintBox1Paint(*s, f);
        // The pixels stay red only when undrawn, while the region sums are recomputed to the
        // window's values in both cases.
        EXPECT_EQ(s->surfaces.PlotImage.image() == red, !drawn);
        EXPECT_EQ(s->RoiTable[1].gross, shown->state->RoiTable[1].gross);
        EXPECT_EQ(s->RoiTable[1].net, shown->state->RoiTable[1].net);
    }
}

} // namespace
} // namespace detkit
