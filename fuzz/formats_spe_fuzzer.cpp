// libFuzzer harness: the IAEA SPE reader.
#include "formats/spe_format.h"
#include "formats_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit;
    checkAccepted(readSpe({data, size}), encodeSpe, readSpe);
    return 0;
}
