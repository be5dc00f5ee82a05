// SPDX-License-Identifier: GPL-3.0-or-later
// Scans on the simulated analyser, on a stepped clock: set up, start, watch
// the passes and the profile, abort, clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "acquisition/acquisition_control.h"
#include "acquisition/mca_setup_click.h"
#include "device/sim/passing_source.h"
#include "device/sim_link.h"
#include "scan/scan_control.h"
#include "scan/scan_setup_click.h"
#include "scan/scan_setup_fields.h"
#include "support/scripted_dialogs.h"
#include "support/timer1_tick.h"

namespace detkit {
namespace {

class Scan : public ::testing::Test {
  protected:
    Scan() { s.io.dialogs = &dialogs; }

    bool tick() { return Timer1Tick(link); }
    void setUp(int channels, const char* preset, const char* refresh)
    {
        dialogs.scanSetUp = [=](ScanSettings& settings) {
            StoreScanSetUp({channels, preset, refresh}, settings);
            return true;
        };
        Button7Click(s, f);
    }
    int count(const std::string& command) const
    {
        const auto& log = link.sim.commandsReceived();
        return static_cast<int>(std::count(log.begin(), log.end(), command));
    }
    int limePixels() const
    {
        const Canvas& plot = s.surfaces.PlotImage;
        int n = 0;
        for (int y = 0; y < plot.height(); ++y)
            for (int x = 0; x < plot.width(); ++x)
                n += plot.Pixels(x, y) == clLime;
        return n;
    }

