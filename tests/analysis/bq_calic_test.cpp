// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>

#include "analysis/activity_evaluation.h"
#include "analysis/bq_calic.h"
#include "analysis/spectrum_arithmetic.h"
#include "analysis_fixture.h"
#include "display/plot.h"
#include "pinned_figures.h"
#include "pinned_spectra.h"
#include "spectra/file_handlers.h"

namespace detkit {
namespace {

using test::spectrumLike;

class BqCalic : public test::AnalysisFixture {
  protected:
    // "ReadSpec" with the sample file, then "BG File" with the background file.
    void loadBoth(const std::string& sample, const std::string& background)
    {
        dialogs.openAnswers = {sample, background};
        ReadSpecClick(s, f);
        BGfileClick(s, f);
    }
    std::array<ActivityCount, 3> counts() const { return s.ActivityCounts; }

    // Pixels of the result block's area that are drawn in aqua.
    int aquaPixelsInResultBlock() const { return test::aquaPixelsInResultBlock(s); }

    const std::vector<std::int32_t> sampleCounts = spectrumLike(2048, 1.0, 1.0);
    const std::vector<std::int32_t> backgroundCounts = spectrumLike(2048, 0.5, 0.0);
};

bool sameCounts(const std::array<ActivityCount, 3>& a, const std::array<ActivityCount, 3>& b)
{
    for (std::size_t w = 0; w < 3; ++w)
        if (a[w].grossCounts != b[w].grossCounts || a[w].netCounts != b[w].netCounts)
            return false;
    return true;
}

// Pinned pair A (pinned_spectra.h): every figure below is worked out by hand
// from the formulas there, none with the program's own arithmetic.
// Compressed, a sample channel j holds 4800 - 4 j + peaks and a background
// one 2400 - 2 j. Smoothing gives a straight line back; of a peak (J, w, P)
// only the kinks move: its top by -P / 2, each foot (J +- w) by P / 4 rounded
// half up. Scaled by 36000 / 18000 the background is the sample's line
// exactly, so the net spectrum is the smoothed peaks alone.
int smoothedPeaks(int j)
{
    struct Peak {
        int centre, halfWidth, rise, top, foot;
    };
    const Peak peaks[] = {{297, 10, 8, -4, 2}, {326, 14, 8, -4, 2}, {396, 10, 6, -3, 2}, {719, 20, 8, -4, 2}};
    int sum = test::pinned::allPeaks(j);
    for (const Peak& p : peaks) {
        if (j == p.centre)
            sum += p.top;
        if (j == p.centre - p.halfWidth || j == p.centre + p.halfWidth)
            sum += p.foot;
    }
    return sum;
}

TEST(PinnedPeaks, SmoothingKeepsEveryAreaButCs134s)
{
    // A check on the hand rule above against the areas stated in pinned_spectra.h.
    const int windows[3][2] = {{686, 756}, {272, 354}, {372, 420}};
    const int areas[3] = {3200, 800 + 1568, 601};
    for (int w = 0; w < 3; ++w) {
        int sum = 0;
        for (int j = windows[w][0]; j <= windows[w][1]; ++j)
            sum += smoothedPeaks(j);
        EXPECT_EQ(sum, areas[w]) << w;
    }
}

TEST_F(BqCalic, SumsTheWindowsOfTheProcessedSpectra)
{
    loadBoth(write("s.dat", 2048, 36000, test::pinned::loaded(test::pinned::sampleA)),
             write("b.dat", 2048, 18000, test::pinned::loaded(test::pinned::background)));
    ASSERT_EQ(s.BackgroundChosen, 1);
    const BqCalicOutcome out = BqCalic1Click(s, f);
    ASSERT_TRUE(out.ok) << out.reason;

    // Gross and net sums of K-40 686-756, Cs-All 272-354, Cs-134 372-420 (pinned_figures.h).
    const int bounds[3][2] = {{686, 756}, {272, 354}, {372, 420}};
    for (std::size_t w = 0; w < 3; ++w) {
        EXPECT_EQ(s.ActivityCounts[w].grossCounts, test::pinned::kSumsA[w][0]) << w;
        EXPECT_EQ(s.ActivityCounts[w].netCounts, test::pinned::kSumsA[w][1]) << w;
        EXPECT_EQ(s.RoiTable[w].lowCh, bounds[w][0]);
        EXPECT_EQ(s.RoiTable[w].highCh, bounds[w][1]);
        EXPECT_EQ(s.RoiTable[w].color, AnalysisWindows[w].color);
        EXPECT_EQ(s.RoiTable[w].on, 1);
    }
    // What the memories hold afterwards: the smoothed sample, the scaled
    // background and the net spectrum. Channels 0-9 are not smoothed, and from
    // 1019 on the smoothing reaches the empty upper half of the compressed memory.
    for (int j = 10; j <= 1018; ++j) {
        const auto c = static_cast<std::size_t>(j);
        ASSERT_EQ(s.mem(1).counts[c], 4800 - 4 * j + smoothedPeaks(j)) << j;
        ASSERT_EQ(s.mem(2).counts[c], 4800 - 4 * j) << j;
        ASSERT_EQ(s.mem(3).counts[c], smoothedPeaks(j)) << j;
    }
    EXPECT_EQ(s.mem(1).header.channels, 2048);
    EXPECT_EQ(s.mem(3).header.channels, 1024);
    EXPECT_EQ(s.ChannelCount, 1024);
    EXPECT_TRUE(f.Mem3Spec.checked);
    EXPECT_EQ(s.ResultsShown, 1);
    EXPECT_EQ(s.CoefficientSet, 0);
    EXPECT_EQ(s.DataFileName, "s.dat");

    // The result block is on the plot and names the regions.
    EXPECT_GT(aquaPixelsInResultBlock(), 100);
    EXPECT_EQ(s.RoiTable[0].name, "K-40");
    EXPECT_EQ(s.RoiTable[1].name, "Cs-All");
    EXPECT_EQ(s.RoiTable[2].name, "Cs-134");
    EXPECT_EQ(s.RoiTable[3].name, "Cs-137");
}

// The button zooms one step after the calculation: the 1024-channel net
// spectrum is shown in a window inside it, not in the sample's 0-2047.
TEST_F(BqCalic, TheButtonZoomsOnceIntoTheNetSpectrum)
{
    loadBoth(write("s.dat", 2048, 36000, sampleCounts), write("b.dat", 2048, 18000, backgroundCounts));
    ASSERT_TRUE(BqCalic1Click(s, f).ok);
    const DisplayWindow before = s.DisplayWindow;
    BqCalicClick(s, f);
    EXPECT_EQ(s.ResultsShown, 1);
    EXPECT_GE(s.DisplayWindow.first, 0);
    EXPECT_LE(s.DisplayWindow.last, 1023);
    EXPECT_LT(s.DisplayWindow.last - s.DisplayWindow.first, before.last - before.first);
}

TEST_F(BqCalic, IdenticalSampleAndBackgroundLeaveNoNetCounts)
{
    loadBoth(write("s.dat", 2048, 36000, sampleCounts), write("b.dat", 2048, 36000, sampleCounts));
    ASSERT_TRUE(BqCalic1Click(s, f).ok);
    for (std::size_t w = 0; w < 3; ++w) {
        EXPECT_EQ(s.ActivityCounts[w].netCounts, 0) << w;
        EXPECT_GT(s.ActivityCounts[w].grossCounts, 0) << w;
    }
}

// Fault: the pipeline processes memory 1 in place, so a second press summed a
// doubly compressed sample. The same spectra must give the same result.
TEST_F(BqCalic, RunningAgainGivesTheSameResult)
{
    loadBoth(write("s.dat", 2048, 36000, sampleCounts), write("b.dat", 2048, 18000, backgroundCounts));
    ASSERT_TRUE(BqCalic1Click(s, f).ok);
    const auto first = counts();
    const auto processedSample = s.mem(1).counts;
    for (int run = 0; run < 2; ++run) {
        BqCalicClick(s, f);
        EXPECT_TRUE(sameCounts(counts(), first)) << run;
        EXPECT_EQ(s.mem(1).counts, processedSample) << "memory 1 shows the processed sample, as before";
    }

    // A sample read anew is what the next calculation takes.
    dialogs.openAnswers = {write("s2.dat", 2048, 36000, spectrumLike(2048, 1.0, 2.0))};
    ReadSpecClick(s, f);
    EXPECT_EQ(s.ResultsShown, 0);
    ASSERT_TRUE(BqCalic1Click(s, f).ok);
    EXPECT_GT(s.ActivityCounts[1].netCounts, first[1].netCounts);
}

// Fault: "BG File" took FilePath as the background even when nothing was
// accepted, typically the sample itself, which then showed activities of 0.
TEST_F(BqCalic, BackgroundIsChosenOnlyByAnAcceptedFile)
{
    const std::string sample = write("s.dat", 2048, 36000, sampleCounts);
    dialogs.openAnswers = {sample};
    ReadSpecClick(s, f);
    dialogs.openAnswers = {std::nullopt}; // cancelled
    BGfileClick(s, f);
    EXPECT_EQ(s.BackgroundChosen, 0);
    EXPECT_EQ(s.BackgroundPath, "");

    std::vector<std::uint8_t> refused =
        encodeSpectrumFile(test::headerOf(2048, 100), std::vector<std::int32_t>(2048, 1));
    refused.resize(1024 + 1024 * 4);
    const std::string bad = dir.filePath("short.dat").toStdString();
    {
        QFile out(QString::fromStdString(bad));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(refused.data()), static_cast<qint64>(refused.size()));
    }
    dialogs.openAnswers = {bad};
    BGfileClick(s, f);
    EXPECT_EQ(s.BackgroundChosen, 0);
    EXPECT_EQ(f.Edit1.text.rfind("File Read Error ! header says 2048 channels", 0), 0u) << f.Edit1.text;

