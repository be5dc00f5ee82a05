// SPDX-License-Identifier: GPL-3.0-or-later
// The window's commands through the link: a slow read holds the commands
// pressed meanwhile, which then go out in order, once each; a mute analyser
// on the real link thread keeps the UI side free and Stop ends polling at
// once; closing waits only for the exchange in flight; a whole measurement on
// the link thread ends exactly as one run inline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "acquisition/acquisition_control.h"
#include "acquisition/link_session.h"
#include "acquisition/mca_setup_click.h"
#include "acquisition/preset_progress.h"
#include "device/commands.h"
#include "device/owned_driver.h"
#include "device/protocol.h"
#include "device/sim_link.h"
#include "display/x_axis.h"
#include "support/link_executors.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

using test::Gate;
using test::HeldExecutor;
using test::LinkInbox;

long count(const std::vector<std::string>& log, std::string_view command)
{
    return std::count(log.begin(), log.end(), std::string(command));
}

std::int64_t totalOf(const SharedState& s)
{
    std::int64_t total = 0;
    for (int i = 0; i < s.ChannelCount; ++i)
        total += s.LiveSpectrum[static_cast<std::size_t>(i)];
    return total;
}

TEST(LinkSession, CommandsPressedDuringARead)
{
    SimLink link;
    SharedState& s = link.s;
    Form& f = link.f;
    HeldExecutor held;
    LinkSession session(s, f, held);
    session.submit(McaStartRequest);
    held.finishAll();
    ASSERT_EQ(s.Acquiring, 1);
    link.clock.advance(5000);
    link.sim.clearCommandLog();

    session.tick();
    session.tick(); // no second read while one is out
    EXPECT_EQ(held.held(), 1u);
    EXPECT_FALSE(f.Timer1.enabled);

    session.submit(McaClearRequest);
    session.submit(ExpandRequest); // the analyser drives the display: its window goes out and is read back
    session.stop();
    session.submit(McaStartRequest);
    // Stop has ended the host's polling already; nothing has reached the analyser.
    EXPECT_FALSE(f.Timer1.enabled);
    EXPECT_TRUE(link.sim.commandsReceived().empty());
    EXPECT_EQ(held.held(), 1u);

    held.finishAll();
    const std::vector<std::string>& sent = link.sim.commandsReceived();
    ASSERT_GE(sent.size(), 6u);
    const std::vector<std::string> last(sent.end() - 5, sent.end());
    EXPECT_EQ(last, (std::vector<std::string>{"$C;", "$E;", "$R0;", "$S;", "$G;"}));
    for (std::string_view c : {kClearMcaCommand, kExpandCommand, kStopCommand, kStartMcaCommand})
        EXPECT_EQ(count(sent, c), 1) << c;
    EXPECT_EQ(count(sent, kReadStatusCommand), 2); // the tick's and the window's
    // The read was taken before the Clear: the spectrum shown is the cleared one.
    EXPECT_EQ(totalOf(s), 0);
    EXPECT_EQ(s.AnalyserProgress.totalCounts, 0);
    // The second Start took: polling runs again.
    EXPECT_EQ(s.Acquiring, 1);
    EXPECT_TRUE(f.Timer1.enabled);
    EXPECT_TRUE(session.queue().idle());
    EXPECT_FALSE(session.tickPending());
}

// The link's clock, whose waits can be held at a gate: an exchange to a mute
// analyser then stays in flight until the test lets it go on.
class GatedClock final : public Clock {
  public:
    GatedClock(Clock& inner, Gate& gate) : inner_(inner), gate_(gate) {}
    LocalDateTime now() const override { return inner_.now(); }
    std::int64_t monotonicMs() const override { return inner_.monotonicMs(); }
    void sleepMs(int ms) override
    {
        gate_.wait();
        inner_.sleepMs(ms);
    }

  private:
    Clock& inner_;
    Gate& gate_;
};

