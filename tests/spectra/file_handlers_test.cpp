// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "display/plot.h"
#include "file_handlers_fixture.h"
#include "spectra/file_handlers.h"
#include "spectra/memory_view.h"
#include "spectra_test_support.h"
#include "state/header_state.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

using test::fileBytes;
using test::FileHandlers;
using test::pathIn;

// fileNameOf splits at the last '/' or '\\', whichever comes later, so mixed separators still
// work; a path with no separator is returned whole, and a trailing separator leaves an empty name.
TEST(FileName, IsTheTextAfterTheLastSeparator)
{
    EXPECT_EQ(fileNameOf("/home/op/rice.dat"), "rice.dat");
    EXPECT_EQ(fileNameOf("C:\\data\\soil.dat"), "soil.dat");
    EXPECT_EQ(fileNameOf("mixed/dir\\x.dat"), "x.dat");
    EXPECT_EQ(fileNameOf("plain.dat"), "plain.dat");
    EXPECT_EQ(fileNameOf("dir/"), "");
}

TEST_F(FileHandlers, SaveThenReadRoundTripsThroughTheDialogs)
{
    s.ChannelCount = 1024;
    for (int i = 0; i < 1024; ++i)
        s.LiveSpectrum[static_cast<std::size_t>(i)] = 3 * i + 1;
    s.AcquisitionTimes = {.presetTime = 6000, .realTime = 6000, .liveTime = 5800, .deadTime = 0};
    s.RoiTable[0].lowCh = 200;
    s.RoiTable[0].highCh = 220;
    setHeaderText(s.WorkingHeader.sampleId, "S-1");
    f.Edit1.text = "before";

    // No save answer is queued yet, so this dialog is cancelled; it still counts as a save call,
    // which is why two calls are expected after the next save.
    SaveSpecClick(s, f); // cancelled: nothing happens
    EXPECT_TRUE(s.FilePath.empty());
    save(path("one.dat"));
    ASSERT_EQ(dialogs.saveCalls.size(), 2u);
    EXPECT_EQ(dialogs.saveCalls[1].filter, "spectrum(*.dat)|*.dat");
    EXPECT_EQ(dialogs.saveCalls[1].defaultExtension, "dat");
    EXPECT_EQ(f.Edit1.text, "before"); // success says nothing
    EXPECT_EQ(s.DataFileName, "one.dat");
    const SpectrumHeader saved = s.WorkingHeader;

    SharedState fresh;
    fresh.io.dialogs = &dialogs;
    dialogs.openAnswers.push_back(path("one.dat"));
    // A separate state reads the file, so every field checked below must have come from the file
    // and not from what the writer left behind.
    Read1Click(fresh, f);
    EXPECT_EQ(dialogs.openCalls.back().filter, "spectrum(*.dat)|*.dat");
    EXPECT_EQ(fresh.FilePath, path("one.dat"));
    EXPECT_EQ(fresh.DataFileName, "one.dat");
    EXPECT_EQ(fresh.WorkingHeader, saved);
    EXPECT_EQ(headerText(fresh.WorkingHeader.sampleId), "S-1");
    EXPECT_EQ(fresh.ChannelCount, 1024);
    EXPECT_TRUE(std::equal(s.LiveSpectrum.begin(), s.LiveSpectrum.begin() + 1024, fresh.LiveSpectrum.begin()));
    // The file held 1024 counts; channel 1024 still shows the fresh state's starting ramp, so the
    // read copies only the channels in the file.
    EXPECT_EQ(fresh.LiveSpectrum[1024], 1024); // past the file: the start ramp, untouched
    EXPECT_EQ(fresh.AcquisitionTimes.liveTime, 5800);
    EXPECT_EQ(fresh.RoiTable[0].highCh, 220);
    // A read resets the view to the whole spectrum: first 0, last 1023, and the cursor at the
    // middle, 1024 / 2 = 512.
    EXPECT_EQ(fresh.DisplayWindow.first, 0);
    EXPECT_EQ(fresh.DisplayWindow.last, 1023);
    EXPECT_EQ(fresh.CursorChannel, 512);
    EXPECT_EQ(f.Label1.text, "0ch");
    EXPECT_EQ(f.Label2.text, "1023ch");
    EXPECT_EQ(f.Label3.text, "512");
}

