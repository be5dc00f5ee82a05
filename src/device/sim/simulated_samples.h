// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The samples an operator can put on the simulated detector to practise the
// whole analysis against known answers: the standard demonstration sample, a
// blank (the room alone), food with a known Cs-137 activity, reagent KCl and
// a soil with potassium and the uranium series.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/sim/nai_spectrum.h"

namespace detkit {

class SimulatedAnalyser;

struct SimulatedSample {
    std::string name;                            // as the menu shows it
    bool present = true;                         // false: nothing on the detector
    std::optional<std::vector<GammaLine>> lines; // none: the standard sample
    double cs137BqPerKg = 0;                     // the known answers, 0.748 kg in the beaker
    double k40BqPerKg = 0;
};

// Peak rate (counts/s) of a line whose activity reads `bqPerKg` in an
// analysis window of `coefficient` Bq per count/s, with 0.748 kg of sample.
double peakRateFor(double bqPerKg, double coefficient);

// The choices, the standard sample first.
std::span<const SimulatedSample> simulatedSamples();

// Puts `sample` on the simulator's detector from its next count on.
void putOnDetector(SimulatedAnalyser& analyser, const SimulatedSample& sample);

} // namespace detkit
