// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Spectra as comma-separated values. We write
//
//   # Live time (s),3590,Real time (s),3600,Start,2024-05-01T10:00:00
//   # Calibration (keV),0.5078125,1.015625      (when calibrated)
//   # Sample ID,...   # Comment,...              (when given)
//   Channel,Energy,Counts                       ("Channel,Counts" uncalibrated)
//   0,0.5078,12
//
// with CR LF, and read two or three columns: channel,counts / energy,counts /
// channel,energy,counts, with or without a header line naming them.

#include <cstdint>
#include <span>

#include "formats/encode_result.h"
#include "formats/spectrum_record.h"

namespace detkit {

// Without a header, three columns are channel, energy, counts; of two, the
// first is the channel when it counts up by one from a whole number, else the
// energy. Channels must count up by one (those below the first are empty).
// Energies give the calibration when no "# Calibration" line does: a straight
// line or a parabola through them that every energy fits to within a twentieth
// of a channel and the rounding of the numbers written; energies that fit
// neither are refused. Lines starting with '#' carry the times and texts and
// are otherwise skipped.
FormatReadResult readCsv(std::span<const std::uint8_t> bytes);

// One spectrum per file: the first record; a second is left out with a note.
EncodeResult encodeCsv(std::span<const SpectrumRecord> records);

} // namespace detkit
