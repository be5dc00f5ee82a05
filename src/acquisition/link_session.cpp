// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/link_session.h"

#include <utility>

#include "acquisition/acquisition_control.h"
#include "platform/clock.h"

namespace detkit {

LinkSession::LinkSession(SharedState& s, Form& f, LinkExecutor& executor, Boundary boundary)
    : s_(s), f_(f), boundary_(std::move(boundary)), queue_(executor)
{
}

void LinkSession::atBoundary(const std::function<void()>& part)
{
    if (boundary_)
        boundary_(part);
    else
        part();
}

void LinkSession::tickDone()
{
    // Cleared before afterTick_ runs, so that afterTick_ can ask for a new tick without tick()
    // returning early.
    tickPending_ = false;
    if (afterTick_)
        atBoundary(afterTick_);
}

void LinkSession::tickTaken()
{
    tickDone();
    // The timer fired, or would have, while the read was out: the next read now.
    const Clock* clock = s_.io.clock;
    // Only when polling still runs in MCA mode. For example, with an interval of 500 ms, a read
    // that took 700 ms is followed by the next tick at once, while one that took 200 ms waits for
    // the timer.
    if (clock != nullptr && f_.Timer1.enabled && s_.AcquisitionMode == 1 &&
        clock->monotonicMs() - tickAskedMs_ >= f_.Timer1.interval)
        tick();
}

void LinkSession::tick()
{
    if (tickPending_)
        return;
    // Set before the job is queued, so that timer ticks arriving while this one waits are dropped.
    tickPending_ = true;
    // Only a Stop pressed after this point counts against this tick.
    stoppedSinceTick_ = false;
    if (s_.io.clock != nullptr)
        tickAskedMs_ = s_.io.clock->monotonicMs();
    queue_.submit([this] {
        LinkRequest request;
        // The timer went off while this tick waited (a Stop, the end of a scan): nothing to read.
        atBoundary([&] {
            if (f_.Timer1.enabled)
                request = Timer1Request(s_, f_);
        });
        // With no exchange the tick ends here, or tickPending_ would stay set and block every
        // later tick.
        if (!request.exchange) {
            tickDone();
            return LinkRequest{};
        }
        request.take = [this, take = std::move(request.take)] {
            atBoundary([&] {
                take();
                // A Stop pressed while the read was out has ended polling.
                if (stoppedSinceTick_)
                    f_.Timer1.enabled = false;
            });
            // Runs outside the boundary, so that afterTick_ and any next tick open their own
            // boundaries.
            tickTaken();
        };
        return request;
    });
}

void LinkSession::stop(std::function<void()> after)
{
    // Set first, so that a read already out keeps Timer1 off after its take, whatever that take
    // sets.
    stoppedSinceTick_ = true;
    atBoundary([this] { McaStopPress(f_); });
    submit(McaStopRequest, std::move(after));
}

void LinkSession::submit(RequestHandler request, std::function<void()> after)
{
    queue_.submit([this, request = std::move(request), after = std::move(after)] {
        LinkRequest r;
        atBoundary([&] { r = request(s_, f_); });
        // The take is wrapped only when there is something to run. `after` runs even if there is
        // no take, and each runs at its own boundary.
        if (r.take || after)
            r.take = [this, take = std::move(r.take), after] {
                if (take)
                    atBoundary(take);
                if (after)
                    atBoundary(after);
            };
        return r;
    });
}

void LinkSession::submitWhole(Handler handler)
{
    queue_.submit([this, handler = std::move(handler)] {
        atBoundary([&] { handler(s_, f_); });
        // Nothing goes over the link, because the handler already ran in full.
        return LinkRequest{};
    });
}

} // namespace detkit
