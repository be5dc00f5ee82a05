// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The File menu's "&AsciiWrite" and `detkit --export-ascii`: a spectrum as a
// text file that spreadsheets read, a few header lines and one line per
// channel, every line ended by CR LF.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/replace_file.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

inline constexpr const char* kAsciiFilter = "Spectrumn(*.txt)|*.txt";
inline constexpr const char* kAsciiExtension = "txt";

// The export text of `counts` (one line per channel, "%4d,%8d") under `header`
// (comment, sample ID, the acquisition date "%4d/%2d/%2d, %2d:%2d:%2d", live and
// real time in seconds "%8.1f" from the 0.1 s fields) and `name` (the text
// file's own name). Widths are minimum widths; blank lines as the export has
// always had them: after the title and after the channel count.
std::string asciiExportText(const SpectrumHeader& header, std::span<const std::int32_t> counts, std::string_view name);

// Writes asciiExportText through replaceFile: the old file stays whole unless
// every byte of the new one reached the disk.
ReplaceResult writeAsciiExport(const std::string& path, const SpectrumHeader& header,
                               std::span<const std::int32_t> counts);

// The menu item: the spectrum on display (ChannelCount counts of LiveSpectrum,
// WorkingHeader with the times of AcquisitionTimes) to a file the operator
// chooses, which becomes the name on display. Any failure sets Edit1 to
// "File Write Error !". Redraws, so the plot shows the new name at once.
void Write2Click(SharedState& s, Form& f);

struct AsciiExportResult {
    bool ok = false;
    std::string reason; // one line, empty on success
};

// `detkit --export-ascii`: the spectrum file `in` as text into `out`, with the
// same text and writer as the menu item. A file the reader refuses writes nothing.
AsciiExportResult exportSpectrumFileAsAscii(const std::string& in, const std::string& out);

} // namespace detkit
