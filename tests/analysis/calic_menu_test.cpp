// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <numeric>

#include "analysis/calic_menu.h"
#include "analysis_fixture.h"

namespace detkit {
namespace {

using CalicMenu = test::AnalysisFixture;

// Drives the menu handlers on the fixture's state s and form f, then checks the live spectrum, the
// three memories and the selection buttons. The tests cover compression, smoothing, background
// subtraction with real-time scaling, and the peak-find copy into memory 2. Memories a handler
// must leave alone are compared against copies taken before the call.
TEST_F(CalicMenu, CompressionStoresIntoTheSelectedMemoryFromChannelTenUp)
{
    s.ChannelCount = 2048;
    // Channels hold 1, 2, 3 and so on, so each compressed channel shows which pair was summed:
    // channel 0 gets 1 + 2 = 3, and channel 1023 gets 2047 + 2048 = 4095.
    std::iota(s.LiveSpectrum.begin(), s.LiveSpectrum.begin() + 2048, 1);
    s.mem(1).counts.fill(-9);
    f.McaMem.checked = false;
    f.Mem1Spec.checked = true;
    DataComp1Click(s, f);
    EXPECT_EQ(s.ChannelCount, 2048);
    EXPECT_EQ(s.LiveSpectrum[0], 3);
    EXPECT_EQ(s.LiveSpectrum[1023], 4 * 1023 + 3);
    // The upper half is zeroed while ChannelCount stays at 2048.
    EXPECT_EQ(s.LiveSpectrum[1024], 0);
    for (std::size_t c = 0; c < 10; ++c)
        EXPECT_EQ(s.mem(1).counts[c], -9) << c; // never written
    for (std::size_t c = 10; c < 2048; ++c)
        ASSERT_EQ(s.mem(1).counts[c], s.LiveSpectrum[c]) << c;
    // Index 2048 lies past the copied range, so the copy stops at the channel count.
    EXPECT_EQ(s.mem(1).counts[2048], -9);
    EXPECT_EQ(s.mem(2).counts[100], 100); // the start-up ramp, untouched
}

TEST_F(CalicMenu, WithMcaSelectedOnlyTheDisplayChanges)
{
    s.ChannelCount = 1024;
    s.LiveSpectrum.fill(0);
    s.LiveSpectrum[500] = 2000;
    // Copies the memories by value, for comparison after the call.
    const auto memories = s.Memory;
    DataSmmth(s, f);
    EXPECT_LT(s.LiveSpectrum[500], 2000);
    EXPECT_GT(s.LiveSpectrum[499], 0);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(s.Memory[k].counts, memories[k].counts);
}

TEST_F(CalicMenu, BackgroundSubtractionDoublesAHalfLengthBackground)
{
    s.ChannelCount = 2048;
    // The sample goes in memory 1 with real time 36000; the background goes in memory 2, measured
    // for half that time.
    putSample(1, std::vector<std::int32_t>(2048, 100), 2048, 36000);
    putSample(2, std::vector<std::int32_t>(2048, 30), 2048, 18000);
    s.WorkingHeader = test::headerOf(2048, 36000);
    s.WorkingHeader.comment[0] = 'W';
    EXPECT_TRUE(BGSubtruct1Click(s, f));
    // The background is scaled by 36000 / 18000 = 2 and written back into memory 2: 30 × 2 = 60.
    EXPECT_EQ(s.mem(2).counts[0], 60);
    EXPECT_EQ(s.mem(2).counts[2047], 60);
    // Memory 3 holds the sample minus the scaled background: 100 − 60 = 40.
    EXPECT_EQ(s.mem(3).counts[1000], 40);
    EXPECT_EQ(s.mem(3).header.comment[0], 'W'); // the header on display at that moment
    EXPECT_TRUE(f.Mem3Spec.checked);
    EXPECT_FALSE(f.McaMem.checked);
    EXPECT_EQ(s.LiveSpectrum[1000], 40); // memory 3 went on display

    // With memory 3 already selected the display is left alone.
    s.LiveSpectrum.fill(7);
    // Equal real times now give a factor of 1, so memory 2's 60 is subtracted unchanged.
    s.mem(2).header.realTime = 36000;
    EXPECT_TRUE(BGSubtruct1Click(s, f));
    EXPECT_EQ(s.mem(3).counts[1000], 40); // 100 - 60 x 1
    EXPECT_EQ(s.LiveSpectrum[1000], 7);
}

TEST_F(CalicMenu, ABackgroundWithoutRealTimeIsNotScaled)
{
    s.ChannelCount = 2048;
    putSample(1, std::vector<std::int32_t>(2048, 100), 2048, 36000);
    putSample(2, std::vector<std::int32_t>(2048, 30), 2048, 0);
    const auto memories = s.Memory;
    // The real-time check fails before any memory is written.
    EXPECT_FALSE(BGSubtruct1Click(s, f));
    EXPECT_EQ(f.Edit1.text, "Error ! BG RealTime 0");
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(s.Memory[k].counts, memories[k].counts);
}

TEST_F(CalicMenu, PeakFindCopiesTheLowChannelsIntoMemoryTwo)
{
    // The length of the copy does not follow ChannelCount.
    s.ChannelCount = 256; // whatever the channel count
    std::iota(s.LiveSpectrum.begin(), s.LiveSpectrum.end(), 1);
    s.mem(2).counts.fill(-1);
    PeakFund(s, f);
    EXPECT_EQ(s.mem(2).counts[25], -1);
    // LiveSpectrum[0], which holds 1, lands at index 26, so channels 0 to 1023 map to 26 to 1049.
    EXPECT_EQ(s.mem(2).counts[26], 1);
    EXPECT_EQ(s.mem(2).counts[1049], 1024);
    EXPECT_EQ(s.mem(2).counts[1050], -1);
    EXPECT_EQ(s.mem(2).header.channels, 0);
}

} // namespace
} // namespace detkit
