// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The File menu's "&Write" and "&Read", and the buttons "SaveSpec" and
// "ReadSpec": the spectrum on display to and from a spectrum file.

#include <optional>
#include <string>
#include <string_view>

#include "formats/spectrum_file.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

inline constexpr const char* kSpectrumFilter = "spectrum(*.dat)|*.dat";
inline constexpr const char* kSpectrumExtension = "dat";
inline constexpr const char* kFileWriteError = "File Write Error !";
inline constexpr const char* kFileReadError = "File Read Error !";

// The name of a file without its folders: the text after the last '/' or '\'.
std::string fileNameOf(std::string_view path);

// Saves LiveSpectrum (ChannelCount counts) under WorkingHeader, freshly filled
// from the state, to a file the operator chooses. The old file is replaced only
// by a complete new one; any failure sets Edit1 to "File Write Error !". A
// saved spectrum gets the sample's mass and container in its side file.
// Both redraw at once, so the readout shows the new name.
void Write1Click(SharedState& s, Form& f);
void SaveSpecClick(SharedState& s, Form& f);
// The save behind both: writes through `writeChunk` when one is given (see
// writeSpectrumFile) and tells what happened, with the reason of a failure,
// to a caller that prints it; nothing when the operator cancelled.
std::optional<WriteResult> saveSpectrum(SharedState& s, Form& f, const ChunkWriter& writeChunk = {});
// The spectrum on display (ChannelCount counts of LiveSpectrum) under
// `header` to `path`, through writeSpectrumFile; a channel count no spectrum
// has is refused with its reason.
WriteResult writeSpectrumOnDisplay(const SharedState& s, const SpectrumHeader& header, const std::string& path,
                                   const ChunkWriter& writeChunk = {});

// Reads a file the operator chooses onto the display and, with a memory view
// selected, into that slot. A refused file (or one that cannot be opened)
// changes nothing on display and says why in Edit1 ("File Read Error ! ...").
// Redraws on the log scale. A file accepted into memory 1 brings its side
// file's mass and container. True when a file was read and accepted.
bool Read1Click(SharedState& s, Form& f);
// The same, telling a cancelled dialog from a refused file.
enum class ReadOutcome { cancelled, refused, accepted };
ReadOutcome readChosenFile(SharedState& s, Form& f);
// What Read1Click does with a file once read: the state changes, no redraw;
// for a refused file only the message in Edit1.
void takeReadResult(SharedState& s, Form& f, const ReadResult& r);
// "File Read Error !" and the reader's reason.
std::string readRefusalText(const ReadResult& r);
// takeReadResult, then the log scale and the redraw, as after a read.
void showReadResult(SharedState& s, Form& f, const ReadResult& r);

// Clears the activity result, views Mem1 and reads a file into it.
void ReadSpecClick(SharedState& s, Form& f);
// What ReadSpecClick does before the file read: result hidden, regions 1
// and 2 off, memory 1 on display with its radio button selected.
void prepareSampleRead(SharedState& s, Form& f);

} // namespace detkit
