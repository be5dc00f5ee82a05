#pragma once
// The activity result block in the middle of the plot: four rows, each the
// name in its window's colour, then the activity, "Bq/Kg", "+/-", the
// uncertainty and "Bq/Kg" in aqua.

#include <array>

#include "analysis/activity_evaluation.h"
#include "analysis/spectrum_arithmetic.h"

namespace detkit {

struct Form;
struct SharedState;

// ActivityCounts as the evaluation takes them.
std::array<WindowSum, 3> activityWindowSums(const SharedState& s);

// The coefficients the block evaluates with: the calibration in use, else
// the factory set CoefficientSet selects.
std::array<double, 3> activityCoefficientsOf(const SharedState& s);
// The four rows of the last calculation as the block shows them.
ActivityEvaluation evaluateResultBlock(const SharedState& s);

// While ResultsShown is 1: evaluates the activities from ActivityCounts, the
// real time of memory 1 and CoefficientSet, names RoiTable entries 0 to 3
// after the rows and draws the block into PlotImage. When they cannot be
// evaluated (no real time, say), or memory 1 holds a spectrum of another real
// time than the one summed, no row is drawn and Edit1 tells why.
void DrawResultBlock(SharedState& s, Form& f);

} // namespace detkit
