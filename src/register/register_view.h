#pragma once
// What the register window shows, without the window: its filter fields
// turned into a filter for the store, and a record's details as text.

#include <optional>
#include <string>

#include "register/register_store.h"

namespace detkit {

struct RegisterFilterInput {
    std::string from;
    std::string to;
    std::string sample;
    std::string verdict;
    std::string detector;
};

struct RegisterFilterParse {
    std::optional<RegisterFilter> filter;
    std::string error;
};

// Dates "YYYY-MM-DD" (empty: no bound); the sample text, verdict and detector
// exactly as typed. A date that is not a real day, or a range that ends
// before it starts, is refused with a message and no filter.
RegisterFilterParse parseRegisterFilter(const RegisterFilterInput& input);

// Every stored field of a record and its result rows (uncorrected, then
// corrected when a reference set was applied), one per line.
std::string registerRecordText(const RegisterRecord& r);

} // namespace detkit
