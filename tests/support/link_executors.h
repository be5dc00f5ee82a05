// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Executors for tests of the link: one that holds each exchange until the test
// lets it run (a read that takes as long as the test wants, on one thread),
// and the UI side of the real link thread (results run when the test drains them).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "device/link_executor.h"

namespace detkit::test {

class HeldExecutor final : public LinkExecutor {
  public:
    void post(std::function<void()> exchange, std::function<void()> done) override
    {
        held_.push_back({std::move(exchange), std::move(done)});
    }
    std::size_t held() const { return held_.size(); }
    // Runs the oldest exchange and hands its result back; false when none is held.
    bool finishNext()
    {
        if (held_.empty())
            return false;
        Job job = std::move(held_.front());
        held_.pop_front();
        if (job.exchange)
            job.exchange();
        if (job.done)
            job.done();
        return true;
    }
    void finishAll()
    {
        while (finishNext()) {
        }
    }

  private:
    struct Job {
        std::function<void()> exchange;
        std::function<void()> done;
    };
    std::deque<Job> held_;
};

// The UI thread's event queue, for the real link thread: results wait here
// until the test thread runs them.
class LinkInbox {
  public:
    ThreadLinkExecutor::Deliver deliver()
    {
        return [this](std::function<void()> done) {
            {
                const std::lock_guard lock(mutex_);
                results_.push_back(std::move(done));
            }
            arrived_.notify_all();
        };
    }
    // Runs delivered results on this thread until `done` holds; false when it
    // still does not after `timeout`.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                if (!arrived_.wait_until(lock, deadline, [this] { return !results_.empty(); }))
                    return false;
                next = std::move(results_.front());
                results_.pop_front();
            }
            next();
        }
        return true;
    }
    std::size_t pending()
    {
        const std::lock_guard lock(mutex_);
        return results_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> results_;
};

// A gate a link-thread exchange can be held at until the test opens it.
class Gate {
  public:
    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Holds the caller until open(); gives up after 10 s (a UI thread that
    // waited on the exchange would never open it), which timedOut() tells.
    void wait()
    {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; }))
            timedOut_ = true;
    }
    bool timedOut()
    {
        const std::lock_guard lock(mutex_);
        return timedOut_;
    }
    // Waits until an exchange stands at the gate.
    void waitReached()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return reached_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool reached_ = false;
    bool timedOut_ = false;
};

} // namespace detkit::test
