// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/spectrum_formats.h"

#include <cctype>

#include <QFile>
#include <QXmlStreamReader>

#include "formats/csv_format.h"
#include "formats/result_data_format.h"
#include "formats/spe_format.h"
#include "formats/xml_reading.h"
#include "platform/replace_file.h"

namespace detkit {

const char* formatName(SpectrumFormat f)
{
    // Every enumerator is covered; the empty string is returned only for a value outside the enum.
    switch (f) {
    case SpectrumFormat::dat:
        return "detkit .dat";
    case SpectrumFormat::n42:
        return "N42-2012";
    case SpectrumFormat::spe:
        return "IAEA SPE";
    case SpectrumFormat::csv:
        return "CSV";
    case SpectrumFormat::resultData:
        return "ResultDataFile XML";
    }
    return "";
}

std::optional<SpectrumFormat> formatNamed(std::string_view name)
{
    // Matching is exact and case-sensitive: "N42" is not taken.
    if (name == "dat")
        return SpectrumFormat::dat;
    if (name == "n42")
        return SpectrumFormat::n42;
    if (name == "spe")
        return SpectrumFormat::spe;
    if (name == "csv")
        return SpectrumFormat::csv;
    if (name == "resultdata")
        return SpectrumFormat::resultData;
    return std::nullopt;
}

// Only the last path component is searched, so a dot in a directory name is ignored. A leading dot
// is not an extension. Examples: "a.b/file" gives "", ".dat" gives "", "Spec.DAT" gives "dat",
// "x.tar.gz" gives "gz".
std::string extensionOf(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::optional<SpectrumFormat> formatForWriting(std::string_view path, std::optional<SpectrumFormat> filter)
{
    const std::string ext = extensionOf(path);
    // .xml is ambiguous between N42 and ResultDataFile; only an explicit ResultDataFile filter
    // picks the latter.
    if (ext == "xml")
        return filter == SpectrumFormat::resultData ? SpectrumFormat::resultData : SpectrumFormat::n42;
    if (ext == "dat")
        return SpectrumFormat::dat;
    if (ext == "n42")
        return SpectrumFormat::n42;
    if (ext == "spe")
        return SpectrumFormat::spe;
    if (ext == "csv")
        return SpectrumFormat::csv;
    // An unknown or missing extension falls back to the filter, which is nullopt when no filter
    // was given.
    return filter;
}

namespace {

// The name of the root element, or why there is none.
std::optional<std::string> xmlRootName(std::span<const std::uint8_t> bytes, std::string& error)
{
    const QByteArray data = xmlBytes(bytes);
    QXmlStreamReader xml(data);
    // xmlRoot fills `error` when no root element is reached; the name is taken from the reader
    // only after it succeeds.
    if (!xmlRoot(xml, error))
        return std::nullopt;
    return xml.name().toString().toStdString();
}

SpectrumFileRead fromFormat(SpectrumFormat format, FormatReadResult r)
{
    // `dat` stays empty, so describeSpectra and convertCommand treat the result as a foreign file.
    SpectrumFileRead out;
    out.format = format;
    out.ok = r.ok;
    out.spectra = std::move(r.spectra);
    out.reason = std::move(r.reason);
    out.notes = std::move(r.notes);
    return out;
}

// Keeps the ReadResult even when refused, so describeSpectra prints the .dat reader's own refusal
// and convertCommand can copy the header. Only an accepted file yields a record, built from its
// first n counts.
SpectrumFileRead fromDat(ReadResult r)
{
    SpectrumFileRead out;
    out.format = SpectrumFormat::dat;
    out.ok = r.ok;
    out.reason = r.reason;
    if (r.ok)
        out.spectra.push_back(
            recordFromDat(r.header, std::span<const std::int32_t>(r.counts).first(static_cast<std::size_t>(r.n))));
    out.dat = std::move(r);
    return out;
}

// Sets only the reason. With ok false and no `dat`, describeSpectra prints "refused: " and this
// reason.
SpectrumFileRead refused(std::string reason)
{
    SpectrumFileRead out;
    out.reason = std::move(reason);
    return out;
}

} // namespace

SpectrumFileRead readSpectrumBytesNamed(std::string_view path, std::span<const std::uint8_t> bytes)
{
    const std::string ext = extensionOf(path);
    if (ext == "dat")
        return fromDat(parseSpectrumBytes(bytes));
    if (ext == "spe")
        return fromFormat(SpectrumFormat::spe, readSpe(bytes));
    if (ext == "csv")
        return fromFormat(SpectrumFormat::csv, readCsv(bytes));
    if (ext == "n42" || ext == "xml") {
        // The size is checked before any XML parsing, so a huge file is turned away without being
        // parsed.
        if (bytes.size() > kMaxFormatFileBytes)
            return refused("file is larger than " + std::to_string(kMaxFormatFileBytes) + " bytes");
        std::string error;
        const auto root = xmlRootName(bytes, error);
        if (!root)
            return refused(error);
        // The root element, not the extension, decides between N42 and ResultDataFile. A .n42
        // whose root is ResultDataFile is read as ResultDataFile.
        if (*root == "RadInstrumentData")
            return fromFormat(SpectrumFormat::n42, readN42(bytes));
        if (*root == "ResultDataFile")
            return fromFormat(SpectrumFormat::resultData, readResultData(bytes));
        return refused("root element " + *root + " is neither N42 RadInstrumentData nor ResultDataFile");
    }
    return refused("cannot tell the format from the extension: use .dat, .n42, .xml, .spe or .csv");
}

SpectrumFileRead readAnySpectrumFile(const std::string& path)
{
    // The spectrum file's own reader, so a .dat is judged exactly as "&Read" judges it.
    if (extensionOf(path) == "dat")
        return fromDat(readSpectrumFile(path));
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return refused("cannot open the file: " + file.errorString().toStdString());
    // One byte beyond the limit is read so that an oversized .n42 or .xml fails the `>
    // kMaxFormatFileBytes` check instead of being silently cut.
    const QByteArray data = file.read(static_cast<qint64>(kMaxFormatFileBytes) + 1);
    return readSpectrumBytesNamed(path, std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                  static_cast<std::size_t>(data.size())));
}

EncodeResult encodeSpectra(SpectrumFormat format, std::span<const SpectrumRecord> records,
                           const N42Instrument& instrument)
{
    // Every format other than .dat is encoded by its own encoder; .dat falls through to the
    // conversion below.
    switch (format) {
    case SpectrumFormat::n42:
        return encodeN42(records, instrument);
    case SpectrumFormat::spe:
        return encodeSpe(records);
    case SpectrumFormat::csv:
        return encodeCsv(records);
    case SpectrumFormat::resultData:
        return encodeResultData(records);
    case SpectrumFormat::dat:
        break;
    }
    if (records.empty())
        return encodeRefusal("no spectrum to write");
    // A .dat file holds one spectrum, so only the first record is converted. oneSpectrumNotes then
    // adds notes about any records left out.
    const DatConversion c = datFromRecord(records.front(), DatPurpose::view);
    if (!c.ok)
        return encodeRefusal(c.reason);
    EncodeResult r;
    r.ok = true;
    r.bytes = encodeSpectrumFile(c.spectrum.header, c.spectrum.counts);
    r.notes = c.spectrum.notes;
    for (std::string& note : oneSpectrumNotes(records.size(), "a .dat file"))
        r.notes.push_back(std::move(note));
    return r;
}

SpectrumWrite writeSpectra(const std::string& path, SpectrumFormat format, std::span<const SpectrumRecord> records,
                           const N42Instrument& instrument)
{
    SpectrumWrite w;
    const EncodeResult e = encodeSpectra(format, records, instrument);
    if (!e.ok) {
        w.reason = e.reason;
        return w;
    }
    // Set before replaceFile, so a failed write (encoded true, ok false) can be told apart from a
    // spectrum the format cannot hold. convertCommand blames OUT for the first and IN for the
    // second.
    w.encoded = true;
    w.notes = e.notes;
    const ReplaceResult r = replaceFile(path, e.bytes);
    w.ok = r.ok;
    w.reason = r.reason;
    return w;
}

} // namespace detkit
