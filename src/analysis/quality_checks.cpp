// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/quality_checks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "analysis/interference_reference.h"
#include "platform/format.h"

namespace detkit {

namespace {

// Warns, without changing any figure, when the window analysis may mislead. A K-40 centroid found
// in the net spectrum gives the gain drift. Dates parsed as YYYY-MM-DD give the background's age
// and the time since the release. The K-40 window's rates flag a potassium-rich sample analysed
// with no reference set. Every date check goes through dayOf, so a date it refuses drops that
// check silently instead of warning.
constexpr int kSearchSum = 10;    // half-width of the running sum that finds the peak
constexpr int kCentroidHalf = 30; // about half the FWHM of a NaI detector at 1461 keV
constexpr int kBaselineMean = 5;  // channels averaged on each side for the baseline
// The peak's net area must exceed five times the standard uncertainty of the counts under it, or
// no centroid is reported.
constexpr double kSignificance = 5.0;

std::optional<std::chrono::sys_days> dayOf(const std::string& date)
{
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    char tail = 0;
    // The date must be exactly ten characters with exactly three fields read: the trailing %c
    // matches any extra character and makes sscanf return 4, so trailing text is refused.
    if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3)
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    // ok() refuses a well-formed but impossible day, e.g. 2023-02-30.
    if (!ymd.ok())
        return std::nullopt;
    return std::chrono::sys_days{ymd};
}

} // namespace

std::string acquisitionDateOf(const SpectrumHeader& h)
{
    const std::string date = Format("%04d-%02d-%02d", h.acqYear, h.acqMonth, h.acqDay);
    // A header year of 0 would format as 0000-MM-DD, which chrono accepts as year 0, so it is
    // refused here and gives an empty string.
    return h.acqYear > 0 && dayOf(date) ? date : std::string();
}

std::optional<int> daysBetween(const std::string& earlier, const std::string& later)
{
    const auto a = dayOf(earlier);
    const auto b = dayOf(later);
    if (!a || !b)
        return std::nullopt;
    return static_cast<int>((*b - *a).count());
}

std::optional<double> k40PeakCentroid(std::span<const std::int32_t> sample, double sampleTime,
                                      std::span<const std::int32_t> background, double backgroundTime)
{
    const int n = static_cast<int>(std::min(sample.size(), background.size()));
    // Requiring 2048 channels also keeps every index the search and baseline touch in range: at
    // most 1581 + 30 + 5 = 1616.
    if (!(sampleTime > 0) || !(backgroundTime > 0) || n < 2048)
        return std::nullopt;
    const double scale = sampleTime / backgroundTime; // background counts in the sample's time
    const auto net = [&](int c) {
        return sample[static_cast<std::size_t>(c)] - scale * background[static_cast<std::size_t>(c)];
    };
    // The Poisson variance of a net count is the gross counts plus the background counts times the
    // scale squared.
    const auto variance = [&](int c) {
        return sample[static_cast<std::size_t>(c)] + scale * scale * background[static_cast<std::size_t>(c)];
    };
    // 1437.8 × 0.9 and × 1.1 truncate to channels 1294 and 1581.
    const int lo = static_cast<int>(kCalibratedK40Channel * 0.9);
    const int hi = static_cast<int>(kCalibratedK40Channel * 1.1);
    int peak = -1;
    double best = 0;
    for (int c = lo; c <= hi; ++c) {
        double sum = 0;
        for (int j = c - kSearchSum; j <= c + kSearchSum; ++j)
            sum += net(j);
        if (peak < 0 || sum > best) {
            best = sum;
            peak = c;
        }
    }
    const int first = peak - kCentroidHalf;
    const int last = peak + kCentroidHalf;
    double left = 0;
    double right = 0;
    // Each side's baseline level is the mean net count of the five channels just outside
    // first..last.
    for (int j = 1; j <= kBaselineMean; ++j) {
        left += net(first - j) / kBaselineMean;
        right += net(last + j) / kBaselineMean;
    }
    double area = 0;
    double moment = 0;
    double var = 0;
    for (int c = first; c <= last; ++c) {
        // A straight line runs from `left` at `first` to `right` at `last`. Net counts below it
        // count as 0, so noise can't pull the centroid with negative weights.
        const double base = left + (right - left) * (c - first) / (last - first);
        const double above = std::max(net(c) - base, 0.0);
        area += above;
        moment += above * c;
        var += variance(c);
    }
    if (!(area > kSignificance * std::sqrt(var)))
        return std::nullopt;
    return moment / area;
}

