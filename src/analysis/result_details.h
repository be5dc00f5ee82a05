// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a laboratory needs beside the result block: per nuclide the activity
// with its full uncertainty, the decision threshold, the detection limit, the
// coverage interval, whether it was detected, and a screening verdict against
// a food limit. Taken from the spectra as they were loaded (not smoothed, not
// compressed), summed over the channels of the analysis windows, with the real
// times the result block uses.

#include <array>
#include <optional>
#include <span>
#include <string>

#include "analysis/characteristic_limits.h"
#include "state/shared_state.h"

namespace detkit {

struct ResultDetailsSettings {
    LimitSettings limits;
    std::string category = LimitCategories[0].name;
    double userLimit = 100; // Bq/kg, for "User-defined"
};

inline constexpr const char* kFactoryCalibration = "factory calibration";

// Which calibration gave the figures: "factory calibration", or the
// container, the date of its reference measurement and its file.
std::string calibrationLabel(const CalibrationInUse& c);
// {"container", "date", "file"}: nulls and "factory" without a calibration.
std::string calibrationJson(const CalibrationInUse& c);

// The limit in Bq/kg for the chosen category; nothing for an unknown name.
std::optional<double> limitOf(const ResultDetailsSettings& settings);

struct ResultDetailRow {
    std::string name;
    std::optional<std::array<int, 2>> window; // uncompressed channels; none for Cs-137
    double grossCounts = 0;
    double backgroundCounts = 0;
    double grossTime = 0;      // s
    double backgroundTime = 0; // s
    double w = 0;              // Bq/kg per count/s
    double uRelW = 0;
    CharacteristicLimits limits;
    std::string verdict; // empty for K-40: no food limit applies to it
};

struct ResultDetails {
    bool ok = false;
    std::string reason; // why there are none
    double massKg = 0;
    std::string container;
    LimitSettings limits;
    std::string category;
    double limitBqPerKg = 0;
    std::string verdict;                 // for Cs-134 + Cs-137 together, the "Cs-All" row
    CalibrationInUse calibration;        // inactive: the factory coefficients
    std::array<ResultDetailRow, 4> rows; // Cs-All, Cs-134, Cs-137, K-40
};

// The details of the last calculation in `s` ("  Bq. Calic" or --analyze),
// with the operator's mass. The windows are those the result block sums now
// (RoiTable entries 0 to 2), each compressed channel j being channels 2j and
// 2j + 1 as loaded. The coefficients are those of set 0, the set that goes
// with sums that carry no baseline correction: the calibration's in use, else
// the factory's. None where shownActivities has no rows (memory 1 holds
// another sample since, say): the details never outlive the result block.
ResultDetails resultDetails(const SharedState& s, const ResultDetailsSettings& settings);

// The table --analyze prints after the result block's rows.
std::string resultDetailsTable(const ResultDetails& d);

// One JSON object: the details and the result block's rows; `extraMembers`
// (each ",\n  \"key\": value") go in after "rows".
std::string resultDetailsJson(const ResultDetails& d, const SharedState& s, const std::string& extraMembers = {});

// The table's heading and one line per row, as resultDetailsTable prints them.
std::string resultRowsTable(std::span<const ResultDetailRow> rows);
// One row as JSON, `extraMembers` (", \"key\": value" ...) before its closing brace.
std::string resultDetailRowJson(const ResultDetailRow& r, const std::string& extraMembers);
// A JSON number ("null" when not finite) and a JSON string.
std::string jsonNumber(double x);
std::string jsonString(const std::string& text);

// For the counting-time assistant: the time the sample must be counted for
// the "Cs-All" row's y# to reach `target` Bq/kg, with the background and mass
// of the last calculation.
std::optional<double> countingTimeNeeded(const ResultDetails& d, double target);

} // namespace detkit
