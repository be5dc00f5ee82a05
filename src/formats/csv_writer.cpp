// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV writer: a commented header of times, calibration and names, then one
// row a channel. Kept apart from the reader, which is the larger half.
#include "formats/csv_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "formats/calibration_fit.h"
#include "formats/encode_result.h"
#include "formats/text_numbers.h"

namespace detkit {

namespace {

// An unquoted field is trimmed by the reader and split at commas, so the text is quoted only when
// it holds a comma or a quote, or has surrounding spaces.
std::string quoted(std::string_view text)
{
    const std::string one = oneLine(text);
    if (one.find_first_of(",\"") == std::string::npos && trimmed(one) == one)
        return one;
    std::string out = "\"";
    for (const char c : one) {
        // Quotes are doubled, so a"b is written as "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// Four decimals, so 0.5078125 becomes 0.5078. A value too long for 48 characters makes to_chars
// fail, and realText is used instead.
std::string fixed4(double v)
{
    std::array<char, 48> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 4);
    return ec == std::errc() ? std::string(buf.data(), end) : realText(v);
}

} // namespace

EncodeResult encodeCsv(std::span<const SpectrumRecord> records)
{
    if (records.empty())
        return encodeRefusal("no spectrum to write");
    const SpectrumRecord& r = records.front();
    // These notes report the records after the first, which are not written.
    std::vector<std::string> notes = oneSpectrumNotes(records.size(), "a CSV file");

    const std::string eol = "\r\n";
    std::string out = "# Live time (s)," + fixedText(r.liveTime) + ",Real time (s)," + fixedText(r.realTime);
    if (r.presetTime > 0)
        out += ",Preset time (s)," + fixedText(r.presetTime);
    if (r.start)
        out += ",Start," + isoDateTime(*r.start);
    out += eol;
    bool nominal = false;
    // When nominal comes back set, the remark line follows the calibration, and on reading it back
    // the reader drops that calibration again.
    const std::vector<double> calibration = calibrationToWrite(r, nominal);
    // The energy column only when every energy is a number a reader can take back.
    bool calibrated = !calibration.empty();
    // The check stops at the first non-finite energy. The calibration line is still written, but
    // the rows then carry no energies.
    for (std::size_t i = 0; calibrated && i < r.counts.size(); ++i)
        calibrated = std::isfinite(calibrationEnergy(calibration, static_cast<double>(i)));
    if (!calibration.empty()) {
        out += "# Calibration (keV)";
        for (const double c : calibration)
            out += "," + realText(c);
        out += eol;
    }
    if (nominal)
        out += "# " + std::string(kNominalCalibrationRemark) + eol;
    if (!r.sampleId.empty())
        out += "# Sample ID," + quoted(r.sampleId) + eol;
    if (!r.title.empty())
        out += "# Comment," + quoted(r.title) + eol;
    out += calibrated ? "Channel,Energy,Counts" + eol : "Channel,Counts" + eol;
    for (std::size_t i = 0; i < r.counts.size(); ++i) {
        // Channels are written from 0 and rise by one, which is the form the reader takes as a
        // channel column.
        out += std::to_string(i) + ",";
        if (calibrated)
            out += fixed4(calibrationEnergy(calibration, static_cast<double>(i))) + ",";
        out += std::to_string(r.counts[i]) + eol;
    }
    return encodedText(out, std::move(notes));
}

} // namespace detkit
