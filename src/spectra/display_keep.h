// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the plot, the readout and the labels under it show, kept before a
// handler that may give up half-way (a cancelled dialog, a refused file) and
// put back when it does: a calculation or a read that did not happen leaves
// the display as it was.

#include <string>

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

class DisplayKeep {
  public:
    DisplayKeep(const SharedState& s, const Form& f);

    // Puts the kept spectrum, window, cursor, scale, regions, calibration,
    // result flag and memory buttons back, then rebuilds background and ruler
    // and redraws. The memories, Edit1 and the acquisition are not touched.
    void restore(SharedState& s, Form& f) const;

  private:
    std::int32_t channelCount_;
    Spectrum spectrum_;
    AcquisitionTimes times_;
    SpectrumHeader header_;
    std::string name_;
    DisplayWindow window_;
    std::int32_t cursor_;
    float peakCentroid_;
    std::int32_t logScale_;
    std::int32_t fullScaleIndex_;
    std::array<RoiEntry, 16> regions_;
    EnergyCalibration calibration_;
    std::int32_t resultsShown_;
    std::int32_t coefficientSet_;
    Form labels_; // only the labels under the plot and the memory buttons are put back
};

} // namespace detkit
