// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/spectrum_record.h"

#include <cmath>
#include <numeric>

namespace detkit {

// The result keeps ok false and no spectra, so a caller tells a refusal by ok alone.
FormatReadResult formatRefusal(std::string reason)
{
    FormatReadResult r;
    r.reason = std::move(reason);
    return r;
}

// Horner from the highest term down: {1, 2, 0.5} at x = 2 gives 0.5, then 0.5*2 + 2 = 3, then 3*2
// + 1 = 7, as 1 + 2*2 + 0.5*4 does; no coefficients give 0.
double calibrationEnergy(std::span<const double> coefficients, double x)
{
    double e = 0;
    for (auto it = coefficients.rbegin(); it != coefficients.rend(); ++it)
        e = e * x + *it;
    return e;
}

std::vector<double> trimCalibration(std::vector<double> coefficients)
{
    // Only trailing zeros go, so {5, 0.5, 0} becomes {5, 0.5} while {0, 2} is kept as it is.
    while (!coefficients.empty() && coefficients.back() == 0.0)
        coefficients.pop_back();
    return coefficients;
}

std::int64_t totalCount(std::span<const std::int32_t> counts)
{
    return std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
}

// Each check returns at the first failure in this order, so a record without channels reports that
// first; the edges are counted against the channels, and every coefficient is known finite before
// the calibration is trimmed.
std::string checkRecord(SpectrumRecord& record)
{
    if (record.counts.empty())
        return "no channels";
    if (record.counts.size() > kMaxRecordChannels)
        return std::to_string(record.counts.size()) + " channels: at most " + std::to_string(kMaxRecordChannels) +
               " are read";
    if (!std::isfinite(record.liveTime) || !std::isfinite(record.realTime) || record.liveTime < 0 ||
        record.realTime < 0)
        return "live or real time is negative";
    for (double c : record.calibration)
        if (!std::isfinite(c))
            return "calibration coefficient is not a finite number";
    if (!record.edges.empty() && record.edges.size() != record.counts.size() + 1)
        return "channel edges do not match the channels";
    record.calibration = trimCalibration(std::move(record.calibration));
    // The term limit is tested after trimming, so a quartic coefficient of exactly zero is
    // accepted and removed.
    if (record.calibration.size() > kMaxCalibrationTerms)
        return "calibration has terms past the cubic";
    return {};
}

std::vector<double> nominalCalibration(std::size_t channels)
{
    if (channels == 0)
        return {};
    // With 1024 channels the gain is 2080/1024 = 2.03125 keV per channel, and the offset is half
    // of it, 1.015625 keV, the middle of channel 0.
    const double gain = kNominalFullScaleKeV / static_cast<double>(channels);
    return {gain / 2, gain};
}

std::vector<double> calibrationToWrite(const SpectrumRecord& record, bool& nominal)
{
    // A record without counts keeps its own calibration, which may be empty, and nominal stays
    // false.
    nominal = record.calibration.empty() && !record.counts.empty();
    return nominal ? nominalCalibration(record.channels()) : record.calibration;
}

void dropNominalCalibration(SpectrumRecord& record)
{
    // Both sides are compared exactly after trailing zeros are trimmed, so a calibration that
    // differs in any digit is kept.
    if (trimCalibration(record.calibration) == nominalCalibration(record.channels()))
        record.calibration.clear();
}

const char* measurementClassName(MeasurementClass c)
{
    // Any value other than background is named Foreground.
    return c == MeasurementClass::background ? "Background" : "Foreground";
}

} // namespace detkit
