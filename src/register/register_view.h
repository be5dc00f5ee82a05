// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the register window shows, without the window: its filter fields
// turned into a filter for the store, and a record's details as text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "register/register_store.h"

namespace detkit {

struct RegisterFilterInput {
    std::string from{};
    std::string to{};
    std::string sample{};
    std::string verdict{};
    std::string detector{};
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

// One nuclide's activity over time, for the register's plot.
struct ActivityPoint {
    std::int64_t utcMs = 0; // when it was recorded
    double activity = 0;
    double low = 0; // the interval
    double high = 0;
    std::string sampleId;
};
// The points of `nuclide` in `records`, oldest first; a record without that
// row or with an unreadable time is left out.
std::vector<ActivityPoint> activitySeries(const std::vector<RegisterRecord>& records, const std::string& nuclide);

} // namespace detkit
