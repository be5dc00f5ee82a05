// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the simulated analyser counts in scan mode: a Cs-137 source carried
// past the detector again and again, as on a conveyor belt, over the room's
// own background. The source's rate follows the inverse square of its
// distance, so each crossing lifts the 662 keV peak out of the background and
// lets it sink again, and the scan profile shows the source go by.

#include <cstdint>
#include <span>

#include "device/sim/nai_spectrum.h"

namespace detkit {

class PassingSource {
  public:
    static constexpr double kPeriodS = 20.0;  // from one closest approach to the next
    static constexpr double kCrossingS = 2.0; // closest distance / speed: half width of the rise
    static constexpr double kPeakRate = 6000; // counts/s in the 662 keV peak at the closest approach

    explicit PassingSource(std::uint64_t seed);

    void setChannels(int channels);
    // The source sets off again from afar; the first closest approach comes
    // half a period later.
    void restart() { seconds_ = 0; }
    // Adds the events of the next `seconds` of the scan into `counts`;
    // returns how many. Each part takes its dead time at its own rate, which
    // leaves the total within about 1 % of a shared dead time.
    std::int64_t count(double seconds, double deadTimeUs, std::span<std::int32_t> counts);
    // Time that goes by without counting (passes the clock jumped over).
    void skip(double seconds) { seconds_ += seconds; }
    double seconds() const { return seconds_; }

    // The source rate relative to the closest approach, `seconds` after the
    // start: 1 / (1 + (u / kCrossingS)^2), u the time to the nearest approach.
    static double relativeIntensity(double seconds);
    // The integral of relativeIntensity from 0 to `seconds`, in seconds at
    // the closest approach: kCrossingS * atan(u / kCrossingS) per crossing.
    static double exposure(double seconds);

  private:
    SpectrumSampler room_;
    SpectrumSampler source_;
    double seconds_ = 0;
    int channels_ = 0;
};

} // namespace detkit
