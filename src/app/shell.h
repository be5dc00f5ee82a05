// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Handlers of the application shell that need no widget.

#include <string>

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

inline constexpr const char* kProgramName = "detkit";
inline constexpr const char* kMainCaption = "pQZN KELDAN Controll Program";
inline constexpr const char* kSimulatedCaption = " — simulated analyser";

// The main window's caption: the plain one, with kSimulatedCaption appended
// while the open analyser is the built-in simulator.
std::string MainCaption(const SharedState& s);

// A click into the status field shows the local date and time.
void Edit1Click(SharedState& s, Form& f);

// Shows the About box.
void About1Click(SharedState& s);

} // namespace detkit
