// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a writer gives: the bytes of the whole file, built in memory so that
// replaceFile can put them on disk in one piece, or the reason it cannot.

#include <cstdint>
#include <string>
#include <vector>

namespace detkit {

struct EncodeResult {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> notes; // what the format could not keep
    std::string reason;
};

inline EncodeResult encodeRefusal(std::string reason)
{
    EncodeResult r;
    r.reason = std::move(reason);
    return r;
}

inline EncodeResult encodedText(const std::string& text, std::vector<std::string> notes = {})
{
    EncodeResult r;
    r.ok = true;
    r.bytes.assign(text.begin(), text.end());
    r.notes = std::move(notes);
    return r;
}

// The note of a writer whose format holds one spectrum, given `records` of them.
inline std::vector<std::string> oneSpectrumNotes(std::size_t records, const char* file)
{
    if (records <= 1)
        return {};
    return {std::string("the background was left out: ") + file + " holds one spectrum"};
}

} // namespace detkit
