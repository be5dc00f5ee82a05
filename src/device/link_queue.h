// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The UI thread's side of the link: the commands and ticks that talk to the
// analyser, one at a time, in the order they were given. Each operation is
// prepared on the UI thread only when everything before it is done (its
// result taken), so it sees the state as those left it; its exchange then
// runs on the executor and its take comes back to the UI thread.

#include <cstddef>
#include <deque>
#include <functional>

#include "device/link_executor.h"

namespace detkit {

class LinkQueue {
  public:
    // Runs on the UI thread at the operation's turn. It may do all its work
    // there and give back an empty request (nothing to exchange, or a handler
    // not yet split, which then has the driver to itself).
    using Operation = std::function<LinkRequest()>;

    explicit LinkQueue(LinkExecutor& executor) : executor_(executor) {}
    LinkQueue(const LinkQueue&) = delete;
    LinkQueue& operator=(const LinkQueue&) = delete;

    // Runs `op` now when the link is idle, otherwise after what is before it.
    void submit(Operation op);

    // An exchange is out on the executor.
    bool inFlight() const { return inFlight_; }
    // Operations not yet begun.
    std::size_t waiting() const { return waiting_.size(); }
    bool idle() const { return !inFlight_ && waiting_.empty() && !pumping_; }

  private:
    void pump();
    void finished(const std::function<void()>& take);

    LinkExecutor& executor_;
    std::deque<Operation> waiting_;
    bool inFlight_ = false;
    bool pumping_ = false; // an operation or a take is running: the next one waits for it
};

} // namespace detkit
