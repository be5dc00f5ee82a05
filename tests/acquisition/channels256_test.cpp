// SPDX-License-Identifier: GPL-3.0-or-later
// 256 channels mean the same thing whatever size the analyser had before:
// the analyser runs at 512 and the host sums channel pairs, so the spectrum
// spans the full energy range, and the rate is the analyser's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "acquisition/acquisition_control.h"
#include "acquisition/mca_setup_click.h"
#include "device/protocol.h"
#include "device/sim/nai_spectrum.h"
#include "device/sim_link.h"
#include "display/x_axis.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

void setUp(SimLink& link, ScriptedDialogs& dialogs, int channels)
{
    dialogs.mcaSetUp = [=](McaSettings& m) {
        m.channels = channels;
        m.presetTime = 36000;
        return true;
    };
    Button10Click(link.s, link.f);
}

void acquire(SimLink& link, int ticks)
{
    McaClearClick(link.s, link.f);
    McaStartClick(link.s, link.f);
    for (int i = 0; i < ticks && link.f.Timer1.enabled; ++i) {
        link.clock.advance(link.f.Timer1.interval);
        Timer1Timer(link.s, link.f);
    }
}

class After : public ::testing::TestWithParam<int> {};

TEST_P(After, AnotherSize256ChannelsSpanTheFullRange)
{
    SimLink link;
    ScriptedDialogs dialogs;
    link.s.io.dialogs = &dialogs;
    setUp(link, dialogs, GetParam());
    acquire(link, 20);
    McaStopClick(link.s, link.f);

    setUp(link, dialogs, 256);
    EXPECT_EQ(link.sim.memoryChannels(), 512);
    acquire(link, 300); // 30 s
    ASSERT_EQ(link.s.Acquiring, 1);
    const float rate = link.s.CountRate;
    McaStopClick(link.s, link.f);
    ASSERT_EQ(ReadSpectrum(link.s), 1);

    const auto memory = link.sim.counts();
    for (std::size_t c = 0; c < 256; ++c)
        ASSERT_EQ(link.s.LiveSpectrum[c], memory[2 * c] + memory[2 * c + 1]) << c;
    const std::int64_t shown =
        std::accumulate(link.s.LiveSpectrum.begin(), link.s.LiveSpectrum.begin() + 256, std::int64_t{0});
    EXPECT_EQ(shown, link.sim.totalCounts()); // every event, not one slice of a larger memory
    // The Cs-137 photopeak where the full range puts it.
    const int expected = static_cast<int>(661.7 / (kSimFullScaleKeV / 256));
    const auto from = link.s.LiveSpectrum.begin() + expected - 10;
    EXPECT_NEAR(std::max_element(from, from + 20) - link.s.LiveSpectrum.begin(), expected, 2);
    // The rate shown is the analyser's over the whole range.
    const double trueKcps = static_cast<double>(link.sim.totalCounts()) / link.sim.elapsedMs();
    EXPECT_NEAR(rate, trueKcps, 0.4 * trueKcps);
}

INSTANTIATE_TEST_SUITE_P(Sizes, After, ::testing::Values(512, 1024, 2048, 4096));

// Fault: the analyser's window and cursor (in its 512 channels) were taken as
// ours: the view read "0ch ... 511ch" with the spectrum in its left half, and
// a press on the right half put the cursor at 255.
TEST(Channels256, TheViewAndTheCursorAreInTheHostsChannels)
{
    SimLink link;
    ScriptedDialogs dialogs;
    link.s.io.dialogs = &dialogs;
    setUp(link, dialogs, 256);
    acquire(link, 20);
    ASSERT_EQ(link.s.Acquiring, 1);
    EXPECT_EQ(link.s.DisplayWindow.first, 0);
    EXPECT_EQ(link.s.DisplayWindow.last, 255);
    EXPECT_EQ(link.f.Label1.text, "0ch");
    EXPECT_EQ(link.f.Label2.text, "255ch");

    // Two columns to a channel: column 300 is channel 150, and 150 stays over the next tick.
    PaintBox1MouseDown(link.s, link.f, MouseButton::mbLeft, 16 + 300, 0);
    EXPECT_EQ(link.s.CursorChannel, 150);
    link.clock.advance(link.f.Timer1.interval);
    Timer1Timer(link.s, link.f);
    EXPECT_EQ(link.s.CursorChannel, 150);
    EXPECT_EQ(link.f.Label3.text, "150");
    PaintBox1MouseDown(link.s, link.f, MouseButton::mbLeft, 16 + 511, 0);
    EXPECT_EQ(link.s.CursorChannel, 255);
    McaStopClick(link.s, link.f);
}

} // namespace
} // namespace detkit