std::vector<std::string> qualityWarnings(const QualityInputs& in, const QualitySettings& settings)
{
    std::vector<std::string> warnings;
    if (const auto centroid = k40PeakCentroid(in.sample, in.sampleTime, in.background, in.backgroundTime)) {
        // A centroid at 1470 gives (1470 - 1437.8) / 1437.8 = +2.2 %, which is over the default 2
        // % and warns.
        const double drift = (*centroid - kCalibratedK40Channel) / kCalibratedK40Channel;
        if (std::abs(drift) > settings.maxCentroidDrift)
            warnings.push_back(Format("Gain drift: the K-40 peak is at channel %.0f, %+.1f %% from its calibrated "
                                      "channel %.0f; the analysis windows no longer fit",
                                      *centroid, 100 * drift, kCalibratedK40Channel));
    }
    if (settings.maxBackgroundAgeDays >= 0)
        if (const auto age = daysBetween(in.backgroundDate, in.sampleDate); age && *age > settings.maxBackgroundAgeDays)
            warnings.push_back(Format("The background is %d days older than the sample (more than %d)", *age,
                                      settings.maxBackgroundAgeDays));
    if (!in.referenceSet && in.sampleTime > 0 && in.backgroundTime > 0) {
        // These are gross rates in the K-40 window. A sample at 3.5 count/s against a background
        // of 1.0 count/s is a net 2.5 times the background, above the default 2.0, so it warns.
        const double gross = windowSum(in.sample, kK40Window) / in.sampleTime;
        const double bg = windowSum(in.background, kK40Window) / in.backgroundTime;
        if (bg > 0 && gross - bg > settings.k40Excess * bg)
            warnings.push_back(Format("No interference reference set, but the sample's K-40 net rate is %.1f times "
                                      "the background's: potassium may read as caesium",
                                      (gross - bg) / bg));
    }
    return warnings;
}

bool validRelease(const std::string& date, double ratio)
{
    return dayOf(date).has_value() && ratio > 0 && std::isfinite(ratio);
}

std::optional<double> expectedCs134Ratio(const std::string& releaseDate, double releaseRatio, const std::string& date)
{
    const auto days = daysBetween(releaseDate, date);
    if (!days || *days < 0 || !validRelease(releaseDate, releaseRatio))
        return std::nullopt;
    // Cs-134 decays relative to Cs-137 at the difference of the two decay constants. Ten years
    // after a ratio of 1.0 the exponent is about -3.13, which leaves about 0.044.
    const double years = *days / kDaysPerYear;
    return releaseRatio * std::exp(-std::log(2.0) * years * (1.0 / kCs134HalfLifeYears - 1.0 / kCs137HalfLifeYears));
}

std::optional<std::string> cs134PlausibilityWarning(const CharacteristicLimits& cs134,
                                                    const CharacteristicLimits& cs137, const std::string& sampleDate,
                                                    const QualitySettings& settings)
{
    if (!cs134.detected || !cs134.interval)
        return std::nullopt;
    const auto ratio = expectedCs134Ratio(settings.releaseDate, settings.releaseRatio, sampleDate);
    if (!ratio)
        return std::nullopt;
    // Implausible when Cs-137 has no interval, or when the lowest plausible Cs-134 exceeds the
    // expected ratio times the highest plausible Cs-137. With a ratio of 0.044 and a Cs-137 upper
    // end of 100, a Cs-134 lower end above 4.4 warns.
    const bool implausible = !cs137.detected || !cs137.interval || (*cs134.interval)[0] > *ratio * (*cs137.interval)[1];
    if (!implausible)
        return std::nullopt;
    return "Cs-134 above what decay since " + settings.releaseDate + " allows: interference or gain drift likely";
}

} // namespace detkit
