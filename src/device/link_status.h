// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the status line Edit1 says about the analyser: every command that
// fails says so, and the first good exchange after a fault replaces the fault
// message, so the line always describes the last exchange.
//
//   outcome                         Edit1
//   no answer (cable, mute, closed) "MCA No Response !"
//   Start refused or garbled        "MCA Start Error !"
//   Stop refused or garbled         "MCA Stop Error !"
//   Clear refused or garbled        "MCA Clear Error !"
//   clock command refused           "MCA Clock Error !"
//   preset or memory size refused   "MCA SetUp Error !"
//   time or counts went back        "MCA Reset ! Data Kept"
//   last spectrum read failed       "Spectrum Read Error !"
//   Start (MCA or scan) taken       "Acquiring"
//   Stop taken                      "Stopped"
//   Clear taken                     "Cleared"
//   a good tick after a fault       "Acquiring"

#include <string_view>

#include "device/protocol.h"
#include "state/form.h"

namespace detkit {

inline constexpr const char* kNoResponseMessage = "MCA No Response !";
inline constexpr const char* kStartErrorMessage = "MCA Start Error !";
inline constexpr const char* kStopErrorMessage = "MCA Stop Error !";
inline constexpr const char* kClearErrorMessage = "MCA Clear Error !";
inline constexpr const char* kClockErrorMessage = "MCA Clock Error !";
inline constexpr const char* kSetUpErrorMessage = "MCA SetUp Error !";
inline constexpr const char* kAnalyserResetMessage = "MCA Reset ! Data Kept";
inline constexpr const char* kSpectrumReadError = "Spectrum Read Error !";
inline constexpr const char* kAcquiringMessage = "Acquiring";
inline constexpr const char* kStoppedMessage = "Stopped";
inline constexpr const char* kClearedMessage = "Cleared";

// True when `text` is one of the fault messages above.
bool IsLinkFaultMessage(std::string_view text);

// Edit1 after one command: "MCA No Response !" when it got no answer,
// `refusedText` when the analyser refused it or answered out of step, and
// `takenText` when it took it; a null `takenText` leaves Edit1 as it is
// unless it holds a fault message, which the good exchange then clears.
void ShowCommandOutcome(Form& f, ExchangeResult r, const char* refusedText, const char* takenText);

// A good read after a fault: the fault message gives way to `text`.
void ClearLinkFault(Form& f, const char* text);

} // namespace detkit
