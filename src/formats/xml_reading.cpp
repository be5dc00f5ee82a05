// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/xml_reading.h"

namespace detkit {

QByteArray xmlBytes(std::span<const std::uint8_t> bytes)
{
    // fromRawData wraps the pointer without copying, so the span's storage must stay alive while
    // the array, or a reader on it, is in use.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::string xmlRef(const QXmlStreamReader& xml, const std::string& what)
{
    return "line " + std::to_string(xml.lineNumber()) + ": " + what;
}

std::string xmlErrorReason(const QXmlStreamReader& xml)
{
    return xmlRef(xml, "not well-formed XML (" + xml.errorString().toStdString() + ")");
}

bool xmlRoot(QXmlStreamReader& xml, std::string& error)
{
    // Tokens before the root, such as the XML declaration, comments and processing instructions,
    // are skipped, and the reader is left on the root's start tag.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            error = xmlRef(xml, "a document type declaration is not expected");
            return false;
        }
        if (token == QXmlStreamReader::StartElement)
            return true;
    }
    // Reaching the end without an element means an empty document, unless the reader flagged a
    // parse error.
    error = xml.hasError() ? xmlErrorReason(xml) : std::string("no XML element");
    return false;
}

std::string xmlText(QXmlStreamReader& xml)
{
    // With Qt's default behaviour a child element raises the error on the reader itself, so
    // callers check xml.hasError().
    return xml.readElementText().toStdString();
}

} // namespace detkit
