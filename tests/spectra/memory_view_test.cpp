// SPDX-License-Identifier: GPL-3.0-or-later
// The view switches of "MCA", "Mem1".."Mem3", the "SnapShot" overlays, and
// the readout's total count as views change.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <numeric>

#include "acquisition/acquisition_control.h"
#include "acquisition/analyser_view.h"
#include "acquisition/mca_setup_click.h"
#include "acquisition/poll_arithmetic.h"
#include "device/protocol.h"
#include "device/sim_link.h"
#include "display/display_fixture.h"
#include "display/plot.h"
#include "display/readout.h"
#include "spectra/file_handlers.h"
#include "spectra/memory_view.h"
#include "spectra/snapshot_overlay.h"
#include "spectra_test_support.h"
#include "support/scripted_dialogs.h"
#include "support/timer1_tick.h"

namespace detkit {
namespace {

void select(Form& f, MemoryView view)
{
    f.McaMem.checked = view == viewMca;
    f.Mem1Spec.checked = view == viewMem1;
    f.Mem2Spec.checked = view == viewMem2;
    f.Mem3Spec.checked = view == viewMem3;
}

// As the radio button does: select it, then run its handler.
void show(SharedState& s, Form& f, MemoryView view)
{
    select(f, view);
    switch (view) {
    case viewMca:
        McaMemClick(s, f);
        break;
    case viewMem1:
        Mem1SpecClick(s, f);
        break;
    case viewMem2:
        Mem2SpecClick(s, f);
        break;
    case viewMem3:
        Mem3SpecClick(s, f);
        break;
    }
}

void fillSlot(SharedState& s, int slot, const char* name, int channels, std::int32_t count)
{
    MemorySlot& mem = s.mem(slot);
    mem.name = name;
    mem.header.channels = static_cast<std::int16_t>(channels);
    mem.header.liveTime = 100 * slot;
    mem.header.realTime = 110 * slot;
    mem.header.presetTime = 120 * slot;
    mem.header.roiLow[0] = static_cast<std::int16_t>(10 * slot);
    setHeaderText(mem.header.comment, name);
    mem.counts.fill(count);
}

class Views : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fillSlot(s, 1, "sample.dat", 1024, 170);
        fillSlot(s, 2, "bg.dat", 512, 85);
        s.McaHeader.channels = 2048;
        s.McaHeader.presetTime = 6000;
        s.EnergyCalibration.Valid = 1;
        s.EnergyCalibration.Slope = 0.7f;
        s.DisplayWindow = {0, 511};
        s.CursorChannel = 0;
        s.LogScale = 0;
        s.FullScaleIndex = 2; // 250 counts: 170 is row 100, 85 row 206
    }

    SharedState s;
    Form f;
};

TEST_F(Views, EachSwitchPutsItsSpectrumOnDisplay)
{
    struct Case {
        MemoryView view;
        const char* name;
        int channels;
        std::int32_t count;      // in every channel shown afterwards
        std::int32_t presetTime; // 0.1 s
        std::int32_t roiLow0;
    };
    const Case cases[] = {
        {viewMem1, "sample.dat", 1024, 170, 120, 10},
        {viewMem2, "bg.dat", 512, 85, 240, 20},
        // Without an analyser the MCA view keeps the counts of the view before
        // (Mem2's) under the analyser's header.
        {viewMca, "MCA", 2048, 85, 6000, 0},
        // Never filled: no channel, no count moves, the ROI limits become 0.
        {viewMem3, "", 0, 85, 0, 0},
    };
    s.LiveSpectrum.fill(-1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(s, f, c.view);
        EXPECT_EQ(s.DataFileName, c.name);
        EXPECT_EQ(s.ChannelCount, c.channels);
        EXPECT_EQ(s.WorkingHeader, c.view == viewMca ? s.McaHeader : s.mem(c.view).header);
        EXPECT_EQ(s.AcquisitionTimes.presetTime, c.presetTime);
        EXPECT_EQ(s.RoiTable[0].lowCh, c.roiLow0);
        EXPECT_EQ(s.LiveSpectrum[0], c.count);
        EXPECT_EQ(s.LiveSpectrum[511], c.count);
        // Only what the slot holds is copied: past Mem2's 512 channels, Mem1's remain.
        EXPECT_EQ(s.LiveSpectrum[1023], 170);
        EXPECT_EQ(s.LiveSpectrum[1024], -1);
        // No header here carries a calibration: the one in force stays.
        EXPECT_EQ(s.EnergyCalibration.Slope, 0.7f);
        EXPECT_EQ(s.DisplayWindow.last, 511);
    }
    EXPECT_EQ(s.AcquisitionTimes.liveTime, 0);
    // No switch writes into a slot.
    EXPECT_EQ(s.mem(2).counts[600], 85);
    EXPECT_EQ(s.mem(3).counts[7], 7);
}

