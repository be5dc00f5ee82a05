// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `detkit --info FILE` and `detkit --convert IN OUT [--to FORMAT]` as
// functions that return what to print, so tests read the same text.

#include <optional>
#include <string>

#include "formats/spectrum_formats.h"

namespace detkit {

struct CommandOutput {
    int exitCode = 0;
    std::string out; // for stdout
    std::string err; // for stderr
};

// The same fields for every format: channels, calibration, acquired, the
// times, comment, sample ID, total count (a .dat file also its maker, preset
// time and ROIs); one block per spectrum when the file holds a background
// too. A refused file: one line with the reason, exit code 1.
CommandOutput spectrumInfoCommand(const std::string& path);

// The description of a read file, as spectrumInfoCommand prints it.
std::string describeSpectra(const SpectrumFileRead& file, const std::string& path);

// Reads IN in any format and writes OUT in the format of its extension (.dat,
// .n42 or .xml for N42, .spe, .csv) or of `to`. A .dat IN written as .dat is
// copied header and all; a spectrum of another analyser written as .dat goes
// through datFromRecord (rebinned when calibrated). What the output format
// cannot keep is listed as notes on stderr. Exit code 0, 1 when IN is refused
// or OUT cannot be written, 2 when OUT's format is unknown.
CommandOutput convertCommand(const std::string& in, const std::string& out, std::optional<SpectrumFormat> to);

} // namespace detkit
