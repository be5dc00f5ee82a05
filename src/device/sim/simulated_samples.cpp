// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/sim/simulated_samples.h"

#include <array>

#include "device/sim/simulated_analyser.h"

namespace detkit {

namespace {

constexpr double kBeakerKg = 0.748;
// Bq per count/s of the analysis windows (coefficient set 0): the caesium
// window for Cs-137, the potassium window for K-40.
constexpr double kCaesiumCoefficient = 106.73;
constexpr double kPotassiumCoefficient = 1900.0;
constexpr double kFoodK40 = 100;  // Bq/kg: the potassium of ordinary food
constexpr double kKclK40 = 16300; // Bq/kg of K-40 in potassium chloride
constexpr double kSoilK40 = 500;
constexpr double kSoilUSeries = 40; // Bq/kg of each member in equilibrium

GammaLine potassium(double bqPerKg)
{
    return {1460.8, peakRateFor(bqPerKg, kPotassiumCoefficient)};
}

// Lines of the radium-226 daughters Pb-214 and Bi-214 per photon emitted, on
// the caesium window's efficiency and a detector whose efficiency falls with
// energy about as the window coefficients do (662 keV: 1).
std::vector<GammaLine> uraniumSeries(double bqPerKg)
{
    struct Line {
        double keV;
        double yield;
        double efficiency; // relative to 662 keV
    };
    constexpr Line lines[] = {
        {295.2, 0.184, 1.8}, {351.9, 0.356, 1.6}, {609.3, 0.455, 1.05}, {1120.3, 0.149, 0.65}, {1764.5, 0.153, 0.45},
    };
    const double perPhoton = peakRateFor(bqPerKg, kCaesiumCoefficient) / 0.851; // Cs-137: 85.1 % at 662 keV
    std::vector<GammaLine> out;
    for (const Line& l : lines)
        out.push_back({l.keV, perPhoton * l.yield * l.efficiency});
    return out;
}

SimulatedSample food(double cs137)
{
    const std::string name = "Cs-137 food " + std::to_string(static_cast<int>(cs137)) + " Bq/kg";
    return {name, true, std::vector<GammaLine>{{661.7, peakRateFor(cs137, kCaesiumCoefficient)}, potassium(kFoodK40)},
            cs137, kFoodK40};
}

std::vector<SimulatedSample> makeSamples()
{
    std::vector<SimulatedSample> out;
    out.push_back({"Standard sample (Cs-134, Cs-137, K-40)", true, std::nullopt, 0, 0});
    out.push_back({"Blank (background only)", false, std::nullopt, 0, 0});
    for (const double a : {25.0, 100.0, 500.0})
        out.push_back(food(a));
    out.push_back({"KCl (K-40)", true, std::vector<GammaLine>{potassium(kKclK40)}, 0, kKclK40});
    std::vector<GammaLine> soil = uraniumSeries(kSoilUSeries);
    soil.push_back(potassium(kSoilK40));
    out.push_back({"Soil (K-40 + uranium series)", true, soil, 0, kSoilK40});
    return out;
}

} // namespace

double peakRateFor(double bqPerKg, double coefficient)
{
    return bqPerKg * kBeakerKg / coefficient;
}

std::span<const SimulatedSample> simulatedSamples()
{
    static const std::vector<SimulatedSample> samples = makeSamples();
    return samples;
}

void putOnDetector(SimulatedAnalyser& analyser, const SimulatedSample& sample)
{
    analyser.setSampleLines(sample.lines);
    analyser.setSamplePresent(sample.present);
}

} // namespace detkit
