// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// printf-style formatting into a std::string, for the C formats the forms use
// ("%8.1f", "%04d", ...).

#include <string>
#include <string_view>

namespace detkit {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// At most maxBytes of a UTF-8 text for a fixed-size field, cut before a
// character that would not fit whole.
std::string FitText(std::string_view text, std::size_t maxBytes);

} // namespace detkit
