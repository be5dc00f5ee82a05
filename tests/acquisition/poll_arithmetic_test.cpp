// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "acquisition/poll_arithmetic.h"
#include "state/shared_state.h"

namespace detkit {
namespace {

// Quiet NaN that stands for a total read that failed, fed in both as a table value and as one step
// of the recovery sequence.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One poll tick per row: the tracker's previous elapsed and total, the new status-block elapsed
// and counts, the total read, and the rate and three times the tick is expected to give.
struct TickCase {
    const char* what;
    float lastElapsed; // s, recorded by the previous tick
    float lastTotal;
    std::int32_t elapsed; // 0.01 s, from the status block
    std::int32_t totalCounts;
    float totalFromRead;
    float deadTimePerEvent; // µs
    float rate;             // kcps
    std::int32_t realTime, liveTime, deadTime;
};

// Worked row: previous 59 s and 490000 counts, now 6000 (60 s) and 500000, so 10000 counts over 1
// s give 10 kcps, and real time is 600 (6000 / 10). Rows where the total drops, the elapsed stays
// or goes back, or the total is not finite all expect a rate of 0.
TEST(PollArithmetic, RunningTickTable)
{
    const TickCase cases[] = {
        {"500 000 events at 1.8 us", 59.0f, 490000, 6000, 500000, 500000, 1.8f, 10.0f, 600, 591, 17},
        // 1.8 as float32 lies just below 1.8: 20 x 1.8 truncates to 35, not 36.
        {"20 kcps x 1.8 us", 1.0f, 0, 200, 20000, 20000, 1.8f, 20.0f, 20, 19, 35},
        {"20 kcps x 1.5 us", 1.0f, 0, 200, 20000, 20000, 1.5f, 20.0f, 20, 19, 30},
        {"first tick: rate over the whole elapsed time", 0, 0, 250, 5000, 5000, 1.8f, 2.0f, 25, 24, 3},
        {"clear: total lower than before", 10.0f, 50000, 1100, 300, 300, 1.8f, 0, 110, 109, 0},
        // A failed status read leaves the old elapsed: no time passed, no rate.
        {"dt 0", 10.0f, 50000, 1000, 52000, 52000, 1.8f, 0, 100, 99, 0},
        {"elapsed went back", 10.0f, 50000, 900, 52000, 52000, 1.8f, 0, 90, 89, 0},
        {"NaN total", 10.0f, 50000, 1100, 52000, kNaN, 1.8f, 0, 110, 109, 0},
        {"infinite total", 10.0f, 50000, 1100, 52000, std::numeric_limits<float>::infinity(), 1.8f, 0, 110, 109, 0},
        {"no events", 10.0f, 0, 1100, 0, 0, 1.8f, 0, 110, 110, 0},
        {"huge dead time per event saturates", 1.0f, 0, 200, 20000, 20000, 3e38f, 20.0f, 20,
         std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    };
    // Each row gets a fresh tracker, so no row's values reach the next.
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.what);
        RateTracker tracker;
        // The row's previous values are written as current and then shifted, the same call order
        // RateRecoversAfterABadTotal uses before each step.
        tracker.currentElapsed = c.lastElapsed;
        tracker.currentTotal = c.lastTotal;
        ShiftRateTracker(tracker);
        const TickTimes t = RunningTickTimes(tracker, c.elapsed, c.totalCounts, c.totalFromRead, c.deadTimePerEvent);
        // Checked before the value so that a NaN rate fails here by name; EXPECT_FLOAT_EQ alone
        // would also fail on it, but less plainly.
        EXPECT_TRUE(std::isfinite(t.countRate));
        EXPECT_FLOAT_EQ(t.countRate, c.rate);
        EXPECT_EQ(t.realTime, c.realTime);
        EXPECT_EQ(t.liveTime, c.liveTime);
        EXPECT_EQ(t.deadTime, c.deadTime);
    }
}

// Elapsed is in 0.01 s and the preset in 0.1 s, so 1000 against 100 is the 10 s end and 999 is
// short of it. A zero preset counts as reached at once, and 9 against 1 is 0.09 s of 0.1 s.
TEST(PollArithmetic, PresetEnd)
{
    const struct {
        std::int32_t elapsed, preset;
        bool reached;
    } ends[] = {{999, 100, false}, {1000, 100, true}, {1015, 100, true}, {0, 0, true}, {9, 1, false}};
    for (const auto& e : ends)
        EXPECT_EQ(PresetReached(e.elapsed, e.preset), e.reached) << e.elapsed << " " << e.preset;
}

// The end of a run: both times from what the analyser counted, whatever the
// preset (a preset lowered to 1.0 s after 2.8 s were counted still gives
// 2.8 s), and live time never above real time.
TEST(PollArithmetic, FinishedTimesTable)
{
    // Real time is elapsed / 10 (1015 gives 101). A negative or NaN dead time per event must still
    // leave live time equal to real time.
    const struct {
        const char* what;
        std::int32_t elapsed, total;
        float deadTimePerEvent;
        std::int32_t realTime, liveTime;
    } cases[] = {
        {"10.15 s ran for a 10 s preset", 1015, 10000, 1.8f, 101, 100},
        {"20.1 s, a few counts: live under real", 2010, 100, 1.8f, 201, 200},
        {"preset lowered to 1.0 s after 2.8 s", 280, 5000, 1.8f, 28, 27},
        {"no counts", 500, 0, 1.8f, 50, 50},
        {"negative dead time per event", 500, 100000, -5.0f, 50, 50},
        {"NaN dead time per event", 500, 100000, std::numeric_limits<float>::quiet_NaN(), 50, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FinishedTimes f = FinishedTickTimes(c.elapsed, c.total, c.deadTimePerEvent);
        EXPECT_EQ(f.realTime, c.realTime);
        EXPECT_EQ(f.liveTime, c.liveTime);
        // Holds for every row whatever the dead-time input.
        EXPECT_LE(f.liveTime, f.realTime);
    }
}

// The tick after the NaN total and the one after that both give 0. Only the fourth step, 5000
// against 3000 over 1 s, gives a rate again (2 kcps).
TEST(PollArithmetic, RateRecoversAfterABadTotal)
{
    RateTracker tracker;
    const float totals[] = {1000, kNaN, 3000, 5000};
    // The first step counts from zero: 1000 counts in 1 s is 1 kcps.
    const float rates[] = {1.0f, 0, 0, 2.0f}; // 1 s per tick
    for (int i = 0; i < 4; ++i) {
        ShiftRateTracker(tracker);
        EXPECT_FLOAT_EQ(CountRateStep(tracker, (i + 1) * 100, totals[i]), rates[i]) << i;
    }
}

} // namespace
} // namespace detkit
