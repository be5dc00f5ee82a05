// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness: the CSV reader.
#include "formats/csv_format.h"
#include "formats_fuzz_check.h"
#include "harness.h"

// The CSV corpus starts from the bytes encodeCsv makes of the shared formatSeeds records.
std::vector<std::vector<std::uint8_t>> detkit::fuzz::seeds()
{
    return detkit::formatSeeds(detkit::encodeCsv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit;
    // Rejected input simply returns, and accepted input must come back unchanged through encodeCsv
    // and readCsv.
    checkAccepted(readCsv({data, size}), encodeCsv, readCsv);
    return 0;
}
