// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/format.h"

#include <cstdarg>
#include <cstdio>

namespace detkit {

std::string Format(const char* fmt, ...)
{
    // Most outputs fit in 128 bytes and need a single formatting pass.
    char small[128];
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The first vsnprintf consumes args, so the second pass needs its own copy.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    std::string out;
    // A negative count is a formatting error, and the result is then empty.
    if (n < 0) {
        va_end(copy);
        return out;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        out.resize(static_cast<std::size_t>(n));
        // size()+1 lets vsnprintf put its terminator on the string's own terminating position, so
        // all n characters fit.
        std::vsnprintf(out.data(), out.size() + 1, fmt, copy);
    }
    va_end(copy);
    return out;
}

std::string FitText(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t end = maxBytes;
    // Steps back over continuation bytes (10xxxxxx) so that the cut lands before a lead byte: for
    // "aé" (61 C3 A9) with maxBytes 2, text[2] is A9, and the result is "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

} // namespace detkit