class MuteOnTheLinkThread : public ::testing::Test {
  protected:
    MuteOnTheLinkThread()
    {
        session.submit(McaStartRequest);
        EXPECT_TRUE(inbox.runUntil([&] { return session.queue().idle(); }));
        EXPECT_EQ(s.Acquiring, 1);
        for (int i = 0; i < 3; ++i) {
            link.clock.advance(f.Timer1.interval);
            session.tick();
            EXPECT_TRUE(inbox.runUntil([&] { return !session.tickPending(); }));
        }
        before = s.LiveSpectrum;
        EXPECT_GT(totalOf(s), 0);
        // From here every wait of the link stands at the gate.
        link.sim.injectReplyFault(ReplyFault::noReply, "", -1);
        s.io.clock = &gated;
        link.sim.clearCommandLog();
    }

    SimLink link;
    SharedState& s = link.s;
    Form& f = link.f;
    Gate gate;
    GatedClock gated{link.clock, gate};
    LinkInbox inbox;
    std::unique_ptr<ThreadLinkExecutor> executor = std::make_unique<ThreadLinkExecutor>(inbox.deliver());
    LinkSession session{s, f, *executor};
    Spectrum before{};
};

TEST_F(MuteOnTheLinkThread, TheWindowStaysFreeAndStopEndsPollingAtOnce)
{
    session.tick(); // returns while the read waits on the mute analyser
    gate.waitReached();
    EXPECT_TRUE(session.tickPending());
    EXPECT_EQ(s.Acquiring, 1);

    session.stop();
    EXPECT_FALSE(f.Timer1.enabled);
    EXPECT_EQ(session.queue().waiting(), 1u); // the "$S;" only

    gate.open();
    ASSERT_TRUE(inbox.runUntil([&] { return session.queue().idle(); }));
    EXPECT_FALSE(gate.timedOut());
    EXPECT_EQ(s.Acquiring, 0);
    EXPECT_FALSE(f.Timer1.enabled);
    EXPECT_EQ(f.Edit1.text, kNoResponseMessage);
    EXPECT_EQ(s.LiveSpectrum, before); // what was measured stays
    const std::vector<std::string> sent = link.sim.commandsReceived();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), kStopCommand);
    EXPECT_EQ(count(sent, kStopCommand), 1);
    // Polling has ended: a late timer event asks for nothing.
    session.tick();
    EXPECT_TRUE(session.queue().idle());
    EXPECT_EQ(link.sim.commandsReceived(), sent);
}

TEST_F(MuteOnTheLinkThread, ClosingWaitsOnlyForTheExchangeInFlight)
{
    session.tick();
    gate.waitReached();
    session.submit(McaClearRequest);
    session.stop();
    const std::int64_t t0 = link.clock.monotonicMs();
    std::thread opener([&] { gate.open(); });
    executor.reset(); // the window closes
    opener.join();
    // The read ran to its time-out; the Clear and the Stop never went out.
    EXPECT_LE(link.clock.monotonicMs() - t0, kReplyTimeoutMs + 4 * kQuietLineMs);
    const std::vector<std::string>& sent = link.sim.commandsReceived();
    EXPECT_EQ(count(sent, kClearMcaCommand), 0);
    EXPECT_EQ(count(sent, kStopCommand), 0);
    EXPECT_EQ(s.LiveSpectrum, before);
    EXPECT_FALSE(gate.timedOut());
}

// A 4096-channel acquisition on the real link thread whose driver answers
// that thread only (as the window's does), with every wait of the link held
// at a gate once `hold()` is called: a read then stays out as long as the test wants.
class HeldReadOnTheLinkThread : public ::testing::Test {
  protected:
    HeldReadOnTheLinkThread()
    {
        s.io.dialogs = &dialogs;
        dialogs.mcaSetUp = [](McaSettings& m) {
            m.channels = 4096;
            m.presetTime = 600; // 60 s
            return true;
        };
        Button10Click(s, f);
        EXPECT_EQ(s.ChannelCount, 4096);
        s.io.driver = &owned;
        owned.setOwner(executor->threadId());
        session.submit(McaStartRequest);
        EXPECT_TRUE(inbox.runUntil([&] { return session.queue().idle(); }));
        EXPECT_EQ(s.Acquiring, 1);
        for (int i = 0; i < 28; ++i) { // 2.8 s counted
            link.clock.advance(f.Timer1.interval);
            session.tick();
            EXPECT_TRUE(inbox.runUntil([&] { return !session.tickPending(); }));
        }
        EXPECT_GE(s.StatusBlock.elapsed(), 280);
        link.sim.clearCommandLog();
    }
    // From here every wait of the link stands at the gate until it opens.
    void hold() { s.io.clock = &gated; }

