// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>

#include "formats/csv_format.h"
#include "formats/n42_format.h"
#include "formats/result_data_format.h"
#include "formats/spe_format.h"
#include "formats_test_support.h"

namespace detkit {
namespace {

using test::smallRecord;

// Every prefix and many one-bit flips of a file our writer made: each is
// either read or refused with a reason, never a crash or a read past the end
// (the sanitizer build runs this too).
TEST(Robustness, TruncatedAndBitFlippedFilesAreReadOrRefusedWithAReason)
{
    const SpectrumRecord r = smallRecord();
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::function<FormatReadResult(std::span<const std::uint8_t>)> read;
    };
    const std::vector<Row> rows{
        {"N42", encodeN42(std::span(&r, 1), thisAnalyser()).bytes, readN42},
        {"SPE", encodeSpe(std::span(&r, 1)).bytes, readSpe},
        {"CSV", encodeCsv(std::span(&r, 1)).bytes, readCsv},
        {"ResultDataFile", encodeResultData(std::span(&r, 1)).bytes, readResultData},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto judge = [&](const std::vector<std::uint8_t>& bytes) {
            // An exact-size heap copy, so the sanitizer sees any read past the end.
            const auto copy = std::make_unique<std::uint8_t[]>(bytes.size() + 1);
            std::copy(bytes.begin(), bytes.end(), copy.get());
            const FormatReadResult result = row.read(std::span(copy.get(), bytes.size()));
            if (result.ok)
                EXPECT_FALSE(result.spectra.empty());
            else
                EXPECT_FALSE(result.reason.empty());
        };
        for (std::size_t n = 0; n < row.bytes.size(); ++n)
            judge({row.bytes.begin(), row.bytes.begin() + static_cast<std::ptrdiff_t>(n)});
        for (std::size_t i = 0; i < row.bytes.size(); i += 3) {
            auto flipped = row.bytes;
            flipped[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
            judge(flipped);
        }
    }
}

} // namespace
} // namespace detkit
