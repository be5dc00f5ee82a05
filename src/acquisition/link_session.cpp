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
    tickPending_ = false;
    if (afterTick_)
        afterTick_();
}

void LinkSession::tickTaken()
{
    tickDone();
    // The timer fired, or would have, while the read was out: the next read now.
    const Clock* clock = s_.io.clock;
    if (clock != nullptr && f_.Timer1.enabled && s_.AcquisitionMode == 1 &&
        clock->monotonicMs() - tickAskedMs_ >= f_.Timer1.interval)
        tick();
}

void LinkSession::tick()
{
    if (tickPending_)
        return;
    tickPending_ = true;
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
            tickTaken();
        };
        return request;
    });
}

void LinkSession::stop()
{
    stoppedSinceTick_ = true;
    atBoundary([this] { McaStopPress(f_); });
    submit(McaStopRequest);
}

void LinkSession::submit(RequestHandler request)
{
    queue_.submit([this, request = std::move(request)] {
        LinkRequest r;
        atBoundary([&] { r = request(s_, f_); });
        if (r.take)
            r.take = [this, take = std::move(r.take)] { atBoundary(take); };
        return r;
    });
}

void LinkSession::submitWhole(Handler handler)
{
    queue_.submit([this, handler = std::move(handler)] {
        atBoundary([&] { handler(s_, f_); });
        return LinkRequest{};
    });
}

} // namespace detkit
