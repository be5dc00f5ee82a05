// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result details corrected for interference, beside the unchanged ones:
// the caesium rows with the K-40 (and U-series) spill-over stripped, the same
// limits and verdict on the corrected figures, and the quality warnings. One
// plain function for every place that shows them (the "Result details"
// window, --analyze, the report), so the figures cannot drift apart.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/interference_reference.h"
#include "analysis/quality_checks.h"
#include "analysis/result_details.h"
#include "analysis/result_details_view.h"
#include "state/shared_state.h"

namespace detkit {

struct CorrectedRow {
    ResultDetailRow row;                     // the row's fields, its limits after the correction
    std::optional<SpillRatio> k40Ratio;      // none for a row that is not a caesium window
    std::optional<SpillRatio> uSeriesRatio;  // none without a U-series reference, too
    std::optional<SpillRatio> thSeriesRatio; // none without a Th-series reference, too
};

struct CorrectedDetails {
    bool applied = false; // a reference set was given and the rows below are corrected
    std::string reason;   // why not, when a set was given
    std::string geometry;
    std::string referenceDate;
    std::array<CorrectedRow, 4> rows; // Cs-All, Cs-134, Cs-137, K-40 (K-40 unchanged)
    std::string verdict;              // for Cs-134 + Cs-137, on the corrected Cs-All row
    std::vector<std::string> warnings;
};

// For the calculation `details` describes (resultDetails of the same state),
// corrected with `reference` when there is one; the warnings either way
// (the Cs-134 plausibility check on the figures before and after the correction).
CorrectedDetails correctedDetails(const SharedState& s, const ResultDetails& details,
                                  const std::optional<InterferenceReference>& reference,
                                  const QualitySettings& quality);

// The labelled lines --analyze prints after the result details: the corrected
// table and verdict when applied, then one "Warning: " line each (only those
// without a set).
std::string correctedDetailsTable(const CorrectedDetails& c);

// The members the JSON object gains: "corrected_rows" (null when no set was
// applied) and "warnings"; each starting ",\n  ".
std::string correctedDetailsJsonMembers(const CorrectedDetails& c);

// The "Result details" window's part: a section "corrected" beside the
// limits (its rows after the correction, the ratios and the corrected
// verdict under it) when `reference` is given, and the quality warnings under
// the limits section either way. The limits section's figures stay as they are.
void addInterferenceSections(ResultDetailsView& v, const SharedState& s,
                             const std::optional<InterferenceReference>& reference, const QualitySettings& quality);

// Two short lines for the printed report, the Cs-All figure of the result
// details and, labelled, the corrected one; none when nothing was corrected.
std::vector<std::string> reportResultLines(const ResultDetails& d, const CorrectedDetails& c);

// The warnings of the calculation shown in `s` (the result details with the
// default settings, corrected with `reference` when there is one) as the
// printed report carries them: "Warning:" and the text, cut at spaces into
// lines of at most kReportWarningWidth characters; none without a calculation.
inline constexpr std::size_t kReportWarningWidth = 48;
std::vector<std::string> reportWarningLines(const SharedState& s, const std::optional<InterferenceReference>& reference,
                                            const QualitySettings& quality);

} // namespace detkit
