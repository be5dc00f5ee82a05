// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's scan scene: a Cs-137 source going by the detector over
// the room's background.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "device/sim/passing_source.h"

namespace detkit {
namespace {

TEST(PassingSource, IntensityPeaksHalfAPeriodIntoEachCrossing)
{
    const double far = 1.0 / (1.0 + 25.0); // 10 s from the closest approach, 2 s crossing time
    const struct {
        double seconds, intensity;
    } rows[] = {{0, far}, {8, 0.5}, {10, 1.0}, {12, 0.5}, {20, far}, {30, 1.0}, {50, 1.0}};
    for (const auto& r : rows)
        EXPECT_NEAR(PassingSource::relativeIntensity(r.seconds), r.intensity, 1e-12) << r.seconds;
}

TEST(PassingSource, ExposureIsTheIntegralOfTheIntensity)
{
    for (const double t : {0.0, 0.7, 9.9, 10.0, 19.99, 20.0, 37.5, 101.3}) {
        // Midpoint rule at 1 ms.
        double sum = 0;
        const int steps = static_cast<int>(t * 1000);
        for (int i = 0; i < steps; ++i)
            sum += PassingSource::relativeIntensity((i + 0.5) / 1000.0) / 1000.0;
        sum += PassingSource::relativeIntensity(t) * (t - steps / 1000.0);
        EXPECT_NEAR(PassingSource::exposure(t), sum, 1e-6) << t;
    }
}

std::int64_t windowSum(const std::vector<std::int32_t>& counts, double lowKeV, double highKeV)
{
    const double perChannel = kSimFullScaleKeV / static_cast<double>(counts.size());
    return std::accumulate(counts.begin() + static_cast<long>(lowKeV / perChannel),
                           counts.begin() + static_cast<long>(highKeV / perChannel), std::int64_t{0});
}

TEST(PassingSource, TheCaesiumPeakRisesAsTheSourceComesByAndTheRoomStays)
{
    PassingSource source(7);
    std::vector<std::int32_t> away(2048), near(2048);
    const std::int64_t awayEvents = source.count(2.0, 1.8, away); // 0..2 s
    source.skip(7.0);
    const std::int64_t nearEvents = source.count(2.0, 1.8, near); // 9..11 s, around the closest approach
    EXPECT_DOUBLE_EQ(source.seconds(), 11.0);
    EXPECT_EQ(awayEvents, std::accumulate(away.begin(), away.end(), std::int64_t{0}));
    EXPECT_EQ(nearEvents, std::accumulate(near.begin(), near.end(), std::int64_t{0}));

    const std::int64_t cs137Away = windowSum(away, 620, 700);
    const std::int64_t cs137Near = windowSum(near, 620, 700);
    EXPECT_GT(cs137Near, 10 * cs137Away);
    // Closest approach: about 6000 counts/s in the peak, of which the window holds most.
    EXPECT_GT(cs137Near, 2 * 6000 * 0.6);
    // Above the caesium line only the room counts: K-40 and the continua.
    const auto roomAway = static_cast<double>(windowSum(away, 800, 2000));
    EXPECT_GT(roomAway, 150);
    EXPECT_NEAR(static_cast<double>(windowSum(near, 800, 2000)) / roomAway, 1.0, 0.3);
}

TEST(PassingSource, SameSeedSameCounts)
{
    PassingSource a(3), b(3);
    a.setChannels(512);
    b.setChannels(512);
    std::vector<std::int32_t> ca(512), cb(512);
    a.count(1.5, 1.8, ca);
    b.count(1.5, 1.8, cb);
    EXPECT_EQ(ca, cb);
    a.restart();
    EXPECT_EQ(a.seconds(), 0.0);
}

} // namespace
} // namespace detkit
