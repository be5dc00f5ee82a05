// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every spectrum file detkit reads or writes, by format: choosing the format
// from a path (and a file chooser's filter), reading any of them into
// records, and writing records through replaceFile.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/dat_conversion.h"
#include "formats/encode_result.h"
#include "formats/n42_format.h"
#include "formats/spectrum_file.h"
#include "formats/spectrum_record.h"

namespace detkit {

enum class SpectrumFormat { dat, n42, spe, csv, resultData };

// "detkit .dat", "N42-2012", "IAEA SPE", "CSV", "ResultDataFile XML".
const char* formatName(SpectrumFormat f);
// The names --to takes: dat, n42, spe, csv, resultdata.
std::optional<SpectrumFormat> formatNamed(std::string_view name);

// The extension of a path in lower case, without the dot ("" when none).
std::string extensionOf(std::string_view path);

// Writing: .dat, .n42, .spe, .csv by extension; .xml is N42 unless the
// chooser's filter chose ResultDataFile; no or another extension takes the
// filter's format, or nothing without a filter.
std::optional<SpectrumFormat> formatForWriting(std::string_view path, std::optional<SpectrumFormat> filter = {});

struct SpectrumFileRead {
    bool ok = false;
    SpectrumFormat format = SpectrumFormat::dat;
    std::vector<SpectrumRecord> spectra; // the foreground first
    // A .dat file as its own reader saw it: header with ROIs and preset time.
    std::optional<ReadResult> dat;
    std::string reason;
    std::vector<std::string> notes; // the reader's choices ("$MCA_CAL taken ...")
};

// The bytes of a file named `path` (its extension decides; .n42 and .xml by
// their root element: RadInstrumentData or ResultDataFile).
SpectrumFileRead readSpectrumBytesNamed(std::string_view path, std::span<const std::uint8_t> bytes);
// Reads at most kMaxFormatFileBytes + 1 of the file (more is refused).
SpectrumFileRead readAnySpectrumFile(const std::string& path);

EncodeResult encodeSpectra(SpectrumFormat format, std::span<const SpectrumRecord> records,
                           const N42Instrument& instrument);

struct SpectrumWrite {
    bool ok = false;
    bool encoded = false; // false: the format cannot hold the spectrum (reason says why)
    std::vector<std::string> notes;
    std::string reason;
};

// Encodes and replaces `path` with the bytes (replaceFile: the old file stays
// whole on any failure). A .dat file gets the first record via datFromRecord.
SpectrumWrite writeSpectra(const std::string& path, SpectrumFormat format, std::span<const SpectrumRecord> records,
                           const N42Instrument& instrument);

} // namespace detkit