TEST_F(FileHandlers, A256ChannelSaveReadsBack)
{
    s.ChannelCount = 256;
    s.LogScale = 0;
    save(path("small.dat"));
    EXPECT_EQ(s.LogScale, 0); // a save does not touch the view
    // Expected size is a 1024-byte header plus 4 bytes per count: 1024 + 4 × 256 = 2048.
    EXPECT_EQ(test::readRaw(path("small.dat")).size(), 1024u + 1024u);
    s.ChannelCount = 4096;
    read(path("small.dat"));
    EXPECT_EQ(s.ChannelCount, 256);
    // Unlike the save, the read resets LogScale to 1; the cursor label 128 is 256 / 2.
    EXPECT_EQ(s.LogScale, 1);
    EXPECT_EQ(f.Label2.text, "255ch");
    EXPECT_EQ(f.Label3.text, "128");
}

// Fault: a refused file put its partial counts on display under its own name
// and said only "2560": it looked loaded.
TEST_F(FileHandlers, RefusedReadChangesNothingAndSaysWhy)
{
    // Something in every piece of state a refusal must leave alone.
    s.ChannelCount = 512;
    s.DisplayWindow = {10, 400};
    s.CursorChannel = 77;
    s.AcquisitionTimes.liveTime = 123;
    s.EnergyCalibration.Valid = 1;
    s.EnergyCalibration.Slope = 2.0f;
    s.RoiTable[4].lowCh = 44;
    s.McaHeader.presetTime = 999;
    s.LogScale = 0;
    setHeaderText(s.WorkingHeader.comment, "on display");
    viewMem(1);
    s.DataFileName = "shown.dat";
    s.LiveSpectrum.fill(7);
    const MemorySlot mem1 = s.mem(1);
    const SpectrumHeader header = s.WorkingHeader;

    // The header claims 2048 channels but 2560 counts follow; 2560 is five whole blocks of 512, so
    // the count is refused for disagreeing with the header, not for a ragged size.
    test::writeRaw(path("long.dat"), fileBytes(2048, 2048 + 512));
    read(path("long.dat"));

    // The message names both numbers so the operator can see why the file was refused.
    EXPECT_EQ(f.Edit1.text,
              "File Read Error ! header says 2048 channels but the file holds 2560 counts in whole blocks of 512");
    EXPECT_EQ(s.DataFileName, "shown.dat");
    EXPECT_EQ(s.WorkingHeader, header);
    EXPECT_EQ(s.ChannelCount, 512);
    EXPECT_EQ(s.DisplayWindow.first, 10);
    EXPECT_EQ(s.DisplayWindow.last, 400);
    EXPECT_EQ(s.CursorChannel, 77);
    EXPECT_EQ(s.AcquisitionTimes.liveTime, 123);
    EXPECT_EQ(s.EnergyCalibration.Slope, 2.0f);
    EXPECT_EQ(s.RoiTable[4].lowCh, 44);
    EXPECT_EQ(s.LogScale, 0);
    EXPECT_EQ(s.mem(1).counts, mem1.counts);
    EXPECT_EQ(s.mem(1).header, mem1.header);
    EXPECT_EQ(s.mem(1).name, mem1.name);
    EXPECT_TRUE(std::all_of(s.LiveSpectrum.begin(), s.LiveSpectrum.end(), [](std::int32_t c) { return c == 7; }));
}

TEST_F(FileHandlers, LongerFileWritesNothingAnywhere)
{
    test::writeRaw(path("huge.dat"), fileBytes(4096, 20000));
    // The whole state is copied so the check below can cover fields stored after LiveSpectrum; a
    // read of 20000 counts must not spill into them.
    const SharedState before = s;
    read(path("huge.dat"));
    EXPECT_NE(f.Edit1.text.find("too large for a spectrum file"), std::string::npos) << f.Edit1.text;
    // Neither the spectrum on display nor what lies after it in the state.
    EXPECT_EQ(s.LiveSpectrum, before.LiveSpectrum);
    // SmoothScratch and the slot 1 counts are checked because a read that overran the 4096-count
    // spectrum would land there first.
    EXPECT_EQ(s.SmoothScratch, before.SmoothScratch);
    EXPECT_EQ(s.mem(1).counts, before.mem(1).counts);
}

