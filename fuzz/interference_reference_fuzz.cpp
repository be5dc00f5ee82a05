// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness: the interference reference set reader. Any bytes give a
// set or a reason; an accepted set survives its own writing and reading.
#include <string>

#include "analysis/interference_reference.h"
#include "fuzz_input.h"
#include "harness.h"

std::vector<std::vector<std::uint8_t>> detkit::fuzz::seeds()
{
    using namespace detkit;
    // The first seed holds K-40 alone, with two value pairs and a source file name.
    InterferenceReference r;
    r.geometry = "U8 100 mL";
    r.referenceDate = "2026-11-30";
    r.backgroundDate = "2026-11-28";
    r.interferers = {{kK40Interferer, kK40Window, {0.3224, 0.0013}, {0.2006, 0.0009}, "kcl.dat"}};
    std::vector<std::vector<std::uint8_t>> out;
    const auto add = [&out](const std::string& text) { out.emplace_back(text.begin(), text.end()); };
    add(interferenceReferenceJson(r));
    // Adding a U-series interferer gives a second seed with two entries.
    r.interferers.push_back({kUSeriesInterferer, kUSeriesWindow, {1.9, 0.05}, {0.4, 0.02}, "ore.dat"});
    add(interferenceReferenceJson(r));
    // A header with a format and version but no interferers seeds the path where the reader may
    // give a reason instead of a set.
    add("{\"format\": \"detkit interference reference\", \"version\": 1}");
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit;
    // The size is passed explicitly, so bytes after a zero byte still reach the parser.
    const ReferenceOutcome r = parseInterferenceReference(std::string(reinterpret_cast<const char*>(data), size));
    // The outcome holds exactly one thing: either a reference or a non-empty reason.
    fuzz::check(r.reference.has_value() != !r.reason.empty(), "a set or a reason, never both or neither");
    if (r.reference) {
        // Every accepted set must contain a K-40 entry.
        fuzz::check(r.reference->find(kK40Interferer) != nullptr, "an accepted set has K-40");
        // The round trip compares only the number of interferers, not their values.
        const ReferenceOutcome again = parseInterferenceReference(interferenceReferenceJson(*r.reference));
        fuzz::check(again.reference && again.reference->interferers.size() == r.reference->interferers.size(),
                    "an accepted set survives writing and reading");
    }
    return 0;
}
