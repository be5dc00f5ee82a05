// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result block's detection marks and verdict, from the very figures the
// "Result details" window shows, so the plot, the window and the report
// cannot disagree about what was detected.

#include <optional>
#include <string>
#include <vector>

#include "analysis/result_details.h"
#include "state/shared_state.h"

namespace detkit {

// Beside a row: "detected" above y*, else "n.d. < y#" (y# with one decimal,
// three significant digits from a million up), "n.d." when y# cannot be
// determined. Under the block: verdictLine. Nothing without details.
std::optional<ResultMarks> resultMarksOf(const ResultDetails& d);

// "Cs-134 + Cs-137 (CATEGORY): VERDICT", as the details window heads it.
std::string verdictLine(const ResultDetails& d);

// The marks for `s` with the operator's settings: what the plot draws.
std::optional<ResultMarks> resultMarks(const SharedState& s, const ResultDetailsSettings& settings);

} // namespace detkit