TEST_F(FileHandlers, RefusalTableThroughTheHandler)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* why; // what Edit1 says after "File Read Error ! "
    } cases[] = {
        {"512 surplus counts", fileBytes(2048, 2560), "header says 2048 channels but the file holds 2560 counts"},
        {"more than 4096 counts", fileBytes(4096, 5000), "more than 4096 counts (4608 in whole blocks)"},
        {"far more than 4096 counts", fileBytes(4096, 30000), "too large for a spectrum file"},
        {"shorter than the header", std::vector<std::uint8_t>(1000, 0x11), "shorter than"},
        {"fewer than 512 counts", fileBytes(512, 300), "holds 300 counts, not one whole block of 512"},
        {"256 channels, 300 counts", fileBytes(256, 300), "holds 300 counts, not one whole block of 512"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeRaw(path("bad.dat"), c.bytes);
        setHeaderText(s.WorkingHeader.comment, "x");
        const SpectrumHeader header = s.WorkingHeader;
        const Spectrum shown = s.LiveSpectrum;
        read(path("bad.dat"));
        EXPECT_EQ(f.Edit1.text.rfind("File Read Error ! ", 0), 0u) << f.Edit1.text;
        EXPECT_NE(f.Edit1.text.find(c.why), std::string::npos) << f.Edit1.text;
        EXPECT_EQ(s.WorkingHeader, header);
        EXPECT_EQ(s.LiveSpectrum, shown);
        // ChannelCount stays at the fixture's starting value of 2048 after every refusal.
        EXPECT_EQ(s.ChannelCount, 2048);
    }
}

TEST_F(FileHandlers, ReadStoresIntoTheSelectedSlotOnly)
{
    test::writeRaw(path("in.dat"), fileBytes(512, 512));
    // Slot 0 selects the analyser view, so a read there must leave all three memory slots
    // unchanged.
    for (int slot : {0, 1, 2, 3}) {
        SCOPED_TRACE(slot);
        SharedState fresh;
        fresh.io.dialogs = &dialogs;
        viewMem(slot);
        dialogs.openAnswers.push_back(path("in.dat"));
        Read1Click(fresh, f);
        ASSERT_EQ(fresh.ChannelCount, 512);
        for (int k = 1; k <= 3; ++k) {
            const MemorySlot& mem = fresh.mem(k);
            if (k == slot) {
                EXPECT_EQ(mem.name, "in.dat");
                EXPECT_EQ(mem.header, fresh.WorkingHeader);
                EXPECT_TRUE(std::equal(mem.counts.begin(), mem.counts.begin() + 512, fresh.LiveSpectrum.begin()));
                // The slot receives only the 512 counts in the file; from channel 512 on it keeps
                // the ramp it started with.
                EXPECT_EQ(mem.counts[512], 512); // the rest of the slot keeps its ramp
            } else {
                EXPECT_EQ(mem.name, "");
                // Slots that were not selected keep an empty name and their starting ramp, with
                // counts[c] equal to c.
                EXPECT_EQ(mem.counts[0], 0);
                EXPECT_EQ(mem.counts[5], 5);
            }
        }
    }
}

TEST_F(FileHandlers, LowerLevelClearsTheDisplayAndTheReceivingSlot)
{
    test::writeRaw(path("lld.dat"), fileBytes(1024, 1024));
    const auto fileCounts = test::rampCounts(1024);
    // SpcLld = 100 zeroes channels 0 to 99, both on display and in the receiving slot; channel 100
    // keeps the file's count.
    s.SpcLld = 100;
    viewMem(3);
    read(path("lld.dat"));
    for (std::size_t c = 0; c < 100; ++c) {
        ASSERT_EQ(s.LiveSpectrum[c], 0) << c;
        ASSERT_EQ(s.mem(3).counts[c], 0) << c;
    }
    EXPECT_EQ(s.LiveSpectrum[100], fileCounts[100]);
    EXPECT_EQ(s.mem(3).counts[100], fileCounts[100]);

    // A discriminator past the end clears what there is and no more.
    s.SpcLld = 100000;
    read(path("lld.dat"));
    EXPECT_EQ(s.LiveSpectrum[4095], 0);
    // A negative lower level clears nothing: channel 0 keeps the file's count.
    s.SpcLld = -5;
    read(path("lld.dat"));
    EXPECT_EQ(s.LiveSpectrum[0], fileCounts[0]);
}

