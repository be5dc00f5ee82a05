// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A container's own calibration: the conversion coefficient of each analysis
// window (Bq per count/s, the unit of the factory table) from reference
// measurements in that container against a background in the same container,
// with the relative standard uncertainty of each coefficient from the
// reference's certified uncertainty and the counting statistics. Kept as a
// small JSON file, one per container, written only through replaceFile.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/interference_reference.h"
#include "analysis/quality_checks.h"
#include "formats/spectrum_commands.h"
#include "state/shared_state.h"

namespace detkit {

// The caesium half-lives (kCs137HalfLifeYears, kCs134HalfLifeYears, years of
// kDaysPerYear days) are those of the quality checks.

// Natural potassium: K-40 abundance (atom fraction) 0.0117 % +/- 0.0001 %,
// half-life 1.248e9 y +/- 0.003e9 y, molar mass 39.0983 g/mol; KCl 74.551 g/mol.
inline constexpr double kK40Abundance = 0.000117;
inline constexpr double kK40AbundanceU = 0.000001;
inline constexpr double kK40HalfLifeYears = 1.248e9;
inline constexpr double kK40HalfLifeU = 0.003e9;
inline constexpr double kPotassiumMolarMass = 39.0983;
inline constexpr double kKclMolarMass = 74.551;
inline constexpr double kAvogadro = 6.02214076e23;

// K-40 activity per gram of natural potassium (31.7 Bq/g), per gram of KCl
// (the potassium mass fraction 0.5245 of it: 16.6 Bq/g), and its relative
// standard uncertainty (abundance and half-life: 0.89 %).
double k40BqPerGramPotassium();
double k40BqPerGramKcl();
double kclActivityUrel();

// exp(-ln 2 days / T): what is left of an activity after `days`.
double decayFactor(double halfLifeYears, double days);
// The activity certified on `referenceDate` as it was on `measuredDate`
// (both YYYY-MM-DD); nothing when a date is not a real day.
std::optional<double> decayCorrected(double activity, double halfLifeYears, const std::string& referenceDate,
                                     const std::string& measuredDate);

inline constexpr const char* kOriginMeasured = "measured";
inline constexpr const char* kOriginScaled = "scaled";   // from the measured Cs-All by the factory ratio
inline constexpr const char* kOriginFactory = "factory"; // no reference for this window

struct CalibratedCoefficient {
    double k = 0;    // Bq per count/s
    double uRel = 0; // relative standard uncertainty of k
    std::string origin;
    bool operator==(const CalibratedCoefficient&) const = default;
};

enum class CalibrationKind { cs137, kcl, cs134 };

// One reference as measured: the spectrum, and its certified activity (Bq,
// u_rel, certificate date) or, for KCl, its mass.
struct CalibrationReference {
    CalibrationKind kind = CalibrationKind::cs137;
    ReferenceSpectrum spectrum;
    double bq = 0;
    double uRel = 0;
    std::string date;  // YYYY-MM-DD of the certificate
    double massKg = 0; // KCl
};

// What the file keeps of each reference.
struct CalibrationSource {
    std::string nuclide;         // "Cs-137", "K-40" (KCl) or "Cs-134"
    std::string file;            // the reference spectrum's file name
    std::string measured;        // its acquisition date
    std::string certificateDate; // empty for KCl
    double massKg = 0;           // KCl only
    double activity = 0;         // Bq on the measurement date
    double activityUrel = 0;
    double netRate = 0; // count/s in the nuclide's window
    double netRateU = 0;
    bool operator==(const CalibrationSource&) const = default;
};

struct ContainerCalibration {
    std::string container;
    std::string detector;
    std::string made;     // YYYY-MM-DD the file was made
    std::string measured; // YYYY-MM-DD of the latest reference spectrum
    std::string background;
    std::string backgroundDate;
    // Windows 0 K-40, 1 Cs-All, 2 Cs-134; set 1 goes with baseline-corrected sums.
    std::array<std::array<CalibratedCoefficient, 3>, 2> sets{};
    std::vector<CalibrationSource> sources;
    bool operator==(const ContainerCalibration&) const = default;
};

struct CalibrationOutcome {
    std::optional<ContainerCalibration> calibration;
    std::string reason; // why there is none
};

// The coefficient of each window that has a reference, k_w = A / r_n,w with
// u_rel^2(k_w) = u_rel^2(A) + (n_g/t_g^2 + n_0/t_0^2) / r_n,w^2, the
// activity decay-corrected to the reference spectrum's date. Cs-134 without
// its own reference: the factory's scaled as Cs-All was; a window without
// any: the factory's with `defaultUrel`. Set 1 is set 0 scaled by the
// factory's set 1 / set 0. Refused with the reason for a spectrum that does
// not fit, a figure out of range, or no clear net counts.
CalibrationOutcome makeContainerCalibration(const ReferenceSpectrum& background,
                                            const std::vector<CalibrationReference>& references,
                                            const std::string& container, const std::string& made,
                                            double defaultUrel = 0.05);

// The same from spectrum files of any format the analysis reads.
struct CalibrationFile {
    CalibrationKind kind = CalibrationKind::cs137;
    std::string path;
    double bq = 0;
    double uRel = 0;
    std::string date;
    double massKg = 0;
};
CalibrationOutcome makeContainerCalibrationFromFiles(const std::string& backgroundPath,
                                                     const std::vector<CalibrationFile>& references,
                                                     const std::string& container, const std::string& made);

// The file's text (JSON), and back; reading refuses a damaged file with what is wrong.
std::string containerCalibrationJson(const ContainerCalibration& c);
CalibrationOutcome parseContainerCalibration(const std::string& text);
// Written through replaceFile; the reason of a failure, empty on success.
std::string writeContainerCalibration(const std::string& path, const ContainerCalibration& c);
// Refusals are prefixed with the path.
CalibrationOutcome readContainerCalibration(const std::string& path);
// A container's stored calibration in `folder`: nothing when there is none;
// the reason when its file is damaged.
CalibrationOutcome storedContainerCalibration(const std::string& folder, const std::string& container);

// The containers with a readable calibration in `folder`, by file name.
std::vector<std::string> storedCalibratedContainers(const std::string& folder);

// The date the calibration stands for: its reference measurement, else the day it was made.
std::string calibrationDate(const ContainerCalibration& c);
// What the analysis takes from it; `file` names it on every output.
CalibrationInUse calibrationInUse(const ContainerCalibration& c, const std::string& file);

// Warnings for a sample analysed with `c`: older than `maxAgeDays` at the
// sample's date, or made for another container than the sample's.
std::vector<std::string> calibrationWarnings(const CalibrationInUse& c, const std::string& sampleContainer,
                                             const std::string& sampleDate, int maxAgeDays = 365);

// The text --make-calibration prints: each coefficient +/- u, its origin and
// its ratio to the factory's.
std::string calibrationSummary(const ContainerCalibration& c);

struct MakeCalibrationRequest {
    std::string background;
    std::string output;
    std::string container;
    std::string made; // YYYY-MM-DD, today
    std::vector<CalibrationFile> references;
};

// `detkit --make-calibration`: computes the calibration, writes it, prints
// the coefficients. Exit code 0; 1 with one line on stderr when refused.
CommandOutput makeCalibrationCommand(const MakeCalibrationRequest& request);

} // namespace detkit
