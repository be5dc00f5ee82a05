// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The activities as the operator sees them: the result block, the "Result
// details" window, --analyze and the printed report all take their figures
// from shownActivities, so none of them can show a result the others refuse.
// A calculation records the identity of the sample it took; a spectrum of
// another identity in memory 1 (a new file read with "&Read", the same file
// written again by a new acquisition) has no results until it is calculated.

#include <array>

#include "analysis/activity_evaluation.h"
#include "analysis/spectrum_arithmetic.h"
#include "state/shared_state.h"

namespace detkit {

// What Edit1 says when memory 1 no longer holds the sample calculated.
inline constexpr const char* kSampleChanged = "Error ! Sample Changed";

// The identity of the spectrum in `m`: its file, the total of its
// header.channels counts, its real and live times and its start.
SampleIdentity sampleIdentityOf(const MemorySlot& m);

// Records memory 1 as the calculation loaded it (`loaded`) and as it leaves
// it (memory 1 now).
void recordCalculatedSample(SharedState& s, const MemorySlot& loaded);

// Whether memory 1 holds the sample of the last calculation, as loaded or
// as processed. True before any calculation: there is nothing to compare.
bool calculatedSampleInMemory1(const SharedState& s);

// ActivityCounts as the evaluation takes them.
std::array<WindowSum, 3> activityWindowSums(const SharedState& s);

// The coefficients of the result: the calibration in use, else the factory
// set CoefficientSet selects.
std::array<double, 3> activityCoefficientsOf(const SharedState& s);

// The four rows of the last calculation from ActivityCounts, the sample's
// real time, the coefficients and the mass, or the reason there are none;
// kSampleChanged when memory 1 holds another sample than the one summed.
ActivityEvaluation shownActivities(const SharedState& s);

} // namespace detkit
