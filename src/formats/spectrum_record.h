// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The in-memory spectrum that every interchange format is read into and
// written from: counts per channel, the times, the start, the energy
// calibration and the texts. Times are in seconds here (not the 0.1 s of the
// .dat header), energies in keV, texts in UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace detkit {

// What a reader accepts at most: no analyser we know of has more channels,
// and a file far larger than its counts need is not a spectrum.
inline constexpr std::size_t kMaxRecordChannels = 65536;
inline constexpr std::size_t kMaxFormatFileBytes = 8 * 1024 * 1024;
// Calibration polynomials up to the cubic term; a higher term is refused.
inline constexpr std::size_t kMaxCalibrationTerms = 4;

enum class MeasurementClass { foreground, background };

// A start date and time as the instrument wrote it (its local time).
struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const DateTime&) const = default;
};

struct SpectrumRecord {
    std::vector<std::int32_t> counts; // channel 0 first
    double liveTime = 0;              // s; 0 when the file gives none
    double realTime = 0;              // s; 0 when the file gives none
    std::optional<DateTime> start;
    // E(x) = c0 + c1 x + c2 x^2 + ... keV, x the channel number, E(i) the
    // middle of channel i. Empty when the spectrum has no calibration.
    std::vector<double> calibration;
    std::string title; // the spectrum's comment
    std::string sampleId;
    double presetTime = 0; // s; 0 when the file gives none
    // The energy of every channel edge (channels + 1 of them) when the file
    // gives edges that no polynomial follows: rebinning uses them, and the
    // calibration above is only approximate. Empty otherwise.
    std::vector<double> edges;
    MeasurementClass measurementClass = MeasurementClass::foreground;

    std::size_t channels() const { return counts.size(); }
    bool operator==(const SpectrumRecord&) const = default;
};

// What a reader gives: the spectra of the file, the foreground first, or the
// reason it was refused ("line 12: count is not a number").
struct FormatReadResult {
    bool ok = false;
    std::vector<SpectrumRecord> spectra;
    std::string reason;
    std::vector<std::string> notes; // what the reader chose where the file was ambiguous
};

FormatReadResult formatRefusal(std::string reason);

// The energy at channel position x (keV): Horner over the coefficients.
double calibrationEnergy(std::span<const double> coefficients, double x);

// Drops trailing zero terms; a calibration whose terms are all zero is none.
std::vector<double> trimCalibration(std::vector<double> coefficients);

std::int64_t totalCount(std::span<const std::int32_t> counts);

// Checks what every reader must refuse whatever the format: no channels, too
// many, times that are negative or not finite, a calibration that is not
// finite or has terms past the cubic.
// Returns the reason, empty when the record is sound. Trims the calibration.
std::string checkRecord(SpectrumRecord& record);

// A spectrum the operator never calibrated leaves with the analyser's
// nominal scale (kNominalFullScaleKeV over its channels, E(i) the middle of
// channel i), so that other programs place its peaks near the right energy;
// this remark marks it, and a reader that finds the mark with exactly that
// scale takes the spectrum back as uncalibrated.
inline constexpr std::string_view kNominalCalibrationRemark =
    "Nominal calibration: the analyser's scale, no operator calibration";
inline constexpr double kNominalFullScaleKeV = 2080.0;
std::vector<double> nominalCalibration(std::size_t channels);

// The calibration a writer puts in the file: the record's own, or the
// nominal scale (and `nominal` set) when it has none.
std::vector<double> calibrationToWrite(const SpectrumRecord& record, bool& nominal);

// What a reader does with the mark: drops the calibration when it is exactly
// the nominal scale of the record's channels.
void dropNominalCalibration(SpectrumRecord& record);

const char* measurementClassName(MeasurementClass c); // "Foreground", "Background"

} // namespace detkit
