// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ANSI N42.42-2012 XML (namespace http://physics.nist.gov/N42/2011/N42), the
// interchange file of regulators' and national laboratories' tools. We write,
// in the order the 2012 schema asks:
//
//   RadInstrumentData
//     RadInstrumentDataCreatorName
//     RadInstrumentInformation  manufacturer, model, class code, our version
//     RadDetectorInformation    Gamma, the detector kind
//     EnergyCalibration         CoefficientValues (keV, low order first)
//     RadMeasurement            Remark (title, sample ID), MeasurementClassCode,
//                               StartDateTime, RealTimeDuration (xsd:duration),
//       Spectrum                LiveTimeDuration, ChannelData
//
// one RadMeasurement per record, so a sample and its background share a file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/encode_result.h"
#include "formats/spectrum_record.h"

namespace detkit {

inline constexpr const char* kN42Namespace = "http://physics.nist.gov/N42/2011/N42";

// Who measured: our analyser, or someone else's that the file does not name.
struct N42Instrument {
    std::string manufacturer;
    std::string model;
    std::string detectorKind; // RadDetectorKindCode: "NaI", "Other"
};
N42Instrument thisAnalyser();
N42Instrument unknownInstrument();

// Reads the Foreground (NotSpecified counts as one) and Background
// RadMeasurements that hold a spectrum, at most one of each and one Spectrum
// in each; Calibration and other classes are skipped. ChannelData may be
// "None" or "CountedZeroes" ("0 n" stands for n empty channels). A spectrum's
// calibration is the EnergyCalibration its energyCalibrationReference names,
// which must give CoefficientValues; without a reference it has none.
// Remarks "Title: ..." and "Sample ID: ..." give the texts.
// Remarks are read under the document, RadInstrumentInformation,
// RadMeasurement and Spectrum, the nearer one winning: "Title: ..." is the
// comment (else any other remark), "Sample ID: ..." or "SampleID: ..." the
// sample ID, "Preset time: ... s" the preset. EnergyBoundaryValues (lower
// channel edges) give a line or parabola when one fits them, else the
// edges themselves.
FormatReadResult readN42(std::span<const std::uint8_t> bytes);

// Whether a text fits the schema's NonBlankString pattern, and the nearest
// text that does (punctuation outside the one run allowed made spaces).
bool fitsNonBlankPattern(std::string_view text);
std::string nonBlankText(std::string_view text);

// Every record is written, each with an EnergyCalibration (three
// CoefficientValues; a cubic as channel edges), an uncalibrated one with the
// nominal scale and its remark; each must have a start date and time and a
// real time above 0, which the schema requires and we will not make up.
EncodeResult encodeN42(std::span<const SpectrumRecord> records, const N42Instrument& instrument);

} // namespace detkit
