// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Any readable spectrum file as the analysis wants it: counts in channels of
// this analyser's energy scale, with a .dat header, or the reason it cannot
// be analysed. The analysis windows are channels of that scale, so a spectrum
// of another analyser is rebinned onto it by its calibration first.

#include <optional>
#include <string>

#include "formats/dat_conversion.h"
#include "formats/spectrum_formats.h"

namespace detkit {

struct AnalysisSpectra {
    bool ok = false;
    std::string reason; // why the file cannot be analysed
    SpectrumFormat format = SpectrumFormat::dat;
    std::optional<DatSpectrum> sample;     // the Foreground measurement
    std::optional<DatSpectrum> background; // when the file holds one too
};

// A .dat file is this analyser's own: its header and counts as they stand,
// exactly as "&Read" takes them. Any other format: each spectrum through
// datFromRecord(..., DatPurpose::analysis): rebinned onto 2048 channels of
// 1.015625 keV, keeping its total count (what falls outside 0-2080 keV is
// dropped and a note says how much); a spectrum without a calibration, or
// with one that does not rise, is refused with the reason. A file holding
// only a background gives that as the background and no sample.
AnalysisSpectra analysisSpectraOf(const SpectrumFileRead& file);

// The same for a file on disk.
AnalysisSpectra loadAnalysisSpectra(const std::string& path);

} // namespace detkit
