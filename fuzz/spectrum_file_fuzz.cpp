// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum file reader on any bytes: parse, describe as --info does, and
// for an accepted file re-encode it and read that back. Whatever the bytes,
// a refusal has a reason, and an accepted file survives the round trip.

#include <algorithm>

#include "formats/spectrum_file.h"
#include "formats/spectrum_header_codec.h"
#include "formats/spectrum_info.h"
#include "fuzz_input.h"
#include "harness.h"

namespace detkit::fuzz {

namespace {

void roundTrip(const ReadResult& r, std::span<const std::uint8_t> bytes)
{
    check(r.n > 0 && r.n <= kFileMaxCounts && r.n == r.header.channels, "accepted channel count");
    check(r.counts.size() >= static_cast<std::size_t>(r.n), "accepted file holds its counts");
    const auto counts = std::span(r.counts).first(static_cast<std::size_t>(r.n));
    const std::vector<std::uint8_t> again = encodeSpectrumFile(r.header, counts);
    // The counts go back out byte for byte.
    check(again.size() <= bytes.size() &&
              std::equal(again.begin() + SpectrumHeader::kSize, again.end(), bytes.begin() + SpectrumHeader::kSize),
          "counts re-encode to the bytes read");
    // And what we write, we read back the same.
    const ReadResult back = parseSpectrumBytes(again);
    check(back.ok && back.n == r.n, "a written file is accepted");
    check(encodeHeader(back.header) == encodeHeader(r.header), "header survives write and read");
    check(std::equal(counts.begin(), counts.end(), back.counts.begin()), "counts survive write and read");
}

} // namespace

std::vector<std::vector<std::uint8_t>> seeds()
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const int channels : {256, 512, 1024, 2048, 4096}) {
        SpectrumHeader h;
        h.channels = static_cast<std::int16_t>(channels);
        setHeaderText(h.maker, kMakerText);
        setHeaderText(h.comment, "rice, paddy 3");
        setHeaderText(h.sampleId, "S-17");
        h.calibMarker = channels == 2048 ? 0.0f : 1.0f;
        h.calibGain = channels == 2048 ? 1.016f : 0.0f;
        h.presetTime = h.realTime = 36000;
        h.liveTime = 35412;
        h.roiLow[0] = 640;
        h.roiHigh[0] = 668;
        h.roiColor[0] = 0x00FF;
        std::vector<std::int32_t> counts(static_cast<std::size_t>(channels));
        for (std::size_t c = 0; c < counts.size(); ++c)
            counts[c] = static_cast<std::int32_t>((c * 2654435761u) % 5000);
        out.push_back(encodeSpectrumFile(h, counts));
    }
    // Refusals: cut short of a block, a header only, surplus past 4096 counts.
    out.push_back(std::vector(out[2].begin(), out[2].begin() + 1024 + 4 * 300));
    out.push_back(std::vector(out[1].begin(), out[1].begin() + 1024));
    std::vector<std::uint8_t> tooLong = out[4];
    tooLong.resize(tooLong.size() + 4 * 512, 0x7F);
    out.push_back(tooLong);
    return out;
}

} // namespace detkit::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit;
    const std::span<const std::uint8_t> bytes(data, size);
    const ReadResult r = parseSpectrumBytes(bytes);
    fuzz::check(!describeSpectrumFile(r).empty(), "every verdict is described");
    if (!r.ok)
        fuzz::check(!r.reason.empty(), "a refusal says why");
    else
        fuzz::roundTrip(r, bytes);
    return 0;
}
