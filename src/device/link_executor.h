// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who runs the analyser's exchanges. The window never waits on USB: one owner
// of the driver runs the exchanges one after another, and each result comes
// back to the UI thread, where the shared state lives. Tests and command-line
// modes run the same requests inline.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace detkit {

// What the link does for one command or tick, and what to do with the result.
struct LinkRequest {
    // Runs where the link runs: the driver (through a LinkPort) and its own
    // captures only, never SharedState or Form.
    std::function<void()> exchange;
    // Runs on the UI thread once the exchange is done.
    std::function<void()> take;
};

// A request whose exchange gives an R that its take then receives.
template <class R, class Exchange, class Take> LinkRequest MakeLinkRequest(Exchange exchange, Take take)
{
    auto result = std::make_shared<R>();
    return {[result, exchange = std::move(exchange)] { *result = exchange(); },
            [result, take = std::move(take)] { take(*result); }};
}

// Runs a request at once on the calling thread.
void RunInline(const LinkRequest& request);

class LinkExecutor {
  public:
    virtual ~LinkExecutor() = default;
    // Runs `exchange` after every exchange posted before it, then has `done`
    // run on the UI thread; results come back in the order posted.
    virtual void post(std::function<void()> exchange, std::function<void()> done) = 0;
};

// Both halves at once, on the caller's thread: deterministic, for tests.
class InlineLinkExecutor final : public LinkExecutor {
  public:
    void post(std::function<void()> exchange, std::function<void()> done) override;
};

// One thread owns the link. `deliver` hands a finished request's `done` to the
// UI thread (a queued call in the window); it is called on the link thread.
class ThreadLinkExecutor final : public LinkExecutor {
  public:
    using Deliver = std::function<void(std::function<void()>)>;
    // `onClose`, when given, runs as the executor is destroyed, before it
    // waits for the exchange in flight: the way to cut that exchange short.
    explicit ThreadLinkExecutor(Deliver deliver, std::function<void()> onClose = {});
    // Drops what has not begun and waits only for the exchange in flight;
    // nothing is delivered after it returns.
    ~ThreadLinkExecutor() override;
    ThreadLinkExecutor(const ThreadLinkExecutor&) = delete;
    ThreadLinkExecutor& operator=(const ThreadLinkExecutor&) = delete;

    void post(std::function<void()> exchange, std::function<void()> done) override;
    // The link thread: the only one that may talk to the driver.
    std::thread::id threadId() const { return thread_.get_id(); }

  private:
    struct Job {
        std::function<void()> exchange;
        std::function<void()> done;
    };
    void run();

    Deliver deliver_;
    std::function<void()> onClose_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_; // last: starts once the rest is built
};

} // namespace detkit
