// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `detkit --measure SECONDS --output FILE.dat`: one measurement without a
// window, for laboratories that script unattended runs. It presses what an
// operator would press, through the window's own handlers: OpenMCA, SetUp,
// Clear, Start, the poll tick until the preset ends, then the save.

#include <csignal>
#include <optional>
#include <string>

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

struct Options;

struct MeasureRequest {
    std::string presetSeconds; // as typed; converted as the set-up dialog converts it
    std::string output;
    int channels = 0; // 0: the set-up's own
    std::optional<std::string> comment;
    std::optional<std::string> sampleId;
    // Set by a signal handler: stop the analyser and keep what was measured.
    const volatile std::sig_atomic_t* interrupted = nullptr;
};

struct MeasureOutcome {
    bool ok = false;
    std::string reason;  // one line when !ok
    std::string summary; // the saved file as --info describes it, when one was saved
};

// No tick may find an analyser silent for longer than this (clock ms) before
// the measurement gives up; three of the link's read time-outs and more.
inline constexpr int kMeasureStallMs = 10000;

// Runs the measurement on the analyser behind s.io.driver, on s.io.clock
// (which also paces the ticks). Installs its own Dialogs for the set-up and
// the save. A measurement cut short (interrupted, analyser silent) is saved
// when anything was read, and still reported as a failure.
MeasureOutcome runMeasurement(SharedState& s, Form& f, const MeasureRequest& request);

// The command: builds the state on the system clock and the analyser the
// options choose, runs the measurement, prints the summary (stdout) or one
// line of reason (stderr). Returns the exit code: 0 measured and saved, 1 not.
int measureCommand(const Options& options, const volatile std::sig_atomic_t* interrupted);

} // namespace detkit
