#include "formats/spectrum_record.h"

#include <cmath>
#include <numeric>

namespace detkit {

FormatReadResult formatRefusal(std::string reason)
{
    FormatReadResult r;
    r.reason = std::move(reason);
    return r;
}

double calibrationEnergy(std::span<const double> coefficients, double x)
{
    double e = 0;
    for (auto it = coefficients.rbegin(); it != coefficients.rend(); ++it)
        e = e * x + *it;
    return e;
}

std::vector<double> trimCalibration(std::vector<double> coefficients)
{
    while (!coefficients.empty() && coefficients.back() == 0.0)
        coefficients.pop_back();
    return coefficients;
}

std::int64_t totalCount(std::span<const std::int32_t> counts)
{
    return std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
}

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
    record.calibration = trimCalibration(std::move(record.calibration));
    if (record.calibration.size() > kMaxCalibrationTerms)
        return "calibration has terms past the cubic";
    return {};
}

const char* measurementClassName(MeasurementClass c)
{
    return c == MeasurementClass::background ? "Background" : "Foreground";
}

} // namespace detkit