    // With no background, the calculation asks; cancelled, it says there is none.
    dialogs.openAnswers = {std::nullopt};
    const BqCalicOutcome out = BqCalic1Click(s, f);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(f.Edit1.text, "Error ! No BG");
    EXPECT_EQ(s.ResultsShown, 0);

    const std::string good = write("b.dat", 2048, 18000, backgroundCounts);
    dialogs.openAnswers = {good};
    BGfileClick(s, f);
    EXPECT_EQ(s.BackgroundChosen, 1);
    EXPECT_EQ(s.BackgroundPath, good);
    EXPECT_TRUE(BqCalic1Click(s, f).ok);
}

// Fault: a cancelled background dialog left an empty memory 2 on display
// ("0ch ... 0ch") until a file was read again.
TEST_F(BqCalic, ACancelledBackgroundLeavesTheDisplayAsItWas)
{
    dialogs.openAnswers = {write("s.dat", 2048, 36000, sampleCounts)};
    ReadSpecClick(s, f);
    s.DisplayWindow = {512, 1535};
    s.CursorChannel = 700;
    f.Label1.text = "512ch";
    f.Label2.text = "1535ch";
    const Spectrum shown = s.LiveSpectrum;
    const std::string name = s.DataFileName;
    const Form before = f;

    const auto looksAsBefore = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(f.Mem1Spec.checked);
        EXPECT_FALSE(f.Mem2Spec.checked);
        EXPECT_EQ(s.ChannelCount, 2048);
        EXPECT_EQ(s.LiveSpectrum, shown);
        EXPECT_EQ(s.DataFileName, name);
        EXPECT_EQ(s.DisplayWindow, (DisplayWindow{512, 1535}));
        EXPECT_EQ(s.CursorChannel, 700);
        EXPECT_EQ(s.StatusBlock.windowLast(), 1535);
        EXPECT_EQ(f.Label1.text, before.Label1.text);
        EXPECT_EQ(f.Label2.text, before.Label2.text);
        EXPECT_EQ(f.Label3.text, before.Label3.text);
    };
    dialogs.openAnswers = {std::nullopt};
    EXPECT_FALSE(BqCalic1Click(s, f).ok);
    EXPECT_EQ(f.Edit1.text, "Error ! No BG");
    looksAsBefore("Bq Calic cancelled");
    dialogs.openAnswers = {std::nullopt};
    BqCalicClick(s, f); // the button: no "<< >>" after a calculation that did not happen
    looksAsBefore("the button, cancelled");

