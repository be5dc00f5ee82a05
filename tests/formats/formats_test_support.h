// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small spectrum every formats test starts from, and bytes/text helpers.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/spectrum_record.h"

namespace detkit::test {

// 8 channels, a quadratic calibration, both times, a date and texts that
// need quoting in CSV and escaping in XML.
inline SpectrumRecord smallRecord()
{
    SpectrumRecord r;
    r.counts = {0, 3, 17, 250, 1024, 96, 5, 1};
    r.liveTime = 3590;
    r.realTime = 3600;
    r.start = DateTime{2024, 5, 1, 10, 20, 30};
    r.calibration = {0.5, 1.25, 0.001};
    r.title = "Rice, field 7 \"<east>\" & more";
    r.sampleId = "S-0042";
    return r;
}

inline std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string textOf(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace detkit::test
