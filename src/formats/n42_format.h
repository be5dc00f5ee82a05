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
FormatReadResult readN42(std::span<const std::uint8_t> bytes);

// Every record is written; each must have a start date and time, which the
// schema requires and we will not make up.
EncodeResult encodeN42(std::span<const SpectrumRecord> records, const N42Instrument& instrument);

} // namespace detkit