    dialogs.openAnswers = {std::nullopt};
    BGfileClick(s, f);
    looksAsBefore("BG File cancelled");

    // A refused background is said in words and not replaced by memory 2's old contents.
    std::vector<std::uint8_t> bytes = encodeSpectrumFile(test::headerOf(2048, 100), backgroundCounts);
    bytes.resize(1024 + 1024 * 4);
    const std::string bad = dir.filePath("bad.dat").toStdString();
    {
        QFile out(QString::fromStdString(bad));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    s.mem(2).header.channels = 2048; // an old background still in memory 2
    s.mem(2).header.realTime = 100;
    dialogs.openAnswers = {bad};
    const BqCalicOutcome out = BqCalic1Click(s, f);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(f.Edit1.text.rfind("File Read Error ! ", 0), 0u) << f.Edit1.text;
    EXPECT_EQ(s.ResultsShown, 0);
    looksAsBefore("a refused background");
}

// Fault: the windows are channels of a 2048-channel spectrum; anything else
// gave the activities of other lines without a word.
TEST_F(BqCalic, RefusesSpectraTheWindowsDoNotFit)
{
    struct Case {
        int sampleChannels, backgroundChannels;
        std::int32_t sampleTime, backgroundTime;
        const char* message;
    };
    const Case cases[] = {
        {1024, 2048, 36000, 36000, "Error ! Sample not 2048ch"},
        {4096, 2048, 36000, 36000, "Error ! Sample not 2048ch"},
        {2048, 1024, 36000, 36000, "Error ! BG not 2048ch"},
        {2048, 4096, 36000, 36000, "Error ! BG not 2048ch"},
        // Fault: a real time of 0 divided by zero or scaled the background to nothing.
        {2048, 2048, 0, 36000, "Error ! Sample RealTime 0"},
        {2048, 2048, 36000, 0, "Error ! BG RealTime 0"},
    };
    for (const Case& c : cases) {
        // A good calculation first, so there is a result to hide.
        s.BackgroundChosen = 0;
        loadBoth(write("ok.dat", 2048, 36000, sampleCounts), write("okb.dat", 2048, 36000, backgroundCounts));
        ASSERT_TRUE(BqCalic1Click(s, f).ok);
        ASSERT_EQ(s.ResultsShown, 1);

        loadBoth(write("s.dat", c.sampleChannels, c.sampleTime, spectrumLike(c.sampleChannels, 1.0, 1.0)),
                 write("b.dat", c.backgroundChannels, c.backgroundTime, spectrumLike(c.backgroundChannels, 0.5, 0)));
        const auto memory1 = s.mem(1).counts;
        const BqCalicOutcome out = BqCalic1Click(s, f);
        EXPECT_FALSE(out.ok) << c.message;
        EXPECT_EQ(f.Edit1.text, c.message);
        EXPECT_FALSE(out.reason.empty());
        EXPECT_EQ(s.ResultsShown, 0) << c.message;
        EXPECT_EQ(s.mem(1).counts, memory1) << "nothing processed";
        EXPECT_EQ(aquaPixelsInResultBlock(), 0) << c.message;
    }
}

TEST_F(BqCalic, ABackgroundFileGoneOrSpoiltSinceChosenShowsNoResult)
{
    const std::string bg = write("b.dat", 2048, 18000, backgroundCounts);
    loadBoth(write("s.dat", 2048, 36000, sampleCounts), bg);
    ASSERT_TRUE(BqCalic1Click(s, f).ok);

    ASSERT_TRUE(QFile::remove(QString::fromStdString(bg)));
    EXPECT_FALSE(BqCalic1Click(s, f).ok);
    EXPECT_EQ(f.Edit1.text, "BG File Read Error !");
    EXPECT_EQ(s.ResultsShown, 0);
    EXPECT_TRUE(f.Mem2Spec.checked);

    // Rewritten with a header that does not match its counts: refused, no result.
    std::vector<std::uint8_t> bytes = encodeSpectrumFile(test::headerOf(2048, 18000), backgroundCounts);
    bytes.resize(1024 + 1024 * 4);
    {
        QFile out(QString::fromStdString(bg));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    EXPECT_FALSE(BqCalic1Click(s, f).ok);
    EXPECT_EQ(f.Edit1.text, "BG File Error ! 1024");
    EXPECT_EQ(s.ResultsShown, 0);
}

// Fault: the result block evaluated at every redraw divided by the sample's
// real time whatever it was.
TEST_F(BqCalic, ARedrawWithoutASampleRealTimeShowsNoResult)
{
    loadBoth(write("s.dat", 2048, 36000, sampleCounts), write("b.dat", 2048, 18000, backgroundCounts));
    ASSERT_TRUE(BqCalic1Click(s, f).ok);
    ASSERT_GT(aquaPixelsInResultBlock(), 100);
    s.mem(1).header.realTime = 0;
    PaintBox1Paint(s, f);
    EXPECT_EQ(aquaPixelsInResultBlock(), 0);
    EXPECT_EQ(f.Edit1.text, "Error ! Sample RealTime 0");
}

// Fault: "&Read" into memory 1 leaves the block shown, and the next redraw
// put the new file's real time under the old window sums.
TEST_F(BqCalic, ANewSampleUnderOldSumsShowsNoResult)
{
    loadBoth(write("s.dat", 2048, 36000, sampleCounts), write("b.dat", 2048, 18000, backgroundCounts));
    ASSERT_TRUE(BqCalic1Click(s, f).ok);
    dialogs.openAnswers = {write("other.dat", 2048, 7200, sampleCounts)};
    f.Mem3Spec.checked = false;
    f.Mem1Spec.checked = true;
    Read1Click(s, f);
    EXPECT_EQ(s.ResultsShown, 1);
    EXPECT_EQ(aquaPixelsInResultBlock(), 0);
    EXPECT_EQ(f.Edit1.text, "Error ! Sample Changed");
    // Calculated again, it is the new sample's result.
    ASSERT_TRUE(BqCalic1Click(s, f).ok);
    EXPECT_GT(aquaPixelsInResultBlock(), 100);
}

} // namespace
} // namespace detkit