    SimLink link;
    SharedState& s = link.s;
    Form& f = link.f;
    ScriptedDialogs dialogs;
};

TEST_F(Scan, TicksCountThePassesIntoEdit4AndPlotTheProfile)
{
    setUp(1024, "10", "100");
    s.LogScale = 0;
    VireStartClick(s, f);
    ASSERT_EQ(s.Acquiring, 1);
    EXPECT_EQ(s.AcquisitionMode, 0);
    EXPECT_TRUE(f.Timer1.enabled);
    EXPECT_EQ(f.Timer1.interval, 100);
    EXPECT_EQ(s.LogScale, 1);
    EXPECT_EQ(count("$X;"), 1);

    for (int i = 0; i < 35; ++i)
        ASSERT_TRUE(tick());
    EXPECT_EQ(s.ScanCount, 3);
    EXPECT_EQ(f.Edit4.text, "3");
    EXPECT_EQ(s.Acquiring, 1); // a scan runs until it is aborted
    // The profile of the pass under way is the lime staircase on the plot.
    const auto& top = s.surfaces.TraceTop;
    EXPECT_LT(*std::min_element(top.begin(), top.end()), PlotSurfaces::kPlotHeight / 2);
    EXPECT_GT(limePixels(), 512);
    // The last pass was read: its counts, as a rate over the 1.0 s preset.
    EXPECT_GT(std::accumulate(s.LiveSpectrum.begin(), s.LiveSpectrum.begin() + 1024, 0LL), 1000);
    EXPECT_GT(s.CountRate, 1.0f);
    EXPECT_LT(s.CountRate, 50.0f);
}

TEST_F(Scan, TheSourceGoingByRaisesAndLowersThePassRateAndTheCaesiumPeak)
{
    setUp(2048, "10", "100");
    VireStartClick(s, f);
    // Where the profile shows 662 keV: 2048 channels in 256 bytes, two columns each.
    const int column = static_cast<int>(661.7 / (kSimFullScaleKeV / 2048) / 8) * 2;
    std::vector<float> rates;
    std::vector<int> peakRows;
    while (s.ScanCount < 20 && tick()) {
        if (f.Edit4.text == std::to_string(rates.size() + 1)) {
            rates.push_back(s.CountRate);
            // Five ticks into the next pass, the profile has settled.
            for (int i = 0; i < 5; ++i)
                tick();
            peakRows.push_back(s.surfaces.TraceTop[static_cast<std::size_t>(column)]);
        }
    }
    ASSERT_EQ(rates.size(), 20u);
    // Closest approach 10 s after the start: passes 10 and 11 around it.
    const auto highest = std::max_element(rates.begin(), rates.end()) - rates.begin();
    EXPECT_GE(highest, 8);
    EXPECT_LE(highest, 11);
    EXPECT_GT(rates[static_cast<std::size_t>(highest)], 2.5f * rates.front());
    EXPECT_GT(rates[static_cast<std::size_t>(highest)], 2.5f * rates.back());
    // The 662 keV peak stands high on the plot near the source, low far from it.
    EXPECT_LT(peakRows[10], PlotSurfaces::kPlotHeight / 4);
    EXPECT_GT(peakRows[0], PlotSurfaces::kPlotHeight / 2);
}

TEST_F(Scan, AbortStopsTheTicks)
{
    VireStartClick(s, f);
    for (int i = 0; i < 15; ++i)
        tick();
    ASSERT_EQ(s.ScanCount, 1);
    VireStopClick(s, f);
    EXPECT_EQ(count("$S;"), 1);
    EXPECT_EQ(s.Acquiring, 0);
    EXPECT_FALSE(f.Timer1.enabled);
    EXPECT_FALSE(tick());
    EXPECT_FALSE(link.sim.acquiring());
    EXPECT_EQ(f.Edit4.text, "1");
}

TEST_F(Scan, StartRunsTheScanPresetAfterAnMcaSetUp)
{
    setUp(1024, "10", "100");
    dialogs.mcaSetUp = [](McaSettings& m) {
        m.channels = 1024;
        m.presetTime = 36000; // one hour
        return true;
    };
    Button10Click(s, f);
    ASSERT_EQ(link.sim.presetTime(), 36000);
    link.sim.clearCommandLog();
    VireStartClick(s, f);
    EXPECT_EQ(link.sim.commandsReceived(), (std::vector<std::string>{"$P10;", "$X;"}));
    int ticks = 0;
    while (s.ScanCount < 1 && tick() && ticks < 100)
        ++ticks;
    EXPECT_EQ(ticks, 10); // a 1.0 s pass, not an hour
    // About 3.7 kcps of room and distant source: a rate taken over the pass's real length.
    EXPECT_GT(s.CountRate, 2.0f);
    EXPECT_LT(s.CountRate, 8.0f);
}

TEST_F(Scan, AbortDoesNothingWhileIdle)
{
    VireStopClick(s, f);
    EXPECT_TRUE(link.sim.commandsReceived().empty());
}

TEST_F(Scan, ARefusedAbortLeavesTheScanRunning)
{
    VireStartClick(s, f);
    link.sim.injectReplyFault(ReplyFault::refuse, "$S;");
    VireStopClick(s, f);
    EXPECT_EQ(s.Acquiring, 1);
    EXPECT_TRUE(tick());
}

TEST_F(Scan, ClearDuringAScanStartsTheCountAgain)
{
    VireStartClick(s, f);
    for (int i = 0; i < 25; ++i)
        tick();
    ASSERT_EQ(s.ScanCount, 2);
    VireClearClick(s, f);
    EXPECT_EQ(count("$CX;"), 1);
    EXPECT_EQ(f.Edit4.text, "0");
    EXPECT_TRUE(std::all_of(s.LiveSpectrum.begin(), s.LiveSpectrum.begin() + 2048, [](int c) { return c == 0; }));
    EXPECT_EQ(s.Acquiring, 1);
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(f.Edit4.text, "1");
}

TEST(ScanWithoutAnalyser, ClearShowsZeroPasses)
{
    SimLink link(instantReplies(), /*open=*/false);
    link.s.ScanCount = 7;
    link.f.Edit4.text = "7";
    link.s.LiveSpectrum[5] = 42;
    VireClearClick(link.s, link.f);
    EXPECT_EQ(link.f.Edit4.text, "0");
    EXPECT_EQ(link.s.LiveSpectrum[5], 42); // the command failed: nothing was cleared
}

TEST(ScanWithoutAnalyser, StartOpensTheAnalyserWhenNoneWasFound)
{
    SimLink link(instantReplies(), /*open=*/false);
    VireStartClick(link.s, link.f);
    EXPECT_EQ(link.f.Edit1.text, "1");
    EXPECT_EQ(link.s.Acquiring, 1);
    EXPECT_TRUE(link.sim.scanMode());
}

TEST_F(Scan, ARefusedStartStaysIdleAndSaysSo)
{
    link.sim.injectReplyFault(ReplyFault::refuse, "$X;");
    VireStartClick(s, f);
    EXPECT_EQ(s.Acquiring, 0);
    EXPECT_EQ(s.AcquisitionMode, 0);
    EXPECT_FALSE(f.Timer1.enabled);
    EXPECT_EQ(f.Edit1.text, "MCA Start Error !");
}

TEST_F(Scan, StartLeavesTheHeaderTheNameAndTheResultsAlone)
{
    s.WorkingHeader.acqYear = 2011;
    s.DataFileName = "rice.dat";
    s.ResultsShown = 1;
    s.RoiTable[1].on = 1;
    VireStartClick(s, f);
    ASSERT_EQ(s.Acquiring, 1);
    EXPECT_EQ(s.WorkingHeader.acqYear, 2011);
    EXPECT_EQ(s.DataFileName, "rice.dat");
    EXPECT_EQ(s.ResultsShown, 1);
    EXPECT_EQ(s.RoiTable[1].on, 1);
}

TEST_F(Scan, TheRefreshIntervalPacesTheTicks)
{
    setUp(512, "25", "500");
    VireStartClick(s, f);
    EXPECT_EQ(f.Timer1.interval, 500);
    int ticks = 0;
    while (s.ScanCount < 2 && tick())
        ++ticks;
    EXPECT_EQ(ticks, 10); // 2.5 s passes seen every 0.5 s
}

} // namespace
} // namespace detkit
