// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recovery file: while a measurement runs, the spectrum on display is
// written with its header every few minutes to one spectrum file in the
// user's state folder, so that a crash or a power cut during a day-long
// background costs at most those minutes. The next start offers it into Mem1.

#include <cstdint>
#include <string>

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

class Clock;

inline constexpr int kDefaultAutosaveMinutes = 5;
inline constexpr const char* kRecoveryFileName = "recovery.dat";
// Added to a recovery file that cannot be read back, which is kept for a look.
inline constexpr const char* kDamagedSuffix = ".bad";

class RecoveryKeeper {
  public:
    // `path`: the recovery file, whose folder is made when missing;
    // `intervalMs`: between two writes while acquiring.
    RecoveryKeeper(std::string path, std::int64_t intervalMs, const Clock& clock);

    const std::string& path() const { return path_; }

    // After Start, each tick of Timer1 and Stop. While an MCA acquisition
    // runs, writes the spectrum on display once `intervalMs` has passed since
    // it was first seen running or since the last write; when it has just
    // ended (preset, Stop, lost link) with its counts unsaved, writes them once
    // more, so the file holds the whole measurement. A failed write is logged
    // and tried again an interval later; the acquisition never hears of it.
    void afterTick(const SharedState& s);
    // After a save and after Clear: once the display holds nothing unsaved
    // (the save wrote its file, the analyser took the Clear) the file goes.
    void afterSaveOrClear(const SharedState& s);
    // The operator let the measurement go (Discard on closing): the file goes.
    void discard();

    // Writes the spectrum on display, with the header a save would give it,
    // through the same replace as a save; true when written. Logs a failure.
    bool write(const SharedState& s);

    // At start: when a readable recovery file is there, asks the operator
    // "Recover the unsaved measurement of <when>?". Yes puts it into Mem1 as
    // ReadSpec would and keeps the file (the display holds it unsaved); No
    // removes it. A file that does not read back as a spectrum is logged and
    // renamed with kDamagedSuffix; one that cannot be opened is left alone.
    // True when a measurement was recovered.
    bool offerRecovery(SharedState& s, Form& f);

  private:
    void remove();
    void setAside(const std::string& reason);

    std::string path_;
    std::int64_t intervalMs_;
    const Clock& clock_;
    bool running_ = false;   // an MCA acquisition was running at the last look
    std::int64_t dueMs_ = 0; // monotonic time of the next write while running
};

// "2015-02-09 14:05:33": the acquisition start stored in a header, as the
// recovery question names the measurement.
std::string measurementTimeText(const SpectrumHeader& h);

} // namespace detkit
