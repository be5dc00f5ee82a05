// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's commands to the analyser, through the link: ticks, Start,
// Stop, Clear and every other command that talks to it go out one at a time,
// in the order given, each after the read in flight, and their results are
// taken on the UI thread, the only one that touches SharedState and Form.

#include <cstdint>
#include <functional>

#include "device/link_executor.h"
#include "device/link_queue.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

class LinkSession {
  public:
    // Runs a handler's part at the window's handler boundary (its inputs
    // read, the handler, its outputs shown); by default the part just runs.
    using Boundary = std::function<void(const std::function<void()>&)>;
    using RequestHandler = std::function<LinkRequest(SharedState&, Form&)>;
    using Handler = std::function<void(SharedState&, Form&)>;

    LinkSession(SharedState& s, Form& f, LinkExecutor& executor, Boundary boundary = {});

    // Timer1: one poll, unless one is already waiting or out. A tick that
    // comes to its turn after polling ended does nothing. A read that took
    // longer than Timer1's interval is followed by the next one at once, so
    // polling keeps up with what the link can carry.
    void tick();
    // Stop: polling ends now (no tick is asked for, the read out is the
    // last); "$S;" goes out after what is before it, and Acquiring goes to 0
    // then, whatever the analyser answers.
    void stop(std::function<void()> after = {});
    // A command split into a request; `after`, when given, runs once its
    // result is taken (at once when it sent nothing).
    void submit(RequestHandler request, std::function<void()> after = {});
    // A command run whole at its turn, on the UI thread, while the link is idle.
    void submitWhole(Handler handler);

    // Called once a tick's result is taken (or a tick found nothing to do):
    // the one place where a tick is complete.
    void setAfterTick(std::function<void()> afterTick) { afterTick_ = std::move(afterTick); }

    const LinkQueue& queue() const { return queue_; }
    bool tickPending() const { return tickPending_; }

  private:
    void atBoundary(const std::function<void()>& part);
    void tickDone();
    void tickTaken();

    SharedState& s_;
    Form& f_;
    Boundary boundary_;
    LinkQueue queue_;
    bool tickPending_ = false; // a tick is waiting or its read is out
    bool stoppedSinceTick_ = false;
    std::int64_t tickAskedMs_ = 0;
    std::function<void()> afterTick_;
};

} // namespace detkit
