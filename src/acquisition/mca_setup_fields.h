// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The MCA set-up dialog's fields as plain data, and the conversions between
// them and McaSettings. The Qt dialog and the tests both go through these.

#include <string>

namespace detkit {

struct McaSettings;

struct McaSetUpFields {
    int channels = 2048;   // the checked radio button (256 ... 4096); 0: none checked
    std::string PresetRT;  // seconds
    std::string DeadTime;  // µs per event
    std::string SPCLLD;    // channel
    std::string SpcLabel1; // comment
    std::string SpcLabel2; // sample ID
};

// True for the five channel counts the dialog offers.
bool IsMcaChannelChoice(int channels);

// Fills the fields from `settings`. First puts `settings` in range: more than
// 4096 channels become 4096, a preset below 1 (0.1 s) becomes 100 (10.0 s).
// A channel count the dialog does not offer leaves 2048 checked.
McaSetUpFields LoadMcaSetUp(McaSettings& settings);

// The longest preset taken (0.1 s), about 231 days: the analyser's elapsed
// time is an int32 in 0.01 s, which ends at 214748364; this round figure is
// also exact in the float32 the conversion goes through.
inline constexpr int kMaxMcaPresetTime = 200000000;
// The largest dead time per event (µs) taken; real detectors need a few.
inline constexpr double kMaxDeadTimePerEvent = 500.0;

// Converts every field first and only then stores them all into `settings`,
// so a field that does not convert changes nothing. Throws ConversionError
// whose message names the field (its label in the dialog). Preset: seconds
// x give trunc(float(x * 10 + 0.001)) in 0.1 s ("12.34" -> 123), refused
// outside 1 .. kMaxMcaPresetTime ("0.05" -> 0 is refused); dead time stored as
// float32, refused outside 0 .. kMaxDeadTimePerEvent µs; SPC_LLD refused
// outside 0 .. the channel count chosen; comment and sample ID cut to 31
// characters. The message says the range.
void StoreMcaSetUp(const McaSetUpFields& fields, McaSettings& settings);

} // namespace detkit