TEST_F(FileHandlers, CalibrationTravelsWithTheFile)
{
    s.ChannelCount = 512;
    save(path("uncal.dat"));
    // An uncalibrated save writes calibMarker 1 and calibGain 0; a calibrated save writes
    // calibMarker 0 together with the slope and offset.
    EXPECT_EQ(s.WorkingHeader.calibMarker, 1.0f);
    EXPECT_EQ(s.WorkingHeader.calibGain, 0.0f);

    s.EnergyCalibration.Valid = 1;
    s.EnergyCalibration.Slope = 0.7f;
    s.EnergyCalibration.Offset = 1.5f;
    save(path("cal.dat"));
    EXPECT_EQ(s.WorkingHeader.calibMarker, 0.0f);

    s.EnergyCalibration = {};
    read(path("cal.dat"));
    EXPECT_EQ(s.EnergyCalibration.Valid, 1);
    EXPECT_EQ(s.EnergyCalibration.Slope, 0.7f);
    EXPECT_EQ(s.EnergyCalibration.Offset, 1.5f);

    // The slope is changed so the next check shows that reading an uncalibrated file keeps the
    // calibration already in force instead of clearing it.
    s.EnergyCalibration.Slope = 3.0f; // the calibration in force now
    read(path("uncal.dat"));
    EXPECT_EQ(s.EnergyCalibration.Valid, 1);
    EXPECT_EQ(s.EnergyCalibration.Slope, 3.0f);
}

TEST_F(FileHandlers, RoiColoursThroughAFile)
{
    s.ChannelCount = 512;
    // Fault: yellow came back white, fuchsia red, blue black.
    const std::int32_t colours[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x0000FFFF, 0x00FF00FF, 0x00808080};
    for (std::size_t j = 0; j < std::size(colours); ++j)
        s.RoiTable[j].color = colours[j];
    save(path("roi.dat"));
    // Every colour is overwritten with another value before the read, so a match afterwards can
    // only come from the file.
    for (std::size_t j = 0; j < std::size(colours); ++j)
        s.RoiTable[j].color = 12345;
    read(path("roi.dat"));
    for (std::size_t j = 0; j < std::size(colours); ++j)
        EXPECT_EQ(s.RoiTable[j].color, colours[j]) << j;
}

TEST_F(FileHandlers, LongTextsInAFileAreCut)
{
    std::vector<std::uint8_t> b = fileBytes(512, 512);
    // The 64 bytes from offset 774 cover both the comment field and the sample id field with no
    // terminator; each comes back cut to 31 characters.
    std::fill(b.begin() + 774, b.begin() + 838, std::uint8_t{'w'});
    test::writeRaw(path("texts.dat"), b);
    read(path("texts.dat"));
    EXPECT_EQ(headerText(s.WorkingHeader.comment), std::string(31, 'w'));
    EXPECT_EQ(headerText(s.WorkingHeader.sampleId), std::string(31, 'w'));
}

TEST_F(FileHandlers, FileThatCannotBeOpenedIsReported)
{
    const auto live = s.LiveSpectrum;
    const std::string name = s.DataFileName;
    read(path("absent.dat"));
    // An open failure is reported as a read error and leaves the name and the counts on display as
    // they were.
    EXPECT_EQ(f.Edit1.text.rfind("File Read Error ! cannot open the file", 0), 0u) << f.Edit1.text;
    EXPECT_EQ(s.DataFileName, name);
    EXPECT_EQ(s.LiveSpectrum, live);
    EXPECT_EQ(s.ChannelCount, 2048);
}

TEST_F(FileHandlers, TheReadoutNamesAWrittenFileAtOnce)
{
    s.ChannelCount = 512;
    for (auto click : {Write1Click, SaveSpecClick}) {
        s.DataFileName = "old.dat";
        PaintBox1Paint(s, f);
        // The image is captured after a paint with the old name, so any change must come from the
        // save itself.
        const QImage before = s.surfaces.PaintBox.image();
        dialogs.saveAnswers.push_back(path("new.dat"));
        click(s, f);
        const QImage after = s.surfaces.PaintBox.image();
        EXPECT_NE(after, before);
        // Repainting after the save gives the same image, so the new name was already part of the
        // state when the click drew.
        PaintBox1Paint(s, f); // what any later redraw shows is there already
        EXPECT_EQ(s.surfaces.PaintBox.image(), after);
    }
}

