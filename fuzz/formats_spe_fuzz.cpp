// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness: the IAEA SPE reader.
#include "formats/spe_format.h"
#include "formats_fuzz_check.h"
#include "harness.h"

std::vector<std::vector<std::uint8_t>> detkit::fuzz::seeds()
{
    // Seeds are the encodeSpe bytes of each formatSeeds record set, and any set it fails to encode
    // is left out.
    return detkit::formatSeeds(detkit::encodeSpe);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit;
    // Times must match exactly, because timesExact keeps its default.
    checkAccepted(readSpe({data, size}), encodeSpe, readSpe);
    return 0;
}
