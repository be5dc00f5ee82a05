// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The activity calculation on the " Bq. Calic" sheet: "BG File" chooses the
// background, "  Bq. Calic" (and the menu's "Bq Calic") compresses and smooths
// sample (memory 1) and background (memory 2), subtracts the background scaled
// by the real times into memory 3 and sums the three analysis windows.

#include <string>

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// "BG File": views memory 2 and reads a file into it. Only a background file
// that was read and accepted becomes the one the calculation reads again each
// time; a cancelled dialog or a refused file leaves the previous choice.
void BGfileClick(SharedState& s, Form& f);

// Why a calculation showed no results: a line for Edit1 and a longer one
// for the command line. Empty when it did.
struct BqCalicOutcome {
    bool ok = false;
    std::string message; // as Edit1 shows it
    std::string reason;  // the whole story, for --analyze
};

// The menu item "Bq Calic": the whole calculation, ending with memory 3 on
// display, ResultsShown 1 and CoefficientSet 0. Before anything is processed
// it makes sure that sample and background are 2048-channel spectra with a
// real time; otherwise Edit1 says why and no result is shown. Memories that
// still hold what the last calculation left are taken as they were loaded,
// so the same spectra always give the same result.
BqCalicOutcome BqCalic1Click(SharedState& s, Form& f);

// The button "  Bq. Calic": the calculation, then "<< >>" once it showed a
// result, and a repaint.
void BqCalicClick(SharedState& s, Form& f);

// The channel count the analysis windows are laid out for, before compression.
inline constexpr int kAnalysisChannels = 2048;

} // namespace detkit