    SimLink link{slowReplies()};
    SharedState& s = link.s;
    Form& f = link.f;
    ScriptedDialogs dialogs;
    OwnedDriver owned{link.sim};
    Gate gate;
    GatedClock gated{link.clock, gate};
    LinkInbox inbox;
    std::unique_ptr<ThreadLinkExecutor> executor =
        std::make_unique<ThreadLinkExecutor>(inbox.deliver(), [this] { owned.cancel(); });
    LinkSession session{s, f, *executor};

  private:
    // Every reply takes a millisecond, so each exchange waits on the clock.
    static SimulatedAnalyserOptions slowReplies()
    {
        SimulatedAnalyserOptions o = instantReplies();
        o.latencyPerExchangeMs = 1;
        return o;
    }
};

// The preset lowered below the time already counted while a tick's read is
// out: the window's side returns at once, the driver is never called from it,
// the next tick reads the end on the link, and both times are what the
// analyser counted.
TEST_F(HeldReadOnTheLinkThread, APresetLoweredDuringTheReadEndsOnTheLink)
{
    hold();
    session.tick();
    gate.waitReached();
    dialogs.mcaSetUp = [](McaSettings& m) {
        m.presetTime = 10; // 1 s, below the 2.8 s counted
        return true;
    };
    const auto t0 = std::chrono::steady_clock::now();
    if (AskMcaSetUp(s))
        session.submit(McaSetUpRequest); // as the window's OK does
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    gate.open();
    ASSERT_TRUE(inbox.runUntil([&] { return session.queue().idle(); }));
    // The read that was out is taken as a running tick; nothing went out from here.
    EXPECT_EQ(owned.refusedCalls(), 0);
    EXPECT_EQ(s.Acquiring, 1);
    EXPECT_NE(f.Edit1.text, kSpectrumReadError);
    EXPECT_EQ(count(link.sim.commandsReceived(), kStopCommand), 0);
    // The analyser kept its memory: only the preset went out.
    EXPECT_EQ(count(link.sim.commandsReceived(), "$M32;"), 0);

    link.clock.advance(f.Timer1.interval);
    session.tick();
    ASSERT_TRUE(inbox.runUntil([&] { return session.queue().idle(); }));
    EXPECT_EQ(owned.refusedCalls(), 0);
    EXPECT_EQ(s.Acquiring, 0);
    EXPECT_FALSE(link.sim.acquiring());
    EXPECT_EQ(f.Edit1.text, kPresetReachedMessage);
    EXPECT_EQ(count(link.sim.commandsReceived(), kStopCommand), 1);
    // Real time is what the analyser counted, not the new preset; live time under it.
    const std::int32_t elapsed = s.StatusBlock.elapsed();
    EXPECT_GE(elapsed, 290);
    EXPECT_EQ(s.AcquisitionTimes.realTime, elapsed / 10);
    EXPECT_LE(s.AcquisitionTimes.liveTime, s.AcquisitionTimes.realTime);
    EXPECT_GT(s.AcquisitionTimes.liveTime, s.AcquisitionTimes.realTime - 5);
    EXPECT_GT(totalOf(s), 0);
    // The last spectrum read on the link, before its stop: none of it past the analyser's memory.
    const auto counts = link.sim.counts();
    for (std::size_t c = 0; c < 4096; ++c)
        ASSERT_LE(s.LiveSpectrum[c], counts[c]) << c;
}

