// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/n42_remarks.h"

#include <cctype>

#include "formats/spectrum_record.h"
#include "formats/text_numbers.h"

namespace detkit {

// Case is folded per byte with std::tolower, so "title: X" against "Title:" yields "X"; text
// shorter than the key yields nothing.
std::optional<std::string_view> afterKey(std::string_view text, std::string_view key)
{
    if (text.size() < key.size())
        return std::nullopt;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(key[i])))
            return std::nullopt;
    return trimmed(text.substr(key.size()));
}

void N42Remarks::take(std::string_view remark)
{
    const std::string_view t = trimmed(remark);
    if (t.empty())
        return;
    // Keys are tried in this order and the first match wins; a key with nothing after it still
    // sets its field, to an empty string.
    if (const auto v = afterKey(t, "Title:")) {
        title = std::string(*v);
    } else if (const auto id = afterKey(t, "Sample ID:") ? afterKey(t, "Sample ID:") : afterKey(t, "SampleID:")) {
        sampleId = std::string(*id);
    } else if (const auto p = afterKey(t, trimmed(kPresetRemark))) {
        // Only the first word counts: "Preset time: 300 s" gives 300, while an unreadable or
        // negative number leaves presetTime as it was.
        const auto parts = splitWhitespace(*p);
        if (!parts.empty())
            if (const auto seconds = parseReal(parts[0]); seconds && *seconds >= 0)
                presetTime = *seconds;
    } else if (t == kNominalCalibrationRemark) {
        nominal = true;
    } else if (!afterKey(t, trimmed(kManufacturerRemark))) {
        other = other ? *other + "; " + std::string(t) : std::string(t);
    }
}

// A field this element set, even to an empty string, is kept; other is replaced whole, not joined
// with the outer one.
void N42Remarks::inherit(const N42Remarks& outer)
{
    if (!title)
        title = outer.title;
    if (!sampleId)
        sampleId = outer.sampleId;
    if (!other)
        other = outer.other;
    if (!presetTime)
        presetTime = outer.presetTime;
    nominal = nominal || outer.nominal;
}

} // namespace detkit
