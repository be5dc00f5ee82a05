// SPDX-License-Identifier: GPL-3.0-or-later
// Writing N42-2012: one energy calibration and one measurement per spectrum,
// names fitted to the schema's patterns, the rest in remarks.
#include "formats/n42_format.h"

#include <algorithm>
#include <cmath>

#include <QUuid>
#include <QXmlStreamWriter>

#include "formats/calibration_fit.h"
#include "formats/n42_remarks.h"
#include "formats/text_numbers.h"
#include "state/spectrum_header.h"

namespace detkit {

namespace {

std::string countsText(const std::vector<std::int32_t>& counts)
{
    std::string out;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (i > 0)
            out += (i % 16 == 0) ? '\n' : ' ';
        out += std::to_string(counts[i]);
    }
    return out;
}

void element(QXmlStreamWriter& w, const char* name, const std::string& text)
{
    w.writeTextElement(QLatin1String(name), QString::fromUtf8(oneLine(text)));
}

// The schema's word characters (\w): all but punctuation, separators and
// control characters.
bool schemaWordChar(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

} // namespace

bool fitsNonBlankPattern(std::string_view text)
{
    // The schema's "[\w\d ]*[\w\d\S]+[\w\d ]*": something besides spaces, and
    // every other character (punctuation and the like) in one run without a
    // space; no tab or line end anywhere.
    const QList<uint> chars = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    bool nonBlank = false;
    bool other = false;           // such a character seen
    bool spaceAfterOther = false; // and a space after it
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == '\t' || c == '\n' || c == '\r')
            return false;
        if (c == ' ') {
            spaceAfterOther = other;
            continue;
        }
        nonBlank = true;
        if (!schemaWordChar(c)) {
            if (spaceAfterOther)
                return false; // a second run of such characters
            other = true;
        }
    }
    return nonBlank;
}

std::string nonBlankText(std::string_view text)
{
    if (fitsNonBlankPattern(text))
        return std::string(text);
    // Punctuation becomes a space, runs of spaces one space.
    QString out;
    for (const uint c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
        const bool keep = c != ' ' && schemaWordChar(c);
        if (keep)
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        else if (!out.isEmpty() && !out.endsWith(' '))
            out += ' ';
    }
    out = out.trimmed();
    return out.isEmpty() ? std::string("Unknown") : out.toStdString();
}

