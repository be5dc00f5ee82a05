// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ResultDataFile XML (FormatVersion 120920) that several programs for
// hobby and small-lab CsI/NaI spectrometers write:
//
//   ResultDataFile / FormatVersion, ResultDataList / ResultData
//     SampleInfo / Name                     the sample ID
//     StartTime                             xsd:dateTime
//     EnergySpectrum, BackgroundEnergySpectrum (optional), each with
//       NumberOfChannels, SpectrumName, Comment,
//       EnergyCalibration / PolynomialOrder, Coefficients / Coefficient (low order first),
//       MeasurementTime, LiveTime (s; a live time of 0 means "same as measured"),
//       Spectrum / DataPoint per channel

#include <cstdint>
#include <span>

#include "formats/encode_result.h"
#include "formats/spectrum_record.h"

namespace detkit {

// One ResultData; its EnergySpectrum and, when present, its
// BackgroundEnergySpectrum. Refuses another FormatVersion, a channel count
// that differs from the DataPoints, a calibration whose terms do not number
// PolynomialOrder + 1.
FormatReadResult readResultData(std::span<const std::uint8_t> bytes);

// The foreground record as EnergySpectrum and a background record, if given,
// as BackgroundEnergySpectrum. Times are written in whole seconds, as the
// programs of this format read them.
EncodeResult encodeResultData(std::span<const SpectrumRecord> records);

} // namespace detkit