TEST_F(Views, SnapshotFreezesTheTraceAndASecondPressHidesIt)
{
    show(s, f, viewMem2);
    s.DataFileName = "elsewhere.txt";
    OverLapONClick(s, f);
    const SnapshotOverlay& o = s.Snapshots[viewMem2];
    ASSERT_EQ(o.shown, 1);
    EXPECT_EQ(s.DataFileName, "bg.dat");
    EXPECT_TRUE(std::equal(s.surfaces.TraceTop.begin(), s.surfaces.TraceTop.end(), o.top.begin()));
    EXPECT_TRUE(std::equal(s.surfaces.TraceBottom.begin(), s.surfaces.TraceBottom.end(), o.bottom.begin()));
    EXPECT_EQ(o.top[100], 206);
    EXPECT_EQ(o.top[600], 0); // past the plot's 512 columns nothing is taken
    for (MemoryView other : {viewMca, viewMem1, viewMem3})
        EXPECT_EQ(s.Snapshots[other].shown, 0);

    // A picture, not counts: a new spectrum on display does not move it.
    s.LiveSpectrum.fill(170);
    PaintBox1Paint(s, f);
    EXPECT_EQ(s.surfaces.TraceTop[100], 100);
    OverLapONClick(s, f);
    EXPECT_EQ(o.shown, 0);
    EXPECT_EQ(o.top[100], 206); // hidden, rows kept
    OverLapONClick(s, f);
    EXPECT_EQ(o.shown, 1);
    EXPECT_EQ(o.top[100], 100); // shown again: taken afresh
}

TEST(McaOverlayRow, SqueezesThePlotIntoItsTopThird)
{
    const struct {
        std::int32_t row, squeezed;
    } cases[] = {
        {311, 104},   // zero counts
        {0, 0},       // the top of the plot
        {155, 52},    // 312 - (208 + 157 / 3)
        {-624, -208}, // the redraw's limit above the plot stays above it
        {2000, 311},  // below the plot: capped to the bottom row
    };
    for (const auto& c : cases)
        EXPECT_EQ(mcaOverlayRow(c.row, 312), c.squeezed) << c.row;
}

TEST_F(Views, FullHeightMcaTraceFreezesIntoRowsUpTo104)
{
    show(s, f, viewMca);
    for (std::size_t c = 0; c < 512; ++c)
        s.LiveSpectrum[c] = c % 2 == 0 ? 0 : 1000000; // bottom row to past the top
    PaintBox1Paint(s, f);
    OverLapONClick(s, f);
    const SnapshotOverlay& o = s.Snapshots[viewMca];
    EXPECT_EQ(*std::max_element(o.bottom.begin(), o.bottom.begin() + 512), 104);

    // Drawn over an empty spectrum, no aqua lies below row 104 (the readout above it is aqua too).
    show(s, f, viewMem3);
    s.LiveSpectrum.fill(0);
    PaintBox1Paint(s, f);
    EXPECT_EQ(test::countPixels(s.surfaces.PlotImage, Rect{0, 105, 512, 312}, clAqua), 0);
    EXPECT_GT(test::countPixels(s.surfaces.PlotImage, Rect{0, 40, 512, 105}, clAqua), 1000);
}

TEST_F(Views, FrozenOverlaysAreDrawnOverLaterViewsInTheirColours)
{
    show(s, f, viewMem1); // 170: row 100
    OverLapONClick(s, f);
    show(s, f, viewMem2); // 85: row 206
    OverLapONClick(s, f);
    show(s, f, viewMca); // Mem2's counts, squeezed: 312 - (208 + 106 / 3) = 69
    OverLapONClick(s, f);
    fillSlot(s, 3, "net.dat", 512, 0);
    show(s, f, viewMem3);

    const Canvas& plot = s.surfaces.PlotImage;
    EXPECT_EQ(plot.Pixels(200, 311), clLime); // the live trace
    EXPECT_EQ(plot.Pixels(200, 100), clRed);
    EXPECT_EQ(plot.Pixels(200, 206), clOlive);
    EXPECT_EQ(plot.Pixels(200, 69), clAqua);
    EXPECT_EQ(s.DataFileName, "net.dat"); // switching views names the view, not the overlays

    // Where two overlays meet, the later view's colour is on top.
    s.Snapshots[viewMem2].top = s.Snapshots[viewMem1].top;
    s.Snapshots[viewMem2].bottom = s.Snapshots[viewMem1].bottom;
    PaintBox1Paint(s, f);
    EXPECT_EQ(plot.Pixels(200, 100), clOlive);
}

