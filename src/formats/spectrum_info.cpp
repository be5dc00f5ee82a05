// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/spectrum_info.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "formats/spectrum_header_codec.h"
#include "platform/format.h"

namespace detkit {

namespace {

// Times are stored in 0.1 s units.
std::string seconds(std::int32_t tenths)
{
    // Values are in tenths of a second. For example, 1234 becomes "123.4 s".
    return Format("%.1f s", static_cast<double>(tenths) * 0.1);
}

} // namespace

std::string describeSpectrumFile(const ReadResult& r)
{
    // A refusal is one line, prefixed with the path when one is known.
    if (!r.ok)
        return (r.path.empty() ? std::string() : r.path + ": ") + "refused: " + r.reason + "\n";

    const SpectrumHeader& h = r.header;
    std::string out;
    if (!r.path.empty())
        out += "file:        " + r.path + "\n";
    out += Format("channels:    %d\n", int{h.channels});
    out += "maker:       " + headerText(h.maker) + "\n";
    // Exactly 1.0f in the marker means uncalibrated. Any other value, including 0, prints the gain
    // and offset.
    if (h.calibMarker == 1.0f)
        out += "calibration: none\n";
    else
        out += Format("calibration: %g keV/ch, offset %g keV\n", static_cast<double>(h.calibGain),
                      static_cast<double>(h.calibOffset));
    out += Format("acquired:    %04d-%02d-%02d %02d:%02d:%02d\n", int{h.acqYear}, int{h.acqMonth}, int{h.acqDay},
                  int{h.acqHour}, int{h.acqMinute}, int{h.acqSecond});
    out += "preset time: " + seconds(h.presetTime) + "\n";
    out += "live time:   " + seconds(h.liveTime) + "\n";
    out += "real time:   " + seconds(h.realTime) + "\n";
    out += "comment:     " + headerText(h.comment) + "\n";
    out += "sample ID:   " + headerText(h.sampleId) + "\n";
    // Only the first 16 ROI slots are shown. A slot whose low and high are both 0 is empty and
    // skipped.
    for (int j = 0; j < 16; ++j) {
        const auto low = h.roiLow[static_cast<std::size_t>(j)];
        const auto high = h.roiHigh[static_cast<std::size_t>(j)];
        if (low == 0 && high == 0)
            continue;
        // The int16 colour goes through uint16 so it prints as four hex digits: -1 shows as
        // 0xFFFF.
        out += Format("ROI %-2d:      %d-%d ch, colour 0x%04X\n", j, int{low}, int{high},
                      static_cast<unsigned>(static_cast<std::uint16_t>(h.roiColor[static_cast<std::size_t>(j)])));
    }
    // Exact 64-bit sum: a readout of the file, not the plot's single-precision total.
    const auto used = r.counts.begin() + std::min<std::ptrdiff_t>(r.n, static_cast<std::ptrdiff_t>(r.counts.size()));
    // An int64 accumulator cannot overflow here, even with 4096 channels at the int32 maximum.
    const std::int64_t total = std::accumulate(r.counts.begin(), used, std::int64_t{0});
    out += Format("total count: %lld\n", static_cast<long long>(total));
    return out;
}

} // namespace detkit
