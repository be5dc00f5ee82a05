// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link_queue.h"

#include <utility>

namespace detkit {

namespace {

// Marks a stretch in which the queue starts nothing new, even when what runs
// inside it (a modal dialog's event loop, say) submits more.
struct Busy {
    explicit Busy(bool& flag) : flag(flag) { flag = true; }
    ~Busy() { flag = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    bool& flag;
};

} // namespace

void LinkQueue::submit(Operation op)
{
    waiting_.push_back(std::move(op));
    pump();
}

void LinkQueue::pump()
{
    if (pumping_)
        return;
    {
        const Busy busy(pumping_);
        while (!inFlight_ && !waiting_.empty()) {
            const Operation op = std::move(waiting_.front());
            waiting_.pop_front();
            LinkRequest request = op ? op() : LinkRequest{};
            if (!request.exchange) {
                if (request.take)
                    request.take();
                continue;
            }
            inFlight_ = true;
            // An inline executor calls back before post returns; the loop then goes on.
            executor_.post(std::move(request.exchange), [this, take = std::move(request.take)] { finished(take); });
        }
    }
}

void LinkQueue::finished(const std::function<void()>& take)
{
    inFlight_ = false;
    if (pumping_) {
        if (take)
            take();
        return;
    }
    {
        const Busy busy(pumping_);
        if (take)
            take();
    }
    pump();
}

} // namespace detkit