TEST_F(Views, SnapshotOfA256ChannelSpectrumCoversAll512Columns)
{
    fillSlot(s, 1, "short.dat", 256, 170);
    s.DisplayWindow = {0, 255}; // two columns per channel
    show(s, f, viewMem1);
    OverLapONClick(s, f);
    EXPECT_EQ(s.Snapshots[viewMem1].top[511], 100);
    show(s, f, viewMca);
    s.LiveSpectrum.fill(0);
    PaintBox1Paint(s, f);
    EXPECT_EQ(s.surfaces.PlotImage.Pixels(511, 100), clRed);

    // Under a 2048-channel window its 256 channels lie in the first 64 columns, four a column.
    s.DisplayWindow = {0, 2047};
    PaintBox1Paint(s, f);
    EXPECT_EQ(s.surfaces.PlotImage.Pixels(10, 100), clRed);
    EXPECT_EQ(s.surfaces.PlotImage.Pixels(62, 100), clRed);
    EXPECT_EQ(test::countPixels(s.surfaces.PlotImage, Rect{64, 0, 512, 312}, clRed), 0);
}

// A snapshot is drawn over the channels it was taken of, whatever window is
// on display later: taken at full scale, then zoomed in to 512-767 (two
// columns a channel), its step at channel 600 stands under the axis's channel
// 600; zoomed out to 0-4095 it covers the 256 columns of its own channels only.
TEST_F(Views, ASnapshotStaysOnItsChannelsWhenTheWindowChanges)
{
    show(s, f, viewMem1); // 1024 channels
    for (std::size_t c = 0; c < 1024; ++c)
        s.LiveSpectrum[c] = c < 600 ? 170 : 85; // row 100 below channel 600, row 206 from it
    s.DisplayWindow = {0, 2047};
    PaintBox1Paint(s, f);
    OverLapONClick(s, f);
    EXPECT_EQ(s.Snapshots[viewMem1].window, (DisplayWindow{0, 2047}));

    s.LiveSpectrum.fill(0);
    s.DisplayWindow = {512, 767};
    PaintBox1Paint(s, f);
    const Canvas& plot = s.surfaces.PlotImage;
    for (int c : {520, 590, 599, 600, 610, 700, 767}) {
        const int x = (c - 512) * 2; // where the live trace puts channel c
        EXPECT_EQ(columnChannel(columnGeometry(512, 767, 512), x), c);
        EXPECT_EQ(plot.Pixels(x + 1, c < 600 ? 100 : 206), clRed) << "channel " << c;
        EXPECT_NE(plot.Pixels(x + 1, c < 600 ? 206 : 100), clRed) << "channel " << c;
    }

    s.DisplayWindow = {0, 4095}; // eight channels a column: the snapshot's 2048 fill columns 0-255
    PaintBox1Paint(s, f);
    EXPECT_EQ(plot.Pixels(50, 100), clRed);  // channels 400-407
    EXPECT_EQ(plot.Pixels(100, 206), clRed); // channels 800-807
    EXPECT_EQ(plot.Pixels(200, 311), clRed); // channels 1600-1607: past the 1024 in use, 0 counts
    EXPECT_EQ(test::countPixels(plot, Rect{257, 0, 512, 312}, clRed), 0);
}

// Fault: back on the MCA view an old zoom window came with the cursor outside it.
TEST_F(Views, BackToTheMcaViewTheCursorIsInsideTheWindow)
{
    s.DisplayWindow = {512, 767};
    s.CursorChannel = 100;
    show(s, f, viewMca);
    EXPECT_EQ(s.CursorChannel, 640);
    EXPECT_EQ(f.Label3.text, "640");
    s.CursorChannel = 700; // inside: it stays
    show(s, f, viewMca);
    EXPECT_EQ(s.CursorChannel, 700);
}

// The analyser's side of the MCA view, on the simulated analyser.
class McaView : public ::testing::Test {
  protected:
    McaView()
    {
        s.io.dialogs = &dialogs;
        dialogs.mcaSetUp = [](McaSettings& m) {
            m.channels = 1024;
            m.presetTime = 100; // 10 s
            return true;
        };
        Button10Click(s, f);
    }
    void acquireFor(int ticks)
    {
        McaStartClick(s, f);
        for (int i = 0; i < ticks && Timer1Tick(link); ++i) {
        }
    }
    // A 512-channel file of 123 768 counts read into Mem1, as "ReadSpec" does.
    void readFileIntoMem1()
    {
        std::vector<std::int32_t> counts(512, 241);
        counts[0] += 376;
        SpectrumHeader h;
        h.channels = 512;
        h.realTime = 300;
        ASSERT_TRUE(writeSpectrumFile(test::pathIn(dir, "soil.dat"), h, counts).ok);
        dialogs.openAnswers.push_back(test::pathIn(dir, "soil.dat"));
        ReadSpecClick(s, f);
        ASSERT_EQ(s.DataFileName, "soil.dat");
    }

