// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The register's row for one analysis: the result exactly as --analyze --json
// gives it, and beside it what is needed to reproduce it months later (the
// files and their hashes, the calibration and reference set, who, where, when).

#include <optional>
#include <string>

#include "analysis/analyze_command.h"
#include "register/register_record.h"

namespace detkit {

struct RegisterEntry {
    CommandOutput analysis;               // what --analyze --json printed, or its refusal
    std::optional<RegisterRecord> record; // none when the analysis was refused
};

// The detector of a result analysed from its files with no analyser open:
// none of the spectrum formats read names the detector that measured it.
inline constexpr const char* kDetectorFromFile = "file";

struct EntryContext {
    std::string detector;   // the analyser's serial number, "simulated"; empty: kDetectorFromFile
    std::string supersedes; // uid of the row this analysis replaces
    std::string container;  // overrides the one kept beside the sample file
};

// Analyses `request` (its json flag is set here) and builds the row.
RegisterEntry analyzeForRegister(AnalyzeRequest request, const EntryContext& context);

// The row of an analysis already printed as --analyze --json `analysisJson`.
std::optional<RegisterRecord> registerRecordOf(const AnalyzeRequest& request, const std::string& analysisJson,
                                               const EntryContext& context);

// The row of the calculation the window shows: the header of memory 1 (the
// sample may not have been saved yet), the files it came from when it has
// them, the container's reference set file when one was applied.
std::optional<RegisterRecord> registerRecordOfState(const SharedState& s, const std::string& analysisJson,
                                                    const std::string& interferencePath, const EntryContext& context);

// The SHA-256 of a file as 64 hex digits; empty when it cannot be read.
std::string fileSha256(const std::string& path);
// The login name of the operator running the program.
std::string operatorLoginName();

} // namespace detkit
