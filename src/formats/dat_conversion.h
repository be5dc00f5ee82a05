// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Between the record and our own spectrum (a .dat header and its counts):
// what Import puts on display, what --convert writes as .dat, and what the
// analysis takes from a spectrum of another analyser.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/spectrum_record.h"
#include "state/spectrum_header.h"

namespace detkit {

struct DatSpectrum {
    SpectrumHeader header;
    std::vector<std::int32_t> counts; // header.channels of them
    MeasurementClass measurementClass = MeasurementClass::foreground;
    std::vector<std::string> notes; // what changed on the way ("rebinned from ...")
};

struct DatConversion {
    bool ok = false;
    DatSpectrum spectrum;
    std::string reason;
};

// What the spectrum is wanted for: on display (and in a .dat file), a
// spectrum without calibration may stay in its own channels; the analysis
// needs this analyser's energy scale and so a calibration.
enum class DatPurpose { view, analysis };

// For the view (and a .dat file) a spectrum of at most 4096 channels with a
// linear calibration whose ends lie within 5 % of the full scale of this
// analyser's nominal ones (an operator's calibration of this analyser), or
// with none, keeps its channels and calibration,
// padded with empty channels to what a .dat file holds (256, or a multiple
// of 512); without a calibration more than 4096 channels are refused. Any
// other calibrated spectrum (a curve, channel edges, more channels), and
// every calibrated one for the analysis, is rebinned onto this analyser's
// 2048 channels (rebinToAnalyserScale) and its header says 1.015625 keV per
// channel from 0.5078125 keV, the middle of channel 0; the analysis refuses
// a spectrum without calibration. Times go to 0.1 s, texts are cut to 31
// bytes (never inside a character); each change is a note.
DatConversion datFromRecord(const SpectrumRecord& record, DatPurpose purpose);

// A spectrum of our own as a record: its linear calibration when the header
// stores one, its times in seconds, its date when set.
SpectrumRecord recordFromDat(const SpectrumHeader& header, std::span<const std::int32_t> counts);

// The channel count a .dat file of n channels must have: 256 for up to 256,
// else the next multiple of 512; 0 above 4096.
int datChannelsFor(std::size_t n);

} // namespace detkit
