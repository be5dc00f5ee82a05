// libFuzzer harness: the N42-2012 reader.
#include "formats/n42_format.h"
#include "formats_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit;
    // Binding thisAnalyser() gives the one-argument encode signature that checkAccepted expects.
    const auto encode = [](std::span<const SpectrumRecord> r) { return encodeN42(r, thisAnalyser()); };
    checkAccepted(readN42({data, size}), encode, readN42);
    return 0;
}
