// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness: the N42-2012 reader.
#include "formats/n42_format.h"
#include "formats_fuzz_check.h"
#include "harness.h"

namespace {
// Fixes the analyser argument to thisAnalyser(), so the seeds and the round trip encode the same
// way.
detkit::EncodeResult encodeOurs(std::span<const detkit::SpectrumRecord> r)
{
    return detkit::encodeN42(r, detkit::thisAnalyser());
}
} // namespace

std::vector<std::vector<std::uint8_t>> detkit::fuzz::seeds()
{
    return formatSeeds(encodeOurs);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit;
    // When encodeN42 declines a record, such as one without a start date, the round trip is
    // skipped.
    checkAccepted(readN42({data, size}), encodeOurs, readN42);
    return 0;
}
