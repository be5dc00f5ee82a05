// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a 3" NaI(Tl) detector sees from a sample with caesium and potassium:
// expected count rates per channel, and a sampler that turns them into
// Poisson-distributed counts. The channels always span about 0-2080 keV
// (1.016 keV per channel at 2048 channels), whatever their number.

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace detkit {

inline constexpr double kSimFullScaleKeV = 2080.0;

struct GammaLine {
    double energyKeV;
    double peakRate; // counts per second in the full-energy peak
};

// FWHM in keV: 7 % at 662 keV, growing with the square root of the energy.
double NaiFwhmKeV(double energyKeV);

// Expected counts per second in each of `channels` channels: the lines of
// Cs-137, Cs-134 and K-40 with their Compton continua, a falling low-energy
// background and the cut of the lower-level discriminator.
std::vector<double> NaiChannelRates(int channels);
// The room alone, with the sample taken off the detector: the low-energy
// scattered background of NaiChannelRates and none of its lines.
std::vector<double> NaiRoomRates(int channels);
// The same for other sources: `lines` with their Compton continua, on
// `roomBackground` times the sample's low-energy room background (0: none).
// A line above the range (2000 keV and more) adds only its continuum.
std::vector<double> NaiChannelRates(int channels, std::span<const GammaLine> lines, double roomBackground);

// Draws counts for a stretch of acquisition time from fixed channel rates.
class SpectrumSampler {
  public:
    explicit SpectrumSampler(std::uint64_t seed = 1);

    // The sample of NaiChannelRates in `channels` channels (NaiRoomRates
    // while the sample is off the detector).
    void setChannels(int channels);
    // Puts the sample on the detector or takes it off (a background count).
    void setSamplePresent(bool present);
    // Another sample from now on: its lines over the room background
    // (NaiChannelRates(channels, lines, 1)), e.g. pure potassium (reagent KCl)
    // or potassium with a little caesium. Nothing: the standard sample again.
    void setSampleLines(std::optional<std::vector<GammaLine>> lines);
    bool samplePresent() const { return samplePresent_; }
    // Any other expected counts per second, one entry per channel.
    void setRates(std::vector<double> rates);
    int channels() const { return static_cast<int>(rates_.size()); }
    double totalRate() const { return totalRate_; } // counts/s before dead time

    // Adds the events recorded in `seconds` into `counts` (its first channels()
    // entries): a non-paralysable dead time of `deadTimeUs` per event. Returns
    // the number of events added.
    std::int64_t count(double seconds, double deadTimeUs, std::span<std::int32_t> counts);

  private:
    std::vector<double> ratesOf(int channels) const;

    std::mt19937_64 rng_;
    std::optional<std::vector<GammaLine>> sampleLines_;
    std::vector<double> rates_;
    std::vector<double> cumulative_; // normalised, for drawing channels by binary search
    double totalRate_ = 0;
    bool samplePresent_ = true;
};

} // namespace detkit
