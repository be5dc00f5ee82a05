// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scan set-up dialog's fields as plain data, and the conversions between
// them and ScanSettings. The Qt dialog and the tests both go through these.

#include <string>

namespace detkit {

struct ScanSettings;

// Channels of one scan bank at most.
inline constexpr int kScanMaxChannels = 2048;

struct ScanSetUpFields {
    int channels = 2048;        // the checked radio button: 512, 1024 or 2048; 0: none checked
    std::string VIREPreSetTime; // one pass, in 0.1 s
    std::string DispRefTimer;   // the poll loop's period in scan mode, ms
};

// True for the three bank sizes the dialog offers.
bool IsScanChannelChoice(int channels);

// Fills the fields from `settings`, cutting more than 2048 channels in it to
// 2048 first. A bank size the dialog does not offer leaves 2048 checked.
ScanSetUpFields LoadScanSetUp(ScanSettings& settings);

// Converts both texts as decimal integers first and stores all three fields
// only when both convert and are at least 1, so a refused OK changes nothing.
// Throws ConversionError whose message begins with the field's label in the
// dialog: a pass of 0 would divide the pass rate by zero, a period of 0
// would make the poll loop run without pause.
void StoreScanSetUp(const ScanSetUpFields& fields, ScanSettings& settings);

} // namespace detkit
