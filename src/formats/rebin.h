// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving a spectrum onto another energy scale by its calibration, so that a
// spectrum of another analyser can be summed over this analyser's windows.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace detkit {

// The scale of this analyser's windows: 2048 channels over 0-2080 keV
// (1.015625 keV per channel); channel j covers j g to (j + 1) g keV.
inline constexpr int kAnalyserChannels = 2048;
inline constexpr double kAnalyserFullScaleKeV = 2080.0;
inline constexpr double kAnalyserKeVPerChannel = kAnalyserFullScaleKeV / kAnalyserChannels;

struct RebinResult {
    bool ok = false;
    std::vector<std::int32_t> counts; // the target channels
    std::int64_t below = 0;           // counts that fell below 0 keV, dropped
    std::int64_t above = 0;           // counts that fell above the last target channel, dropped
    std::string reason;               // why the spectrum cannot be rebinned
};

// Source channel i holds its counts spread evenly from E(i - 0.5) to
// E(i + 0.5) of `calibration` (keV, low order first); target channel j covers
// j * keVPerChannel to (j + 1) * keVPerChannel. Each target gets the counts of
// its overlap, rounded by cumulative sums: the rounded count below every
// target boundary is the exact count of the source channels wholly below it
// plus the rounded share of the one it cuts, so no count is made or lost and
// sum(counts) + below + above == sum(source). Refused when the calibration
// does not rise from channel edge to channel edge (or is missing), or when a
// target channel would overflow int32.
RebinResult rebinByEnergy(std::span<const std::int32_t> counts, std::span<const double> calibration, int targetChannels,
                          double keVPerChannel);

// The same from the energy of every channel edge (counts.size() + 1 of
// them, rising) instead of a calibration.
RebinResult rebinEdges(std::span<const std::int32_t> counts, std::span<const double> edges, int targetChannels,
                       double keVPerChannel);

// Onto this analyser's scale (kAnalyserChannels of kAnalyserKeVPerChannel).
RebinResult rebinToAnalyserScale(std::span<const std::int32_t> counts, std::span<const double> calibration);
// A record onto this analyser's scale: by its edges when it has them.
struct SpectrumRecord;
RebinResult rebinRecordToAnalyserScale(const SpectrumRecord& record);

} // namespace detkit
