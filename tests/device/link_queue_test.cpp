// SPDX-License-Identifier: GPL-3.0-or-later
// The link's queue and executors: operations one at a time in the order
// given, each prepared only when the one before it is taken; the link thread
// hands results back in order and, when it goes, waits only for the exchange
// in flight.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/link_executor.h"
#include "device/link_queue.h"
#include "support/link_executors.h"

namespace detkit {
namespace {

using test::Gate;
using test::HeldExecutor;
using test::LinkInbox;

// Operations that write what they do into one log.
struct Recorder {
    std::vector<std::string> log;
    LinkQueue::Operation request(const std::string& name)
    {
        return [this, name] {
            log.push_back("prepare " + name);
            return LinkRequest{[this, name] { log.push_back("exchange " + name); },
                               [this, name] { log.push_back("take " + name); }};
        };
    }
    LinkQueue::Operation whole(const std::string& name)
    {
        return [this, name] {
            log.push_back("whole " + name);
            return LinkRequest{};
        };
    }
};

using Log = std::vector<std::string>;

TEST(LinkQueue, InlineRunsEachOperationAtOnce)
{
    InlineLinkExecutor inline_;
    LinkQueue q(inline_);
    Recorder r;
    q.submit(r.request("A"));
    EXPECT_EQ(r.log, (Log{"prepare A", "exchange A", "take A"}));
    q.submit(r.whole("B"));
    q.submit(r.request("C"));
    EXPECT_EQ(r.log.back(), "take C");
    EXPECT_EQ(r.log.size(), 7u);
    EXPECT_TRUE(q.idle());
}

TEST(LinkQueue, OperationsWaitForTheExchangeInFlightThenRunInOrderOnce)
{
    HeldExecutor held;
    LinkQueue q(held);
    Recorder r;
    q.submit(r.request("read"));
    q.submit(r.request("clear"));
    q.submit(r.whole("window"));
    q.submit(r.request("stop"));
    // Only the read is out; nothing else is even prepared.
    EXPECT_EQ(r.log, (Log{"prepare read"}));
    EXPECT_TRUE(q.inFlight());
    EXPECT_EQ(q.waiting(), 3u);
    EXPECT_EQ(held.held(), 1u);

    ASSERT_TRUE(held.finishNext());
    EXPECT_EQ(r.log, (Log{"prepare read", "exchange read", "take read", "prepare clear"}));
    held.finishAll();
    EXPECT_EQ(r.log, (Log{"prepare read", "exchange read", "take read", "prepare clear", "exchange clear", "take clear",
                          "whole window", "prepare stop", "exchange stop", "take stop"}));
    EXPECT_TRUE(q.idle());
}

TEST(LinkQueue, AnOperationSubmittedWhileOneRunsWaitsForItsEnd)
{
    // A take or a whole handler that lets the event loop run (a message box)
    // may see another press: it must not start in the middle.
    InlineLinkExecutor inline_;
    LinkQueue q(inline_);
    Recorder r;
    q.submit([&] {
        r.log.push_back("prepare A");
        return LinkRequest{[&] { r.log.push_back("exchange A"); },
                           [&] {
                               q.submit(r.request("B"));
                               r.log.push_back("take A ends");
                           }};
    });
    EXPECT_EQ(r.log, (Log{"prepare A", "exchange A", "take A ends", "prepare B", "exchange B", "take B"}));
}

TEST(ThreadLinkExecutor, ExchangesRunOnTheLinkThreadAndResultsComeBackInOrder)
{
    LinkInbox inbox;
    std::vector<int> taken;
    std::vector<std::thread::id> ranOn(20);
    {
        ThreadLinkExecutor link(inbox.deliver());
        for (int i = 0; i < 20; ++i)
            link.post([&ranOn, i] { ranOn[static_cast<std::size_t>(i)] = std::this_thread::get_id(); },
                      [&taken, i] { taken.push_back(i); });
        ASSERT_TRUE(inbox.runUntil([&] { return taken.size() == 20; }));
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(taken[static_cast<std::size_t>(i)], i);
        EXPECT_NE(ranOn[static_cast<std::size_t>(i)], std::this_thread::get_id());
        EXPECT_EQ(ranOn[static_cast<std::size_t>(i)], ranOn[0]); // one owner of the driver
    }
}

TEST(ThreadLinkExecutor, GoingAwayWaitsOnlyForTheExchangeInFlight)
{
    LinkInbox inbox;
    Gate inFlight;
    Gate dropped; // opened when the exchange not yet begun is thrown away
    bool ranFirst = false;
    bool ranSecond = false;
    auto link = std::make_unique<ThreadLinkExecutor>(inbox.deliver());
    link->post(
        [&] {
            inFlight.wait();
            ranFirst = true;
        },
        [] {});
    std::shared_ptr<void> token(nullptr, [&dropped](void*) { dropped.open(); });
    link->post([&ranSecond, token] { ranSecond = true; }, [] {});
    token.reset();
    inFlight.waitReached();
    // The exchange in flight ends only once the close has thrown the next one away.
    std::thread opener([&] {
        dropped.wait();
        inFlight.open();
    });
    link.reset();
    opener.join();
    EXPECT_TRUE(ranFirst);
    EXPECT_FALSE(ranSecond);
    EXPECT_EQ(inbox.pending(), 0u); // nothing is handed back after the close
    EXPECT_FALSE(inFlight.timedOut());
}

} // namespace
} // namespace detkit
