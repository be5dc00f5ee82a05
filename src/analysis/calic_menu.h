// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Calic" menu's "Data Smooth", "DataComp", "BGSubtruct" and "Peak Find":
// they change the spectrum on display or the memories in place, with no undo.

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// Smooths LiveSpectrum (channels 10 .. N-6, see smoothSpectrum), stores
// channels 10 .. N-1 into the memory view selected, if any, and repaints.
void DataSmmth(SharedState& s, Form& f);

// Compresses LiveSpectrum by two (ChannelCount unchanged), stores channels
// 10 .. N-1 into the memory view selected, if any, and repaints.
void DataComp1Click(SharedState& s, Form& f);

// Mem2 := Mem2 scaled by Mem1's real time / Mem2's, Mem3 := Mem1 - Mem2 over
// channels 0 .. N-1; Mem3's header := WorkingHeader; Mem3 goes on display
// unless it already is. A background without a real time cannot be scaled:
// Edit1 says so and no memory changes. Returns whether it subtracted.
bool BGSubtruct1Click(SharedState& s, Form& f);

// Mem2 channels 26 .. 1049 := LiveSpectrum channels 0 .. 1023. No repaint.
void PeakFund(SharedState& s, Form& f);

// Edit1's messages when the analysis cannot go on.
inline constexpr const char* kBgRealTimeZero = "Error ! BG RealTime 0";

} // namespace detkit
