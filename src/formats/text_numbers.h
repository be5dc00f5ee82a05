// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers and dates in the text of interchange files, read and written the
// same whatever the locale: '.' is the decimal point, nothing else.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/spectrum_record.h"

namespace detkit {

// A finite number ("12", "-3.5", "1.2E3"); nothing for anything else,
// surrounding spaces and tabs allowed.
std::optional<double> parseReal(std::string_view text);

// A count: a whole number in the int32 range, written as an integer or as a
// decimal that is whole ("12.0", "1.2E3"). The error is set to why not.
std::optional<std::int32_t> parseCount(std::string_view text, std::string& error);

// Splits at spaces, tabs, CR and LF.
std::vector<std::string_view> splitWhitespace(std::string_view text);

std::string_view trimmed(std::string_view text);

// The lines of a text, ended by CR LF, LF or CR; the ends are not kept.
std::vector<std::string_view> splitLines(std::string_view text);

// The bytes as text, or why they are not: a text file has no NUL byte.
std::string_view textOf(std::span<const std::uint8_t> bytes, std::string& error);

// A text on one line: line ends and other control characters become spaces.
std::string oneLine(std::string_view text);

// "line 12: " for messages; lines count from 1.
std::string lineRef(std::size_t index);

// The first `maxBytes` bytes of a UTF-8 text, cut before a character that
// would not fit whole.
std::string cutUtf8(std::string_view text, std::size_t maxBytes);

// The shortest text that reads back as exactly `value` ("1.015625", "3600").
std::string realText(double value);

// The same without an exponent ("0.00001"), for times.
std::string fixedText(double value);

// xsd:duration of `seconds` as "PT3600.5S", and back: days, hours, minutes
// and seconds are read; years and months (of no fixed length) and a negative
// duration are not.
std::string xsdDuration(double seconds);
std::optional<double> parseXsdDuration(std::string_view text);

// xsd:dateTime as we write it: "2024-05-01T10:00:00", no zone.
std::string isoDateTime(const DateTime& t);

// Reads "YYYY-MM-DDThh:mm:ss" with optional fractional seconds (dropped) and
// an optional zone ("Z", "+09:00"), kept as written: the instrument's clock.
std::optional<DateTime> parseIsoDateTime(std::string_view text);

// A real calendar date and a time of day within range.
bool validDateTime(const DateTime& t);

// The date and time `seconds` later (whole seconds; the calendar is the
// proleptic Gregorian one).
DateTime addSeconds(const DateTime& t, std::int64_t seconds);

} // namespace detkit
