// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Remarks of an N42 file: what the schema has no element for (title,
// sample ID, preset time, a polynomial past the quadratic) travels as
// "Key: value", written by the writer and taken back by the reader.

#include <optional>
#include <string>
#include <string_view>

namespace detkit {

inline constexpr std::string_view kTitleRemark = "Title: ";
inline constexpr std::string_view kSampleIdRemark = "Sample ID: ";
inline constexpr std::string_view kPresetRemark = "Preset time: ";
inline constexpr std::string_view kManufacturerRemark = "Manufacturer: ";
// Under an EnergyCalibration: the whole polynomial when it has more terms
// than the three CoefficientValues hold.
inline constexpr std::string_view kCalibrationRemark = "Calibration (keV): ";

// The text after `key` when `text` starts with it, case aside.
std::optional<std::string_view> afterKey(std::string_view text, std::string_view key);

// What the Remarks of one element say. Writers agree on "Title: ..." and
// "Sample ID: ..." (or "SampleID: ..."); any other remark is kept as the
// comment when there is no title.
struct N42Remarks {
    std::optional<std::string> title;
    std::optional<std::string> sampleId;
    std::optional<std::string> other;
    std::optional<double> presetTime;
    bool nominal = false;

    void take(std::string_view remark);
    // What this element does not say itself, taken from the element around it.
    void inherit(const N42Remarks& outer);
};

} // namespace detkit
