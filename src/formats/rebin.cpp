// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/rebin.h"

#include <cmath>
#include <limits>

#include "formats/spectrum_record.h"

namespace detkit {

namespace {

// The counts below energy `e`, rounded, given the source edges and the exact
// prefix sums: channel k is found from where the last call left off, since the
// target boundaries rise.
class CumulativeCounts {
  public:
    // Holds spans only, so counts and edges must outlive the object. Calls to below must come with
    // energies that never fall, since k_ never moves back.
    CumulativeCounts(std::span<const std::int32_t> counts, std::span<const double> edges)
        : counts_(counts), edges_(edges)
    {
    }

    // With edges 0, 1, 2 keV and counts 10, 20, below(1.5) passes channel 0 (prefix 10) and adds
    // llround(20 × 0.5) = 10, giving 20. Only the channel that e cuts is rounded, so the
    // differences between successive calls never make or lose a count.
    std::int64_t below(double e)
    {
        const std::size_t n = counts_.size();
        while (k_ < n && edges_[k_ + 1] <= e) {
            prefix_ += counts_[k_];
            ++k_;
        }
        // Past the last edge, or at or under the lower edge of channel k_, no part of channel k_
        // lies below e.
        if (k_ == n || e <= edges_[k_])
            return prefix_;
        const double fraction = (e - edges_[k_]) / (edges_[k_ + 1] - edges_[k_]);
        return prefix_ + std::llround(static_cast<double>(counts_[k_]) * fraction);
    }

    // The exact sum of all source counts, wherever below has got to.
    std::int64_t total() const
    {
        std::int64_t t = prefix_;
        for (std::size_t i = k_; i < counts_.size(); ++i)
            t += counts_[i];
        return t;
    }

  private:
    std::span<const std::int32_t> counts_;
    std::span<const double> edges_;
    std::size_t k_ = 0;       // the source channel the last boundary fell in
    std::int64_t prefix_ = 0; // exact counts of channels 0 .. k_ - 1
};

} // namespace

RebinResult rebinByEnergy(std::span<const std::int32_t> counts, std::span<const double> calibration, int targetChannels,
                          double keVPerChannel)
{
    RebinResult r;
    if (calibration.empty()) {
        r.reason = "no energy calibration";
        return r;
    }
    // Edge i lies between channels i - 1 and i, at channel position i - 0.5.
    std::vector<double> edges(counts.size() + 1);
    // Each edge must be finite and strictly above the one before, as the scan in CumulativeCounts
    // assumes; a failure names channel i - 1, the channel whose upper edge fails.
    for (std::size_t i = 0; i < edges.size(); ++i) {
        edges[i] = calibrationEnergy(calibration, static_cast<double>(i) - 0.5);
        if (!std::isfinite(edges[i])) {
            r.reason = "the calibration is not finite at channel " + std::to_string(i);
            return r;
        }
        if (i > 0 && !(edges[i] > edges[i - 1])) {
            r.reason = "the calibration does not rise over channel " + std::to_string(i - 1);
            return r;
        }
    }

    return rebinEdges(counts, edges, targetChannels, keVPerChannel);
}

RebinResult rebinEdges(std::span<const std::int32_t> counts, std::span<const double> edges, int targetChannels,
                       double keVPerChannel)
{
    RebinResult r;
    if (targetChannels <= 0 || !(keVPerChannel > 0)) {
        r.reason = "no target scale";
        return r;
    }
    if (edges.size() != counts.size() + 1) {
        r.reason = "the channel edges do not match the channels";
        return r;
    }
    // The same check again, since edges can come straight from a record rather than from
    // rebinByEnergy.
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (!std::isfinite(edges[i]) || (i > 0 && !(edges[i] > edges[i - 1]))) {
            r.reason = "the channel edges do not rise over channel " + std::to_string(i == 0 ? 0 : i - 1);
            return r;
        }
    }
    CumulativeCounts cumulative(counts, edges);
    r.counts.resize(static_cast<std::size_t>(targetChannels));
    // Counts under 0 keV are kept apart as r.below; the loop then asks for the rising boundaries
    // (j + 1) × keVPerChannel, as below requires.
    std::int64_t previous = cumulative.below(0.0);
    r.below = previous;
    for (int j = 0; j < targetChannels; ++j) {
        const std::int64_t next = cumulative.below(static_cast<double>(j + 1) * keVPerChannel);
        const std::int64_t n = next - previous;
        // Each difference of rounded prefixes must fit int32; on failure the partial counts are
        // cleared, so no half result is returned.
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
            r.counts.clear();
            r.reason = "target channel " + std::to_string(j) + " would hold more than 2^31 counts";
            return r;
        }
        r.counts[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(n);
        previous = next;
    }
    // What lies above the last boundary is the total minus the last prefix, so counts, below and
    // above add up to the source sum.
    r.above = cumulative.total() - previous;
    r.ok = true;
    return r;
}

RebinResult rebinToAnalyserScale(std::span<const std::int32_t> counts, std::span<const double> calibration)
{
    return rebinByEnergy(counts, calibration, kAnalyserChannels, kAnalyserKeVPerChannel);
}

RebinResult rebinRecordToAnalyserScale(const SpectrumRecord& record)
{
    // Edges take precedence over the calibration when the record has them.
    if (!record.edges.empty())
        return rebinEdges(record.counts, record.edges, kAnalyserChannels, kAnalyserKeVPerChannel);
    return rebinToAnalyserScale(record.counts, record.calibration);
}

} // namespace detkit