TEST_F(FileHandlers, ReadSpecClickClearsResultsAndReadsIntoMem1)
{
    s.ResultsShown = 1;
    s.RoiTable[0].on = 1;
    s.RoiTable[1].on = 1;
    s.RoiTable[2].on = 1;
    // A sample saved with region 0: the region stays on over it.
    std::vector<std::uint8_t> bytes = fileBytes(2048, 2048);
    // Byte offsets 94 and 294 hold the low and high bounds of region 0; only region 0 gets
    // non-zero bounds from the file.
    bytes[94] = 10;  // roiLow[0]
    bytes[294] = 20; // roiHigh[0]
    test::writeRaw(path("sample.dat"), bytes);

    dialogs.openAnswers.push_back(path("sample.dat"));
    ReadSpecClick(s, f);

    // ReadSpecClick hides the results, switches the view to slot 1 and reads into it; regions 1
    // and 2 have no bounds in the file and are switched off.
    EXPECT_EQ(s.ResultsShown, 0);
    EXPECT_EQ(s.RoiTable[0].on, 1);
    EXPECT_EQ(s.RoiTable[1].on, 0);
    EXPECT_EQ(s.RoiTable[2].on, 0);
    EXPECT_TRUE(f.Mem1Spec.checked);
    EXPECT_FALSE(f.McaMem.checked);
    EXPECT_EQ(s.mem(1).name, "sample.dat");
    EXPECT_EQ(s.mem(1).header.channels, 2048);
    EXPECT_EQ(s.ChannelCount, 2048);
}

TEST_F(FileHandlers, ReadSpecClickCancelledStillShowsMem1)
{
    s.mem(1).header.channels = 512;
    s.mem(1).name = "earlier.dat";
    s.mem(1).counts[3] = -7;
    // With no open answer queued the dialog is cancelled, yet slot 1 is still shown: its name, its
    // 512 channels and its counts reach the display.
    ReadSpecClick(s, f);
    EXPECT_EQ(s.DataFileName, "earlier.dat");
    EXPECT_EQ(s.ChannelCount, 512);
    EXPECT_EQ(s.LiveSpectrum[3], -7);
    EXPECT_TRUE(f.Mem1Spec.checked);
}

TEST_F(FileHandlers, ViewingASlotCopiesItsSpectrumAndHeader)
{
    MemorySlot& mem = s.mem(2);
    mem.name = "bg.dat";
    mem.header.channels = 1024;
    mem.header.liveTime = 42;
    mem.header.roiLow[0] = 9;
    mem.counts.fill(5);
    s.LiveSpectrum.fill(1); // the plot shows 5 at the cursor only if redrawn after the copy
    s.DisplayWindow = {3, 300};
    s.CursorChannel = 10;
    f.Label7.text = "";

    Mem2SpecClick(s, f);
    // Label7 shows the count at cursor channel 10; it reads 5, not 1, only if the plot was redrawn
    // after the slot was copied.
    EXPECT_EQ(f.Label7.text, "5"); // redrawn: the count at the cursor

    EXPECT_EQ(s.DataFileName, "bg.dat");
    EXPECT_EQ(s.WorkingHeader, mem.header);
    EXPECT_EQ(s.ChannelCount, 1024);
    EXPECT_EQ(s.LiveSpectrum[1023], 5);
    // Only the slot's 1024 channels are copied; channel 1024 keeps the old display value of 1.
    EXPECT_EQ(s.LiveSpectrum[1024], 1);
    EXPECT_EQ(s.AcquisitionTimes.liveTime, 42);
    EXPECT_EQ(s.RoiTable[0].lowCh, 9);
    EXPECT_EQ(s.DisplayWindow.first, 3); // the window stays
}

TEST_F(FileHandlers, ViewingAnEmptyOrDamagedSlotMovesNoCount)
{
    s.EnergyCalibration.Valid = 1;
    s.EnergyCalibration.Slope = 4.0f;
    s.RoiTable[0].lowCh = 50;
    s.LiveSpectrum.fill(8);
    // An empty slot sets the channel count to 0 and its bounds reset region 0, but no count is
    // copied and the calibration is left alone.
    Mem3SpecClick(s, f); // never received a spectrum
    EXPECT_EQ(s.ChannelCount, 0);
    EXPECT_EQ(s.LiveSpectrum[0], 8);
    EXPECT_EQ(s.RoiTable[0].lowCh, 0);
    EXPECT_EQ(s.EnergyCalibration.Slope, 4.0f);

    // A negative channel count copies nothing.
    s.mem(1).header.channels = -3;
    Mem1SpecClick(s, f);
    EXPECT_EQ(s.LiveSpectrum[0], 8);
    s.mem(1).header.channels = 30000; // more than a spectrum holds: copy the 4096 there are
    Mem1SpecClick(s, f);
    // A count above 4096 is clamped, so all 4096 channels are copied from the slot's ramp and
    // channel 4095 reads 4095.
    EXPECT_EQ(s.LiveSpectrum[4095], 4095);
}

} // namespace
} // namespace detkit
