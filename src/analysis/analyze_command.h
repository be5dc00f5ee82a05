#pragma once
// `detkit --analyze SAMPLE BACKGROUND [--recalc]`: the window's activity
// calculation without a window. The sample goes into memory 1 as "ReadSpec"
// puts it there, the background is the one "BG File" would have chosen, and
// the same handlers run: "  Bq. Calic", then "Re Calic" with --recalc.

#include <string>

#include "formats/spectrum_commands.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// "ReadSpec" with the file given instead of chosen: results hidden, memory 1
// on display, the file read into it. Any format the analysis reads (a
// spectrum of another analyser is rebinned onto this one's channels). Returns
// the reason of a refusal, empty when the file was taken.
std::string readSampleIntoMemory1(SharedState& s, Form& f, const std::string& path);

// The four rows as the result block shows them, the coefficient set, then the
// gross and net sums of each window. Exit code 0; 1 with one line on stderr
// when a file is refused or the spectra do not fit the analysis.
CommandOutput analyzeCommand(const std::string& sample, const std::string& background, bool recalc);

// The text analyzeCommand prints for a state the calculation has just left.
std::string analysisReport(const SharedState& s);

} // namespace detkit
