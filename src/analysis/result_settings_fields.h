// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Result details" window's typed settings as plain texts, and their
// conversion: every field is converted first and only then are they all
// taken, so a field that does not convert changes nothing.

#include <optional>
#include <string>

#include "analysis/result_details.h"

namespace detkit {

// The "Judged with" box as typed.
struct ResultSettingsFields {
    std::string k;
    std::string coefficientUncertainty; // percent
    std::string category;               // a LimitCategories name
    std::string userLimit;              // Bq/kg, for "User-defined"
};

struct ResultSettingsParse {
    std::optional<ResultDetailsSettings> settings; // none: refused
    std::string refused;                           // why, naming the field and its range
};

// `current` with the typed fields: k (kAlpha and kBeta) above 0 and below 10,
// the coefficient uncertainty from 0 to below 100 %, a known category and a
// user-defined limit above 0 Bq/kg, each a number with '.' as separator.
// The first field that does not convert is the one named.
ResultSettingsParse parseResultSettings(const ResultSettingsFields& fields, const ResultDetailsSettings& current);

struct CountingTargetParse {
    bool ok = false;
    std::optional<double> target; // Bq/kg; none (an empty field): a quarter of the limit
    std::string refused;
};

// The counting-time assistant's target y#: empty, or a number of Bq/kg above 0.
CountingTargetParse parseCountingTarget(const std::string& text);

} // namespace detkit
