// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the two XML readers.

#include <cstdint>
#include <span>
#include <string>

#include <QByteArray>
#include <QXmlStreamReader>

namespace detkit {

// The bytes without a copy; they must outlive the returned array.
QByteArray xmlBytes(std::span<const std::uint8_t> bytes);

// "line 12: <what>" for the element the reader stands on.
std::string xmlRef(const QXmlStreamReader& xml, const std::string& what);

// The reason a well-formedness error gives, with its line.
std::string xmlErrorReason(const QXmlStreamReader& xml);

// Moves to the root element; refuses a DTD (a spectrum needs none, and its
// entities are a way to blow up memory). Returns false with the reason.
bool xmlRoot(QXmlStreamReader& xml, std::string& error);

// The text of a leaf element, as UTF-8; the error is set when the element
// holds elements itself.
std::string xmlText(QXmlStreamReader& xml);

} // namespace detkit
