// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/sim/passing_source.h"

#include <array>
#include <cmath>

namespace detkit {

namespace {

// The room: potassium in the walls and the thorium chain's continuum.
constexpr std::array<GammaLine, 2> kRoomLines = {{{1460.8, 12.0}, {2614.5, 0.0}}};
// The source: Cs-137's line and the K X-rays of its barium daughter.
constexpr std::array<GammaLine, 2> kSourceLines = {
    {{32.0, 0.05 * PassingSource::kPeakRate}, {661.7, PassingSource::kPeakRate}}};

// Exposure within one crossing, from its start to `r` seconds into it.
double exposureWithin(double r)
{
    constexpr double half = PassingSource::kPeriodS / 2;
    constexpr double tau = PassingSource::kCrossingS;
    return tau * (std::atan((r - half) / tau) + std::atan(half / tau));
}

} // namespace

PassingSource::PassingSource(std::uint64_t seed) : room_(seed), source_(seed + 1)
{
    setChannels(2048);
}

void PassingSource::setChannels(int channels)
{
    if (channels == channels_)
        return;
    channels_ = channels;
    room_.setRates(NaiChannelRates(channels, kRoomLines, 1.0));
    source_.setRates(NaiChannelRates(channels, kSourceLines, 0.0));
}

double PassingSource::relativeIntensity(double seconds)
{
    const double u = std::fmod(seconds, kPeriodS) - kPeriodS / 2;
    return 1.0 / (1.0 + (u / kCrossingS) * (u / kCrossingS));
}

double PassingSource::exposure(double seconds)
{
    const double crossings = std::floor(seconds / kPeriodS);
    return crossings * exposureWithin(kPeriodS) + exposureWithin(seconds - crossings * kPeriodS);
}

std::int64_t PassingSource::count(double seconds, double deadTimeUs, std::span<std::int32_t> counts)
{
    if (seconds <= 0)
        return 0;
    const double sourceSeconds = exposure(seconds_ + seconds) - exposure(seconds_);
    seconds_ += seconds;
    return room_.count(seconds, deadTimeUs, counts) + source_.count(sourceSeconds, deadTimeUs, counts);
}

} // namespace detkit
