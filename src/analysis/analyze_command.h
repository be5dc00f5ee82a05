// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `detkit --analyze SAMPLE BACKGROUND [--recalc]`: the window's activity
// calculation without a window. The sample goes into memory 1 as "ReadSpec"
// puts it there, the background is the one "BG File" would have chosen, and
// the same handlers run: "  Bq. Calic", then "Re Calic" with --recalc.

#include <memory>
#include <optional>
#include <string>

#include "analysis/quality_checks.h"
#include "analysis/result_details.h"

#include "formats/spectrum_commands.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// "ReadSpec" with the file given instead of chosen: results hidden, memory 1
// on display, the file read into it. Any format the analysis reads (a
// spectrum of another analyser is rebinned onto this one's channels). Returns
// the reason of a refusal, empty when the file was taken.
std::string readSampleIntoMemory1(SharedState& s, Form& f, const std::string& path);

struct AnalyzeRequest {
    std::string sample;
    std::string background;
    bool recalc = false;
    bool json = false;           // one JSON object instead of the text
    std::optional<float> massKg; // the sample's mass; none: the one kept beside the sample file, else 0.748
    std::string limitCategory;   // a category's name or a figure in Bq/kg; empty: the first category
    std::string interference;    // a reference set file: the corrected figures and warnings follow
    QualitySettings quality;     // for the warnings
    // A container calibration file; none: the one stored in calibrationFolder
    // for the sample's container, else the factory coefficients.
    std::string calibration;
    std::string calibrationFolder;
    int maxCalibrationAgeDays = 365;
};

// The four rows as the result block shows them, the coefficient set, the
// gross and net sums of each window, then the result details; with a
// reference set, the corrected details; the warnings after them. Exit
// code 0; 1 with one line on stderr when a file is refused or the spectra do
// not fit the analysis.
CommandOutput analyzeCommand(const AnalyzeRequest& request);

// The calculation's state for analyses one after another without a window
// (--analyze-batch): built once, and before each analysis put back as new,
// so that nothing of one pair reaches the next. Its plot is not drawn: no
// window shows it, and every figure comes out as with the drawing.
class AnalysisScratch {
  public:
    explicit AnalysisScratch(bool drawn = false);
    // The state as a new one, for the next analysis.
    SharedState& fresh();

  private:
    std::unique_ptr<const SharedState> asNew_; // large: not on the stack
    std::unique_ptr<SharedState> state_;
};

// analyzeCommand in `scratch`'s state.
CommandOutput analyzeReusing(const AnalyzeRequest& request, AnalysisScratch& scratch);

// --limit's value: a category's name, or a number of Bq/kg for "User-defined".
// Nothing when it is neither.
std::optional<ResultDetailsSettings> limitSettingsFor(const std::string& text);

// The text analyzeCommand prints for a state the calculation has just left.
std::string analysisReport(const SharedState& s);

} // namespace detkit

namespace detkit {

struct MakeReferenceRequest {
    std::string k40;        // the KCl reference spectrum
    std::string background; // its background, same geometry
    std::string uSeries;    // optional: a uranium-series reference
    std::string output;     // the reference set file to write
    std::string geometry;   // container/geometry name
    std::string thSeries;   // optional: a thorium-series reference
};

// `detkit --make-reference`: computes the set, writes it, prints the ratios.
// Exit code 0; 1 with one line on stderr when a file is refused or not written.
CommandOutput makeReferenceCommand(const MakeReferenceRequest& request);

} // namespace detkit