namespace {

// A schema-restricted name; the full text in a remark of the element when it
// had to change.
void nonBlankElement(QXmlStreamWriter& w, const char* name, const std::string& text)
{
    element(w, name, nonBlankText(oneLine(text)));
}

// The same spectra give the same document identifier (a name-based UUID).
QUuid documentUuid(std::span<const SpectrumRecord> records)
{
    std::string identity;
    for (const SpectrumRecord& r : records)
        identity += countsText(r.counts) + isoDateTime(*r.start) + fixedText(r.realTime) + "\n";
    return QUuid::createUuidV5(QUuid("{5b0e8e42-6d1c-4c1e-9a53-2f1d0c8a4e42}"), QByteArray::fromStdString(identity));
}

void writeInstrument(QXmlStreamWriter& w, const N42Instrument& instrument)
{
    w.writeStartElement("RadInstrumentInformation");
    w.writeAttribute("id", "RadInstrumentInformation-1");
    // The schema's name pattern allows one run of punctuation: a maker's
    // full name that does not fit stays whole in a remark.
    if (!fitsNonBlankPattern(oneLine(instrument.manufacturer)))
        element(w, "Remark", std::string(kManufacturerRemark) + instrument.manufacturer);
    nonBlankElement(w, "RadInstrumentManufacturerName", instrument.manufacturer);
    nonBlankElement(w, "RadInstrumentModelName", instrument.model);
    element(w, "RadInstrumentClassCode", "Other");
    w.writeStartElement("RadInstrumentVersion");
    element(w, "RadInstrumentComponentName", "Software");
    nonBlankElement(w, "RadInstrumentComponentVersion", "detkit " DETKIT_VERSION);
    w.writeEndElement();
    w.writeEndElement();

    w.writeStartElement("RadDetectorInformation");
    w.writeAttribute("id", "RadDetectorInformation-1");
    element(w, "RadDetectorCategoryCode", "Gamma");
    element(w, "RadDetectorKindCode", instrument.detectorKind);
    w.writeEndElement();
}

// The record's calibration as EnergyCalibration-<index + 1>; true when it is
// only the nominal one.
bool writeEnergyCalibration(QXmlStreamWriter& w, const SpectrumRecord& record, std::size_t index)
{
    bool isNominal = false;
    const std::vector<double> calibration = calibrationToWrite(record, isNominal);
    w.writeStartElement("EnergyCalibration");
    w.writeAttribute("id", QString("EnergyCalibration-%1").arg(index + 1));
    std::vector<double> three = calibration;
    if (calibration.size() > 3) {
        // Past the quadratic the schema has no room: the parabola through
        // the spectrum's ends and middle for other programs, the whole
        // polynomial in a remark for us.
        std::string terms;
        for (const double c : calibration)
            terms += (terms.empty() ? "" : " ") + realText(c);
        element(w, "Remark", std::string(kCalibrationRemark) + terms);
        const double n = static_cast<double>(record.channels());
        std::vector<CalibrationPoint> points;
        for (const double x : {-0.5, std::floor(n / 2) - 0.5, n - 0.5})
            points.push_back({x, calibrationEnergy(calibration, x), 0});
        three = n >= 2 ? parabolaThroughEnds(points) : std::vector<double>{};
        if (three.size() != 3 || !std::all_of(three.begin(), three.end(), [](double t) { return std::isfinite(t); }))
            three.assign(calibration.begin(), calibration.begin() + 3); // energies past the range of numbers
    }
    // Exactly three terms, the schema says: a line gets a zero quadratic term.
    std::string values;
    for (std::size_t k = 0; k < 3; ++k)
        values += (k == 0 ? "" : " ") + realText(k < three.size() ? three[k] : 0.0);
    element(w, "CoefficientValues", values);
    w.writeEndElement();
    return isNominal;
}

void writeMeasurement(QXmlStreamWriter& w, const SpectrumRecord& r, std::size_t index, bool nominal)
{
    w.writeStartElement("RadMeasurement");
    w.writeAttribute("id", QString("RadMeasurement-%1").arg(index + 1));
    if (!r.title.empty())
        element(w, "Remark", std::string(kTitleRemark) + r.title);
    if (!r.sampleId.empty())
        element(w, "Remark", std::string(kSampleIdRemark) + r.sampleId);
    if (r.presetTime > 0)
        element(w, "Remark", std::string(kPresetRemark) + fixedText(r.presetTime) + " s");
    if (nominal)
        element(w, "Remark", std::string(kNominalCalibrationRemark));
    element(w, "MeasurementClassCode", measurementClassName(r.measurementClass));
    element(w, "StartDateTime", isoDateTime(*r.start));
    element(w, "RealTimeDuration", xsdDuration(r.realTime));
    w.writeStartElement("Spectrum");
    w.writeAttribute("id", QString("Spectrum-%1").arg(index + 1));
    w.writeAttribute("radDetectorInformationReference", "RadDetectorInformation-1");
    w.writeAttribute("energyCalibrationReference", QString("EnergyCalibration-%1").arg(index + 1));
    element(w, "LiveTimeDuration", xsdDuration(r.liveTime));
    w.writeStartElement("ChannelData");
    w.writeAttribute("compressionCode", "None");
    w.writeCharacters(QString::fromStdString(countsText(r.counts)));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
}

} // namespace

N42Instrument thisAnalyser()
{
    return {std::string(kMakerText), "USB MCA", "NaI"};
}

N42Instrument unknownInstrument()
{
    return {"Unknown", "Unknown", "Other"};
}

EncodeResult encodeN42(std::span<const SpectrumRecord> records, const N42Instrument& instrument)
{
    if (records.empty())
        return encodeRefusal("no spectrum to write");
    for (const SpectrumRecord& r : records) {
        if (!r.start)
            return encodeRefusal("no start date and time: an N42 file needs one");
        if (!(r.realTime > 0))
            return encodeRefusal("no real time: an N42 file needs one above 0 s");
    }

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeDefaultNamespace(QLatin1String(kN42Namespace));
    w.writeStartElement(QLatin1String(kN42Namespace), "RadInstrumentData");
    w.writeAttribute("n42DocUUID", documentUuid(records).toString(QUuid::WithoutBraces));
    nonBlankElement(w, "RadInstrumentDataCreatorName", "detkit " DETKIT_VERSION);
    writeInstrument(w, instrument);

    // Every calibration before the first measurement, as the schema orders them.
    std::vector<bool> nominal(records.size(), false);
    for (std::size_t i = 0; i < records.size(); ++i)
        nominal[i] = writeEnergyCalibration(w, records[i], i);
    for (std::size_t i = 0; i < records.size(); ++i)
        writeMeasurement(w, records[i], i, nominal[i]);
    w.writeEndElement();
    w.writeEndDocument();
    return encodedText(out.toStdString());
}

} // namespace detkit
