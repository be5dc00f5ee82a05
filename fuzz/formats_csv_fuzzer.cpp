// libFuzzer harness: the CSV reader.
#include "formats/csv_format.h"
#include "formats_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit;
    // An accepted spectrum is written again with encodeCsv and read back, and changed counts,
    // calibration or start abort the run.
    checkAccepted(readCsv({data, size}), encodeCsv, readCsv);
    return 0;
}
