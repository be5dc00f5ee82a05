// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/poll_arithmetic.h"

#include <algorithm>
#include <cmath>

#include "state/shared_state.h"

namespace detkit {

namespace {

// Truncation toward zero into int32; values past the range stop at its limits.
std::int32_t truncToInt32(long double v, std::int32_t ifNaN)
{
    // NaN is tested first because every comparison with it is false. The limit tests come before
    // the cast because converting an out-of-range floating value to int32 is undefined behaviour.
    if (std::isnan(v))
        return ifNaN;
    if (v >= 2147483647.0L)
        return 2147483647;
    if (v <= -2147483648.0L)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

} // namespace

bool PresetReached(std::int32_t elapsed, std::int32_t presetTime)
{
    // Integer division drops the hundredths: with a preset of 1000 (100 s), elapsed 9999 gives 999
    // and the run goes on, while 10000 ends it.
    return elapsed / 10 >= presetTime;
}

std::int32_t RealTimeOf(std::int32_t elapsed)
{
    return elapsed / 10;
}

std::int32_t LiveTimeOf(std::int32_t realTime, std::int32_t totalCounts, float deadTimePerEvent)
{
    // Counts times µs gives µs of dead time, and 1 µs is 0.00001 of the 0.1 s unit. So 50000
    // counts at 1.2 µs lose 0.6, and a real time of 100 gives 99.4, truncated to 99.
    const long double lost = static_cast<long double>(totalCounts) * deadTimePerEvent * 0.00001L;
    // A negative dead time per event would count more live than real time.
    return std::min(truncToInt32(realTime - lost, realTime), realTime);
}

std::int32_t DeadTimeOf(float countRate, float deadTimePerEvent)
{
    // 2 kcps at 1.2 µs is 2000 × 1.2e-6 = 0.24 % busy, which is 2.4 in 0.1 % units, truncated to
    // 2; a NaN product gives 0.
    return truncToInt32(static_cast<long double>(countRate) * deadTimePerEvent, 0);
}

void ShiftRateTracker(RateTracker& tracker)
{
    tracker.previousElapsed = tracker.currentElapsed;
    tracker.previousTotal = tracker.currentTotal;
}

float CountRateStep(RateTracker& tracker, std::int32_t elapsed, float totalFromRead)
{
    // Stored in seconds: elapsed 1000 becomes 10 s. With the previous tick at 5 s and the total
    // rising from 10000 to 20000, the rate is 10000 / 5 × 0.001 = 2 kcps.
    tracker.currentElapsed = static_cast<float>(elapsed * 0.01L);
    tracker.currentTotal = totalFromRead;
    const long double counts = static_cast<long double>(tracker.currentTotal) - tracker.previousTotal;
    const float dt = tracker.currentElapsed - tracker.previousElapsed;
    if (!(dt > 0))
        return 0;
    const auto rate = static_cast<float>(counts / dt * 0.001L);
    return (rate >= 0 && std::isfinite(rate)) ? rate : 0;
}

TickTimes RunningTickTimes(RateTracker& tracker, std::int32_t elapsed, std::int32_t totalCounts, float totalFromRead,
                           float deadTimePerEvent)
{
    TickTimes t;
    // The rate comes first because the dead time below is taken from it, and the tracker must
    // already have been shifted for this tick.
    t.countRate = CountRateStep(tracker, elapsed, totalFromRead);
    t.realTime = RealTimeOf(elapsed);
    t.liveTime = LiveTimeOf(t.realTime, totalCounts, deadTimePerEvent);
    t.deadTime = DeadTimeOf(t.countRate, deadTimePerEvent);
    return t;
}

FinishedTimes FinishedTickTimes(std::int32_t elapsed, std::int32_t totalCounts, float deadTimePerEvent)
{
    FinishedTimes t;
    t.realTime = RealTimeOf(elapsed);
    t.liveTime = LiveTimeOf(t.realTime, totalCounts, deadTimePerEvent);
    return t;
}

} // namespace detkit
