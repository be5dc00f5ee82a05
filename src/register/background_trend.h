// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The background's count rate day by day, so that a drifting background or
// detector shows in the register: for each recorded measurement the counts
// of its background spectrum in the K-40 and Cs-All windows per second of
// the background's real time, averaged over the records of each day.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "register/register_record.h"

namespace detkit {

// One record's background rates (counts/s); unknown when its result rows do
// not carry the background's counts and real time (or the time is not above 0).
struct BackgroundRates {
    std::optional<double> k40;
    std::optional<double> csAll;
};
BackgroundRates backgroundRatesOf(const RegisterRecord& r);

// One day with at least one record: the mean of that day's known rates per
// window (unknown when none of them is known) and how many went into each.
struct DailyBackgroundRate {
    std::string day;            // local date "YYYY-MM-DD" of the recording
    std::int64_t noonUtcMs = 0; // that day's local noon, where the point is drawn
    std::optional<double> k40;
    std::optional<double> csAll;
    int k40Records = 0;
    int csAllRecords = 0;
    bool operator==(const DailyBackgroundRate&) const = default;
};

// The days of `records` (in any order), oldest first; a day without records
// has no entry, a record whose time cannot be read is left out.
std::vector<DailyBackgroundRate> dailyBackgroundRates(const std::vector<RegisterRecord>& records);

} // namespace detkit
