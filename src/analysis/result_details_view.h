// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the "Result details" window shows, as plain texts: a few summary
// lines, then sections of rows (the characteristic limits; other sections,
// such as interference-corrected rows, go beside it), the verdict and the
// counting-time assistant's answer. No widget here, so tests read the very
// texts the operator reads.

#include <optional>
#include <string>
#include <vector>

#include "analysis/result_details.h"
#include "state/shared_state.h"

namespace detkit {

// One table of the window: a caption, column headings, rows of cells and
// lines under it.
struct DetailsSection {
    std::string id; // stable name for code and tests: "limits"
    std::string title;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> notes;
    bool operator==(const DetailsSection&) const = default;
};

struct ResultDetailsView {
    bool ok = false;      // a calculation to detail
    std::string message;  // why not, when not ok
    std::string sample;   // "Sample 0.748 kg, container: ..."
    std::string settings; // "k = 1.645, coefficient uncertainty 5 %, ..."
    std::vector<DetailsSection> sections;
    std::string verdict;      // "Cs-134 + Cs-137 (General foods 100): Below limit"
    std::string countingTime; // the assistant's answer
    ResultDetails details;    // the figures behind the texts
};

// Cells of the limits section, in order.
inline constexpr const char* kDetailsColumns[] = {"Nuclide", "Block", "y (Bq/kg)",       "u(y)",
                                                  "y*",      "y#",    "Interval (95 %)", "Detected"};

// The window's content for the state after a calculation, with the
// operator's settings and the counting-time target in Bq/kg (none: a
// quarter of the limit).
ResultDetailsView resultDetailsView(const SharedState& s, const ResultDetailsSettings& settings,
                                    std::optional<double> targetBqPerKg = std::nullopt);

// The assistant's sentence for `target` Bq/kg with the details of the last
// calculation.
std::string countingTimeText(const ResultDetails& d, double target);

// A number of Bq/kg as the window shows it: two decimals.
std::string detailsNumber(double x);

} // namespace detkit
