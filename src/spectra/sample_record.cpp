// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/sample_record.h"

#include <cmath>
#include <cstdlib>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "platform/convert.h"
#include "platform/format.h"
#include "spectra/file_handlers.h"
#include "spectra/spectra_log.h"

namespace detkit {

namespace {

// A side file is a few dozen bytes; anything much larger is not one of ours.
constexpr qint64 kMaxRecordBytes = 64 * 1024;
// Counted in UTF-16 units after trimming, as QString::left counts.
constexpr std::size_t kMaxContainerChars = 200;

// Control characters would only garble the field and the note.
std::string cleanContainer(const std::string& text)
{
    // Bytes below 0x20 and 0x7f are dropped; bytes from 0x80 up are kept, so UTF-8 letters pass
    // through whole.
    std::string out;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
    const QString q = QString::fromUtf8(out).trimmed();
    // Example: "  Marinelli 1 L\n" loses the newline in the loop and the spaces here, and gives
    // "Marinelli 1 L".
    return q.left(static_cast<qsizetype>(kMaxContainerChars)).toStdString();
}

SampleRecordRead refused(const std::string& path, const std::string& why)
{
    SampleRecordRead r;
    // found stays true with an error, and the record stays default, so a caller can tell a bad
    // side file from none.
    r.found = true;
    r.error = fileNameOf(path) + ": " + why;
    return r;
}

// The spectrum file the sample's side file goes with now: the one on display
// or in memory 1, never a file that has since given way to another spectrum.
bool sampleFileInUse(const SharedState& s)
{
    if (s.SampleFilePath.empty())
        return false;
    const std::string name = fileNameOf(s.SampleFilePath);
    // Only file names are compared, so the path's folder does not take part.
    return name == s.DataFileName || name == s.mem(1).name;
}

std::string notKeptNote(const std::string& spectrumPath, const ReplaceResult& w)
{
    return "Mass and container not kept beside " + fileNameOf(spectrumPath) + ": " + w.reason;
}

} // namespace

std::string sampleRecordPath(const std::string& spectrumPath)
{
    return spectrumPath + ".json";
}

std::string sampleMassText(float massKg)
{
    // Seven significant digits are enough to tell floats apart in this range; 0.748f gives
    // "0.748", not 0.74800002.
    return Format("%.7g", static_cast<double>(massKg));
}

std::string encodeSampleRecord(const SampleRecord& r)
{
    QJsonObject o;
    // The float's shortest decimal: 0.748 is written "0.748" and reads back bit for bit.
    o.insert("mass_kg", std::strtod(sampleMassText(r.massKg).c_str(), nullptr));
    o.insert("container", QString::fromStdString(r.container));
    return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

SampleRecordRead readSampleRecord(const std::string& spectrumPath)
{
    const std::string path = sampleRecordPath(spectrumPath);
    QFile file(QString::fromStdString(path));
    // No side file: a default record with found false and no error, which is the normal case for
    // older spectra.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return refused(path, "cannot be read (" + file.errorString().toStdString() + ")");
    // One byte past the limit is asked for, so a file of exactly 64 KiB is taken and any longer
    // one is refused.
    const QByteArray bytes = file.read(kMaxRecordBytes + 1);
    if (bytes.size() > kMaxRecordBytes)
        return refused(path, "too large for a sample record");
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return refused(path, "not a sample record (" + parse.errorString().toStdString() + " at byte " +
                                 std::to_string(parse.offset) + ")");
    if (!doc.isObject())
        return refused(path, "not a sample record (no JSON object)");
    const QJsonObject o = doc.object();
    const QJsonValue mass = o.value("mass_kg");
    // A value that is not a number gives -1, which fails the mass test below.
    const double m = mass.toDouble(-1);
    const auto asFloat = static_cast<float>(m);
    // The test is made on the float that will be kept: 1e-50 rounds to 0 and 1e300 to infinity,
    // and both are refused. The negated comparison also refuses NaN.
    if (!mass.isDouble() || !(asFloat > 0) || !std::isfinite(asFloat))
        return refused(path, "no mass above 0 kg in it");
    const QJsonValue container = o.value("container");
    // A record with no container is accepted; the undefined value's toString gives an empty text.
    if (!container.isUndefined() && !container.isString())
        return refused(path, "its container is not a text");
    SampleRecordRead r;
    r.found = true;
    r.record.massKg = asFloat;
    r.record.container = cleanContainer(container.toString().toStdString());
    return r;
}

ReplaceResult writeSampleRecord(const std::string& spectrumPath, const SampleRecord& r, const ReplaceOptions& options)
{
    const std::string text = encodeSampleRecord(r);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The bytes of the JSON text go to replaceFile, so a failed write leaves the old side file as
    // it was.
    return replaceFile(sampleRecordPath(spectrumPath), {bytes, text.size()}, options);
}

std::optional<float> parseSampleMass(const std::string& text)
{
    double m = 0;
    try {
        // Text that does not convert throws ConversionError, which means no mass.
        m = StrToFloat(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    const auto asFloat = static_cast<float>(m);
    // The same float test as readSampleRecord, so a typed mass and a read one are accepted alike.
    if (!(asFloat > 0) || !std::isfinite(asFloat))
        return std::nullopt;
    return asFloat;
}

SampleRecord sampleRecordOf(const SharedState& s)
{
    return {s.SampleMassKg, s.SampleContainer};
}

void takeSampleRecord(SharedState& s, Form& f, const std::string& spectrumPath)
{
    const SampleRecordRead r = readSampleRecord(spectrumPath);
    // On an error or a missing file these are the default record's values, so a sample never keeps
    // the previous file's mass.
    s.SampleMassKg = r.record.massKg;
    s.SampleContainer = r.record.container;
    // Set even when the side file was refused, so the next edit writes a good record over the bad
    // one.
    s.SampleFilePath = spectrumPath;
    s.SampleRecordNote.clear();
    if (!r.error.empty()) {
        s.SampleRecordNote = r.error + "; mass " + sampleMassText(s.SampleMassKg) + " kg assumed";
        qCWarning(lcSpectra).noquote() << QString::fromStdString(s.SampleRecordNote);
        f.Edit1.text = "Mass File Error !";
    }
}

void keepSampleRecordWith(SharedState& s, Form& f, const std::string& spectrumPath, const ReplaceOptions& options)
{
    // Edits are bound to the new file before the write, so they go there even if this write fails.
    s.SampleFilePath = spectrumPath;
    s.SampleRecordNote.clear();
    const ReplaceResult w = writeSampleRecord(spectrumPath, sampleRecordOf(s), options);
    if (!w.ok) {
        s.SampleRecordNote = notKeptNote(spectrumPath, w);
        f.Edit1.text = "Mass File Write Error !";
    }
}

SampleRecordEdit editSampleRecord(SharedState& s, const std::string& massText, const std::string& container,
                                  const ReplaceOptions& options)
{
    const std::optional<float> mass = parseSampleMass(massText);
    if (!mass)
        return {false, "\"" + massText + "\" is not a mass in kg above 0: the mass stays " +
                           sampleMassText(s.SampleMassKg) + " kg"};
    const SampleRecord typed{*mass, cleanContainer(container)};
    // An unchanged mass and container write nothing and return no message.
    if (typed == sampleRecordOf(s))
        return {true, {}};
    s.SampleMassKg = typed.massKg;
    s.SampleContainer = typed.container;
    s.SampleRecordNote.clear();
    std::string message = "Mass " + sampleMassText(s.SampleMassKg) + " kg";
    // No spectrum file of this sample is on display or in Mem1: the mass is kept in the state
    // only.
    if (!sampleFileInUse(s))
        return {true, message + " (kept with the spectrum when it is saved)"};
    const ReplaceResult w = writeSampleRecord(s.SampleFilePath, typed, options);
    if (!w.ok) {
        s.SampleRecordNote = notKeptNote(s.SampleFilePath, w);
        // The new mass is in use although the side file still holds the old one; ok is false so
        // the operator is told.
        return {false, message + " in use. " + s.SampleRecordNote};
    }
    return {true, message + ", kept beside " + fileNameOf(s.SampleFilePath)};
}

} // namespace detkit
