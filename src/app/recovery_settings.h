// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the recovery file lives and how often it is written: the user's state
// folder and a setting kept with the program's others, read once at start.

#include <string>

#include "spectra/recovery_keeper.h"

class QSettings;

namespace detkit {

// The settings key of the autosave interval, in whole minutes.
inline constexpr const char* kAutosaveMinutesKey = "Recovery/AutosaveMinutes";
inline constexpr int kMaxAutosaveMinutes = 24 * 60;

struct RecoverySettings {
    std::string folder; // empty: no recovery file is kept or offered
    int autosaveMinutes = kDefaultAutosaveMinutes;

    std::string filePath() const { return folder + "/" + kRecoveryFileName; }
};

// The interval from `settings` (1 to 1440 minutes; anything else is logged and
// the default taken; a missing key is stored with the default, so that the
// operator finds it) and the application's local data folder.
RecoverySettings loadRecoverySettings(QSettings& settings);

} // namespace detkit
