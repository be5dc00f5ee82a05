// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/shown_activities.h"

#include <algorithm>
#include <numeric>

namespace detkit {

SampleIdentity sampleIdentityOf(const MemorySlot& m)
{
    const SpectrumHeader& h = m.header;
    // header.channels is held to 0..kMaxChannels before summing, so a negative count totals 0 and
    // an oversized one stops at kMaxChannels.
    const auto n = std::clamp<std::ptrdiff_t>(h.channels, 0, kMaxChannels);
    return {m.path,
            std::accumulate(m.counts.begin(), m.counts.begin() + n, std::int64_t{0}),
            h.realTime,
            h.liveTime,
            {h.acqYear, h.acqMonth, h.acqDay, h.acqHour, h.acqMinute, h.acqSecond}};
}

void recordCalculatedSample(SharedState& s, const MemorySlot& loaded)
{
    // Two identities are kept: memory 1 as loaded and as processed. Either one matching later
    // counts as the same sample.
    s.CalculatedSample = {sampleIdentityOf(loaded), sampleIdentityOf(s.mem(1))};
}

bool calculatedSampleInMemory1(const SharedState& s)
{
    // Unless source 0 is marked valid (1), there is no recorded sample to compare, and memory 1 is
    // taken to hold it.
    if (s.AnalysisSources[0].valid != 1)
        return true;
    const SampleIdentity now = sampleIdentityOf(s.mem(1));
    return now == s.CalculatedSample[0] || now == s.CalculatedSample[1];
}

std::array<WindowSum, 3> activityWindowSums(const SharedState& s)
{
    std::array<WindowSum, 3> sums{};
    for (std::size_t w = 0; w < sums.size(); ++w)
        sums[w] = {s.ActivityCounts[w].grossCounts, s.ActivityCounts[w].netCounts};
    return sums;
}

std::array<double, 3> activityCoefficientsOf(const SharedState& s)
{
    // Any CoefficientSet other than 1 selects set 0.
    const std::size_t set = s.CoefficientSet == 1 ? 1 : 0;
    return s.Calibration.active ? s.Calibration.coefficients[set] : ActivityCoefficients[set];
}

ActivityEvaluation shownActivities(const SharedState& s)
{
    // The evaluation runs first. Its rows are then dropped, with reason kSampleChanged, only if
    // memory 1 changed; an evaluation without rows keeps its own reason.
    ActivityEvaluation e =
        evaluateActivities(activityWindowSums(s), s.mem(1).header.realTime, activityCoefficientsOf(s), s.SampleMassKg);
    if (e.results && !calculatedSampleInMemory1(s))
        e = {std::nullopt, kSampleChanged};
    return e;
}

} // namespace detkit
