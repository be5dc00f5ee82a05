// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness: the ResultDataFile XML reader.
#include "formats/result_data_format.h"
#include "formats_fuzz_check.h"
#include "harness.h"

std::vector<std::vector<std::uint8_t>> detkit::fuzz::seeds()
{
    return detkit::formatSeeds(detkit::encodeResultData);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit;
    // This format keeps whole seconds: times may round on the way back.
    checkAccepted(readResultData({data, size}), encodeResultData, readResultData, false);
    return 0;
}