    SimLink link;
    SharedState& s = link.s;
    Form& f = link.f;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
};

TEST_F(McaView, ReadsTheAnalysersSpectrumViewAndTimesBackAfterAStopByHand)
{
    acquireFor(30); // 3 s of a 10 s preset
    McaStopClick(s, f);
    ASSERT_EQ(s.Acquiring, 0);
    // The operator moves the analyser's own view, then looks at a file.
    ASSERT_EQ(SetCursor(s, 300), 1);
    ASSERT_EQ(SendDisplayCommand(s, "$E;"), 1);
    readFileIntoMem1();
    // The readout's total is the file's, beside the file's times.
    EXPECT_EQ(displayedTotalCounts(s), 123768);

    show(s, f, viewMca);
    const SimulatedAnalyser& sim = link.sim;
    EXPECT_EQ(s.DataFileName, "MCA");
    EXPECT_EQ(s.ChannelCount, 1024);
    EXPECT_TRUE(std::equal(sim.counts().begin(), sim.counts().begin() + 1024, s.LiveSpectrum.begin()));
    EXPECT_EQ(s.DisplayWindow.first, sim.display().first());
    EXPECT_EQ(s.DisplayWindow.last, sim.display().last());
    EXPECT_EQ(f.Label2.text, std::to_string(sim.display().last()) + "ch");
    EXPECT_EQ(s.CursorChannel, 300);
    EXPECT_EQ(f.Label3.text, "300");
    const std::int32_t elapsed = static_cast<std::int32_t>(sim.elapsedMs() / 10);
    EXPECT_EQ(s.AcquisitionTimes.realTime, elapsed / 10); // the time it ran, not the preset
    EXPECT_LT(s.AcquisitionTimes.realTime, 100);
    EXPECT_EQ(s.AcquisitionTimes.liveTime,
              LiveTimeOf(elapsed / 10, static_cast<std::int32_t>(sim.totalCounts()), s.McaSettings.deadTimePerEvent));
    EXPECT_EQ(s.RoiTable[0].lowCh, 0);
    EXPECT_EQ(displayedTotalCounts(s), sim.totalCounts());
    // The measurement keeps the date of its Start (the clock's 2015-02-09 14:05:33).
    EXPECT_EQ(s.WorkingHeader.acqYear, 2015);
    EXPECT_EQ(s.WorkingHeader.acqDay, 9);
    EXPECT_EQ(s.WorkingHeader.acqSecond, 33);
    EXPECT_EQ(s.mem(1).name, "soil.dat"); // the slot keeps the file
}

TEST_F(McaView, AFinishedAcquisitionShowsThePresetAsRealTime)
{
    acquireFor(200);
    ASSERT_EQ(s.Acquiring, 0);
    readFileIntoMem1();
    show(s, f, viewMca);
    EXPECT_EQ(s.AcquisitionTimes.realTime, 100);
}

TEST_F(McaView, WhileAcquiringTheRateShownStays)
{
    acquireFor(20);
    ASSERT_EQ(s.Acquiring, 1);
    const float rate = s.CountRate;
    ASSERT_GT(rate, 0.0f);
    show(s, f, viewMca);
    EXPECT_EQ(s.CountRate, rate);
}

TEST_F(McaView, WithoutAStatusTheViewAndTimesStay)
{
    acquireFor(30);
    McaStopClick(s, f);
    readFileIntoMem1();
    s.DisplayWindow = {5, 400};
    link.sim.injectReplyFault(ReplyFault::refuse, "$R0;");
    show(s, f, viewMca);
    EXPECT_EQ(s.DataFileName, "MCA");
    EXPECT_TRUE(std::equal(link.sim.counts().begin(), link.sim.counts().begin() + 1024, s.LiveSpectrum.begin()));
    EXPECT_EQ(s.DisplayWindow.first, 5);
    EXPECT_EQ(s.AcquisitionTimes.realTime, 0); // McaHeader's
    EXPECT_EQ(s.AcquisitionTimes.presetTime, 100);
}

} // namespace
} // namespace detkit
