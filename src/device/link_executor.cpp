// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link_executor.h"

#include <utility>

namespace detkit {

void RunInline(const LinkRequest& request)
{
    // Either half may be empty and is then skipped.
    if (request.exchange)
        request.exchange();
    if (request.take)
        request.take();
}

void InlineLinkExecutor::post(std::function<void()> exchange, std::function<void()> done)
{
    if (exchange)
        exchange();
    if (done)
        done();
}

// thread_ is declared last, so run starts only after the queue, the lock and the callbacks exist.
ThreadLinkExecutor::ThreadLinkExecutor(Deliver deliver, std::function<void()> onClose)
    : deliver_(std::move(deliver)), onClose_(std::move(onClose)), thread_([this] { run(); })
{
}

// Queued jobs are dropped under the lock first. onClose then runs before join, so the exchange in
// flight can be cut short and run returns without delivering it.
ThreadLinkExecutor::~ThreadLinkExecutor()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    if (onClose_)
        onClose_();
    wake_.notify_all();
    thread_.join();
}

void ThreadLinkExecutor::post(std::function<void()> exchange, std::function<void()> done)
{
    {
        const std::lock_guard lock(mutex_);
        // Once stopping, new posts are dropped without running.
        if (stopping_)
            return;
        jobs_.push_back({std::move(exchange), std::move(done)});
    }
    wake_.notify_one();
}

void ThreadLinkExecutor::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The predicate covers spurious wake-ups, and stopping wins over queued jobs.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The exchange runs outside the lock, so post never waits for USB I/O.
        if (job.exchange)
            job.exchange();
        {
            // Closing while the exchange ran: its result has nowhere to go.
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        if (deliver_ && job.done)
            deliver_(std::move(job.done));
    }
}

} // namespace detkit