// The window's thread may not reach the driver: a call from it is refused,
// counted, and never reaches the analyser.
TEST_F(HeldReadOnTheLinkThread, TheDriverRefusesEveryThreadButTheLinks)
{
    const std::int64_t elapsedBefore = s.StatusBlock.elapsed();
    EXPECT_EQ(ReadStatus(s), 0);
    EXPECT_EQ(s.StatusBlock.elapsed(), elapsedBefore);
    EXPECT_GT(owned.refusedCalls(), 0);
    EXPECT_TRUE(link.sim.commandsReceived().empty());
}

// Closing during a 4096-channel read: the read stops at the exchange in
// flight, the blocks after it never go out, and nothing comes back.
TEST_F(HeldReadOnTheLinkThread, ClosingDuringAReadWaitsForOneExchangeOnly)
{
    hold();
    session.tick();
    gate.waitReached();
    const std::size_t sentBefore = link.sim.commandsReceived().size();
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.open();
    });
    const auto t0 = std::chrono::steady_clock::now();
    executor.reset(); // the window closes
    const auto waited = std::chrono::steady_clock::now() - t0;
    opener.join();
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_FALSE(gate.timedOut());
    // Nothing after the exchange at the gate; the whole read would be 33 commands.
    EXPECT_EQ(link.sim.commandsReceived().size(), sentBefore);
    EXPECT_EQ(inbox.pending(), 0u);
}

// A measurement to its preset through a session over `executor`; `drain`
// runs what the link hands back until the session is idle.
struct Measured {
    Spectrum spectrum{};
    AcquisitionTimes times;
    std::int32_t total = 0;
    std::string edit1;
    std::vector<std::string> sent;
    int ticks = 0;
};

template <class Drain> Measured measure(SimLink& link, LinkExecutor& executor, Drain drain)
{
    ScriptedDialogs dialogs;
    link.s.io.dialogs = &dialogs;
    dialogs.mcaSetUp = [](McaSettings& m) {
        m.channels = 1024;
        m.presetTime = 100; // 10 s
        return true;
    };
    LinkSession session(link.s, link.f, executor);
    session.submitWhole(Button10Click);
    session.submit(McaStartRequest);
    drain(session);
    EXPECT_EQ(link.s.Acquiring, 1);
    Measured m;
    while (link.f.Timer1.enabled && m.ticks < 1000) {
        link.clock.advance(link.f.Timer1.interval);
        session.tick();
        drain(session);
        ++m.ticks;
    }
    m.spectrum = link.s.LiveSpectrum;
    m.times = link.s.AcquisitionTimes;
    m.total = link.s.StatusBlock.totalCounts();
    m.edit1 = link.f.Edit1.text;
    m.sent = link.sim.commandsReceived();
    return m;
}

TEST(LinkSession, AMeasurementOnTheLinkThreadEndsAsOneRunInline)
{
    SimLink inlineLink;
    InlineLinkExecutor inline_;
    const Measured expected = measure(inlineLink, inline_, [](LinkSession&) {});

    SimLink threadLink;
    LinkInbox inbox;
    ThreadLinkExecutor thread(inbox.deliver());
    const Measured got = measure(threadLink, thread, [&](LinkSession& session) {
        ASSERT_TRUE(inbox.runUntil([&] { return session.queue().idle(); }));
    });

    EXPECT_EQ(threadLink.s.Acquiring, 0);
    EXPECT_FALSE(threadLink.sim.acquiring());
    EXPECT_GT(got.total, 0);
    EXPECT_EQ(got.times.realTime, 100);
    EXPECT_EQ(got.ticks, expected.ticks);
    EXPECT_EQ(got.spectrum, expected.spectrum);
    EXPECT_EQ(got.total, expected.total);
    EXPECT_EQ(got.times.liveTime, expected.times.liveTime);
    EXPECT_EQ(got.edit1, expected.edit1);
    EXPECT_EQ(got.sent, expected.sent);
}

} // namespace
} // namespace detkit
