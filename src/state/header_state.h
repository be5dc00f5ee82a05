// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving data between a spectrum header and the shared state.

#include "state/shared_state.h"

namespace detkit {

// Copies the spectrum on display's description into WorkingHeader before a
// save: channel count, maker, calibration (marker 0.0 with the coefficients
// when one is valid, 1.0 and gain 0 otherwise), ROI limits and colours of the
// 16 regions (see kRoiBlueEntry), and the three times (0.1 s). Everything else in
// WorkingHeader (date, comment, sample ID, reserved bytes) stays as it is.
void FillHeader(SharedState& s);
// WorkingHeader as FillHeader would leave it, without changing it: for a
// copy written behind the operator's back (the recovery file).
SpectrumHeader FilledHeader(const SharedState& s);

// A region's colour (0x00BBGGRR) does not fit its 16-bit entry of roiColor:
// the entry keeps GGRR, as every reader expects, and the unused entry 16 + j
// keeps BB, so that yellow, blue and fuchsia come back as they were saved.
inline constexpr std::size_t kRoiBlueEntry = 16;
void SetRoiColor(SpectrumHeader& h, std::size_t entry, std::int32_t color);
// The colour of region `entry` (0..15) as SetRoiColor stored it; a file with
// nothing in entry 16 + j gives GGRR alone, never a negative colour.
std::int32_t RoiColorOf(const SpectrumHeader& h, std::size_t entry);

// Takes the times, the calibration and the ROI limits and colours from `h`.
// A marker of exactly 1.0 means "no calibration stored" and leaves the one in
// force; so does a stored calibration that is not a finite number, which a
// damaged file could otherwise push into every energy shown. Used, on and
// name of the regions stay (a region at 0 to 0, a file without it, is not drawn).
void ApplyHeader(SharedState& s, const SpectrumHeader& h);
// The times and the calibration of ApplyHeader, without the ROI limits.
void ApplyTimesAndCalibration(SharedState& s, const SpectrumHeader& h);

// Gives WorkingHeader the acquisition date and time of the Mem1 header (the
// six fields, nothing else): after an activity calculation the spectrum on
// display is the net spectrum, and its report carries the sample's date.
void CopyMem1AcquisitionDate(SharedState& s);

} // namespace detkit
