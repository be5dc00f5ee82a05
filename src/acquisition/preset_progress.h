// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How far the preset time has run, shown under the plot while an MCA
// acquisition runs, and the word that it has ended.

#include <cstdint>
#include <string>

#include "state/form.h"

namespace detkit {

inline constexpr const char* kPresetReachedMessage = "Preset reached";

// "h:mm:ss" of whole seconds.
std::string clockText(std::int64_t seconds);

// The preset (0.1 s) with the time left of it, from the analyser's elapsed
// time (0.01 s), rounded up to whole seconds; the elapsed time alone when no
// preset is set.
std::string PresetProgressText(std::int32_t elapsed, std::int32_t presetTime);

// Puts the progress under the plot; at the preset end the progress says so
// and Edit1 says "Preset reached" unless it already holds an error.
void ShowPresetProgress(Form& f, std::int32_t elapsed, std::int32_t presetTime);
void ShowPresetReached(Form& f, std::int32_t presetTime);

} // namespace detkit
