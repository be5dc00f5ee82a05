// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The IAEA SPE text file that most MCA programs read and write: $ blocks of
// lines, CR LF.
//
//   $SPEC_ID:   the title        $DATE_MEA: mm/dd/yyyy hh:mm:ss
//   $SPEC_REM:  remarks; ours carry "SAMPLE ID# ..." and the writing program
//   $MEAS_TIM:  live real (s)    $DATA:     first last, then the counts
//   $ENER_FIT:  offset gain      $MCA_CAL:  the number of terms, then the
//                                           terms low order first and the unit

#include <cstdint>
#include <span>

#include "formats/encode_result.h"
#include "formats/spectrum_record.h"

namespace detkit {

// Accepts several counts per line, either calibration block ($MCA_CAL wins
// when both are given) or none, counts from a first channel above 0 (the
// channels below it are empty), LF or CR LF. Refuses a file with no $DATA
// block, a count that is not a whole number, fewer or more counts than
// "first last" announce, a date or time it cannot read, a calibration unit
// other than eV, keV or MeV. Blocks it does not use are skipped.
FormatReadResult readSpe(std::span<const std::uint8_t> bytes);

// One spectrum per file: the first record; a second is left out with a note.
EncodeResult encodeSpe(std::span<const SpectrumRecord> records);

} // namespace detkit
