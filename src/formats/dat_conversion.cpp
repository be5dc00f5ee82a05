// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/dat_conversion.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "formats/rebin.h"
#include "formats/spectrum_header_codec.h"
#include "formats/text_numbers.h"
#include "platform/format.h"

namespace detkit {

namespace {

std::int32_t tenths(double seconds)
{
    const double t = std::round(seconds * 10.0);
    return t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()) ? std::numeric_limits<std::int32_t>::max()
                                                                              : static_cast<std::int32_t>(t);
}

template <std::size_t N>
void putText(std::array<char, N>& field, const std::string& text, const char* what, std::vector<std::string>& notes)
{
    const std::string cut = cutUtf8(oneLine(text), N - 1);
    if (cut.size() < text.size())
        notes.push_back(std::string(what) + " cut to " + std::to_string(N - 1) + " bytes");
    setHeaderText(field, cut);
}

// The double a float's shortest decimal names: 1.016f becomes 1.016, not
// 1.0160000324..., so a calibration typed as 1.016 is written as 1.016.
double decimalOf(float f)
{
    std::array<char, 32> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), f);
    return ec == std::errc() ? parseReal(std::string_view(buf.data(), end)).value_or(f) : f;
}

// Whether a line puts both ends of a .dat spectrum of `channels` channels
// within 5 % of the full scale of where this analyser's nominal scale puts
// them: an operator's own calibration of this analyser, not another
// analyser's scale, whose channels the fixed windows would misread.
bool nearAnalyserScale(const std::vector<double>& line, int channels)
{
    if (channels <= 0 || !(line[1] > 0) || !std::isfinite(static_cast<float>(line[0])) ||
        !std::isfinite(static_cast<float>(line[1])))
        return false;
    const double nominalGain = kNominalFullScaleKeV / channels;
    const double slack = 0.05 * kNominalFullScaleKeV;
    const double low = line[0] - 0.5 * line[1];
    const double high = line[0] + (channels - 0.5) * line[1];
    return std::fabs(low) <= slack && std::fabs(high - channels * nominalGain) <= slack;
}

// The record rebinned onto this analyser's scale, with notes on what that
// changed; returns why it cannot be.
std::string putRebinned(const SpectrumRecord& record, DatSpectrum& out)
{
    SpectrumHeader& h = out.header;
    const RebinResult rebinned = rebinRecordToAnalyserScale(record);
    if (!rebinned.ok)
        return rebinned.reason;
    out.counts = rebinned.counts;
    h.calibMarker = 0.0f;
    h.calibGain = static_cast<float>(kAnalyserKeVPerChannel);
    h.calibOffset = static_cast<float>(kAnalyserKeVPerChannel / 2);
    out.notes.push_back(Format("rebinned from %zu channels onto %d channels of %.6g keV", record.channels(),
                               kAnalyserChannels, kAnalyserKeVPerChannel));
    const auto below = static_cast<long long>(rebinned.below), above = static_cast<long long>(rebinned.above);
    if (below != 0 && above != 0)
        out.notes.push_back(
            Format("%lld counts below 0 keV and %lld above %g keV dropped", below, above, kAnalyserFullScaleKeV));
    else if (below != 0)
        out.notes.push_back(Format("%lld counts below 0 keV dropped", below));
    else if (above != 0)
        out.notes.push_back(Format("%lld counts above %g keV dropped", above, kAnalyserFullScaleKeV));
    return {};
}

// The record in its own channels, padded to a size a .dat file has, with its
// line if it has one; returns why it cannot be.
std::string putOwnChannels(const SpectrumRecord& record, DatSpectrum& out)
{
    SpectrumHeader& h = out.header;
    const int channels = datChannelsFor(record.channels());
    if (channels == 0)
        return std::to_string(record.channels()) + " channels and no energy calibration: at most 4096 can be shown";
    out.counts = record.counts;
    out.counts.resize(static_cast<std::size_t>(channels), 0);
    if (static_cast<std::size_t>(channels) != record.channels())
        out.notes.push_back(Format("padded from %zu to %d channels with empty ones", record.channels(), channels));
    if (!record.calibration.empty()) {
        h.calibMarker = 0.0f;
        h.calibGain = static_cast<float>(record.calibration[1]);
        h.calibOffset = static_cast<float>(record.calibration[0]);
    }
    return {};
}

// The date, times and texts, with a note for a text cut to fit.
void putTimesAndTexts(const SpectrumRecord& record, DatSpectrum& out)
{
    SpectrumHeader& h = out.header;
    if (record.start) {
        h.acqYear = static_cast<std::int16_t>(record.start->year);
        h.acqMonth = static_cast<std::int16_t>(record.start->month);
        h.acqDay = static_cast<std::int16_t>(record.start->day);
        h.acqHour = static_cast<std::int16_t>(record.start->hour);
        h.acqMinute = static_cast<std::int16_t>(record.start->minute);
        h.acqSecond = static_cast<std::int16_t>(record.start->second);
    }
    h.liveTime = tenths(record.liveTime);
    h.realTime = tenths(record.realTime);
    h.presetTime = tenths(record.presetTime);
    putText(h.comment, record.title, "comment", out.notes);
    putText(h.sampleId, record.sampleId, "sample ID", out.notes);
}

} // namespace

int datChannelsFor(std::size_t n)
{
    if (n <= 256)
        return 256;
    if (n > 4096)
        return 0;
    return static_cast<int>((n + 511) / 512 * 512);
}

DatConversion datFromRecord(const SpectrumRecord& record, DatPurpose purpose)
{
    DatConversion c;
    DatSpectrum& out = c.spectrum;
    out.measurementClass = record.measurementClass;
    setHeaderText(out.header.maker, kMakerText);

    // A line near this analyser's scale over at most 4096 channels is what a
    // .dat file holds and the analysis reads right: the channels stay as they
    // are (padded with empty ones to a size a .dat file has), so a spectrum
    // is not changed by converting it.
    const bool keep = purpose == DatPurpose::view && record.edges.empty() && record.calibration.size() == 2 &&
                      nearAnalyserScale(record.calibration, datChannelsFor(record.channels()));
    if (!record.calibration.empty() && !keep)
        c.reason = putRebinned(record, out);
    else if (purpose == DatPurpose::analysis)
        c.reason = "no energy calibration: the spectrum can be viewed but not analysed";
    else
        c.reason = putOwnChannels(record, out);
    if (!c.reason.empty())
        return c;
    out.header.channels = static_cast<std::int16_t>(out.counts.size());
    putTimesAndTexts(record, out);
    c.ok = true;
    return c;
}

SpectrumRecord recordFromDat(const SpectrumHeader& header, std::span<const std::int32_t> counts)
{
    SpectrumRecord r;
    r.counts.assign(counts.begin(), counts.end());
    r.liveTime = header.liveTime / 10.0;
    r.realTime = header.realTime / 10.0;
    r.presetTime = header.presetTime / 10.0;
    if (header.calibMarker != 1.0f && std::isfinite(header.calibGain) && std::isfinite(header.calibOffset))
        r.calibration = trimCalibration({decimalOf(header.calibOffset), decimalOf(header.calibGain)});
    const DateTime start{header.acqYear, header.acqMonth,  header.acqDay,
                         header.acqHour, header.acqMinute, header.acqSecond};
    if (validDateTime(start))
        r.start = start;
    r.title = headerText(header.comment);
    r.sampleId = headerText(header.sampleId);
    return r;
}

} // namespace detkit
