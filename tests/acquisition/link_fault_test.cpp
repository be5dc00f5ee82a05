// SPDX-License-Identifier: GPL-3.0-or-later
// The faults of a real USB link during an acquisition, on the FT232R link
// model and the simulator's fault injection: a mute analyser, a pulled cable,
// a re-plugged analyser with an empty memory, a reply 3110 ms late. None may
// lose what was measured or keep the program polling for ever.

#include <gtest/gtest.h>

#include <algorithm>

#include <QTemporaryDir>

#include "acquisition/acquisition_control.h"
#include "device/exchange.h"
#include "device/protocol.h"
#include "device/usb_link.h"
#include "formats/spectrum_file.h"
#include "spectra/file_handlers.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

class LinkFault : public ::testing::Test {
  protected:
    LinkFault()
    {
        link.s.io.dialogs = &dialogs;
        McaStartClick(s, f);
        EXPECT_EQ(s.Acquiring, 1);
        for (int i = 0; i < 10; ++i)
            tick();
        EXPECT_GT(s.StatusBlock.totalCounts(), 0);
    }
    // One tick of Timer1 while it is enabled; false once it is not.
    bool tick()
    {
        if (!f.Timer1.enabled)
            return false;
        link.clock.advance(f.Timer1.interval);
        Timer1Timer(s, f);
        return true;
    }
    // What the operator sees and may save: it must survive the fault.
    struct Shown {
        Spectrum spectrum;
        std::int32_t realTime;
        std::int32_t liveTime;
        std::int32_t total;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const
    {
        return {s.LiveSpectrum, s.AcquisitionTimes.realTime, s.AcquisitionTimes.liveTime, s.StatusBlock.totalCounts()};
    }
    void expectPollingEnded(const char* message)
    {
        EXPECT_EQ(s.Acquiring, 0);
        EXPECT_FALSE(f.Timer1.enabled);
        EXPECT_EQ(f.Edit1.text, message);
        EXPECT_FALSE(tick());
    }

    UsbLink link;
    ScriptedDialogs dialogs;
    SharedState& s = link.s;
    Form& f = link.f;
};

TEST_F(LinkFault, MuteAnalyserEndsPollingAfterOneTimeOut)
{
    const Shown before = shown();
    link.sim.injectReplyFault(ReplyFault::noReply, "", -1);
    const std::int64_t t0 = link.clock.monotonicMs();
    ASSERT_TRUE(tick());
    // One time-out, not one per exchange: the status is not asked after a dead spectrum read.
    EXPECT_LE(link.clock.monotonicMs() - t0, f.Timer1.interval + kReplyTimeoutMs + 3 * kQuietLineMs);
    expectPollingEnded(kNoResponseMessage);
    EXPECT_EQ(shown(), before);
}

TEST_F(LinkFault, StopToAMuteAnalyserEndsPollingAtOnce)
{
    link.sim.injectReplyFault(ReplyFault::noReply, "", -1);
    McaStopClick(s, f);
    expectPollingEnded(kNoResponseMessage);
}

TEST_F(LinkFault, PulledCableKeepsTheDataAndAReplugWorks)
{
    const Shown before = shown();
    link.sim.injectReplyFault(ReplyFault::unplug, "$R5;");
    const std::int64_t t0 = link.clock.monotonicMs();
    ASSERT_TRUE(tick());
    EXPECT_LT(link.clock.monotonicMs() - t0, f.Timer1.interval + 100); // a dead cable fails at once
    expectPollingEnded(kNoResponseMessage);
    EXPECT_EQ(shown(), before);

    // What was measured can be saved.
    QTemporaryDir dir;
    const std::string path = dir.filePath("before-unplug.dat").toStdString();
    dialogs.saveAnswers.push_back(path);
    SaveSpecClick(s, f);
    const ReadResult saved = readSpectrumFile(path);
    ASSERT_TRUE(saved.ok) << saved.reason;
    EXPECT_TRUE(std::equal(saved.counts.begin(), saved.counts.end(), before.spectrum.begin()));
    EXPECT_EQ(saved.header.realTime, before.realTime);

    // Plugged in again, OpenMCA gives a new handle and commands reach the analyser.
    McaOpenClick(s, f);
    EXPECT_EQ(f.Edit2.text, "Error"); // still out
    link.sim.plugIn();
    McaOpenClick(s, f);
    EXPECT_EQ(f.Edit2.text, "1");
    EXPECT_TRUE(f.McaStart.enabled);
    EXPECT_EQ(SetCursor(s, 100), 1);
    EXPECT_EQ(link.sim.display().cursor(), 100);
}

TEST_F(LinkFault, ReplugWithAnEmptiedMemoryDoesNotOverwriteTheSpectrum)
{
    link.sim.injectReplyFault(ReplyFault::unplug, "$R0;");
    ASSERT_TRUE(tick());
    const Shown before = shown();
    link.sim.plugIn();
    McaOpenClick(s, f);
    ASSERT_EQ(f.Edit2.text, "1");
    // The operator starts again; the analyser starts from nothing.
    McaStartClick(s, f);
    ASSERT_EQ(s.Acquiring, 1);
    ASSERT_TRUE(tick());
    expectPollingEnded(kAnalyserResetMessage);
    EXPECT_EQ(shown(), before);

    // A Clear from here says the old spectrum may go: the next start takes the analyser's.
    McaClearClick(s, f);
    McaStartClick(s, f);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(tick());
    EXPECT_EQ(s.Acquiring, 1);
    EXPECT_LT(s.StatusBlock.totalCounts(), before.total);
    EXPECT_EQ(s.AcquisitionTimes.realTime, s.StatusBlock.elapsed() / 10);
}

// A status reply 3110 ms late: the tick that waited for it ends polling; when
// the operator starts again at once it arrives during the spectrum read, and no
// block of that read may be taken from it.
TEST_F(LinkFault, AReplyLateBy3110msIsNeverTakenForABlock)
{
    s.ChannelCount = 4096; // a read long enough for the late reply to land in it
    ASSERT_EQ(SetMemorySize(s, 4096), 1);
    ASSERT_EQ(ClearMca(s), 1);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(tick());
    link.sim.setLateReplyMs(3110);
    link.sim.injectReplyFault(ReplyFault::lateReply, "$R0;");
    const Shown before = shown();
    ASSERT_TRUE(tick());
    expectPollingEnded(kNoResponseMessage);
    EXPECT_EQ(shown(), before);

    McaStartClick(s, f);
    ASSERT_EQ(s.Acquiring, 1);
    link.sim.clearCommandLog();
    Timer1Timer(s, f);          // at once: the late bytes come during this read ...
    EXPECT_EQ(shown(), before); // ... which is not taken
    EXPECT_LT(link.sim.commandsReceived().size(), 32u);
    EXPECT_EQ(s.Acquiring, 1); // the analyser answers: only a lost link ends polling
    for (int i = 0; i < 4; ++i) {
        const Spectrum last = s.LiveSpectrum;
        Timer1Timer(s, f);
        const auto counts = link.sim.counts();
        // Whatever a tick took lies between the last read and the analyser's memory now.
        for (std::size_t c = 0; c < 4096; ++c) {
            ASSERT_LE(last[c], s.LiveSpectrum[c]) << "tick " << i << " channel " << c;
            ASSERT_LE(s.LiveSpectrum[c], counts[c]) << "tick " << i << " channel " << c;
        }
    }
    EXPECT_EQ(s.Acquiring, 1);
    EXPECT_GT(s.StatusBlock.totalCounts(), before.total);
}

} // namespace
} // namespace detkit
