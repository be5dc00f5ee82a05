// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/n42_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>

#include <QUuid>
#include <QXmlStreamWriter>

#include "formats/calibration_fit.h"
#include "formats/spectrum_header_codec.h"
#include "formats/text_numbers.h"
#include "formats/xml_reading.h"

namespace detkit {

namespace {

constexpr std::string_view kTitleRemark = "Title: ";
constexpr std::string_view kSampleIdRemark = "Sample ID: ";
constexpr std::string_view kPresetRemark = "Preset time: ";
constexpr std::string_view kManufacturerRemark = "Manufacturer: ";
// Under an EnergyCalibration: the whole polynomial when it has more terms
// than the three CoefficientValues hold.
constexpr std::string_view kCalibrationRemark = "Calibration (keV): ";

// The text after `key` when `text` starts with it, case aside.
std::optional<std::string_view> afterKey(std::string_view text, std::string_view key)
{
    if (text.size() < key.size())
        return std::nullopt;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(key[i])))
            return std::nullopt;
    return trimmed(text.substr(key.size()));
}

// What the Remarks of one element say. Writers agree on "Title: ..." and
// "Sample ID: ..." (or "SampleID: ..."); any other remark is kept as the
// comment when there is no title.
struct N42Remarks {
    std::optional<std::string> title;
    std::optional<std::string> sampleId;
    std::optional<std::string> other;
    std::optional<double> presetTime;
    bool nominal = false;

    void take(std::string_view remark)
    {
        const std::string_view t = trimmed(remark);
        if (t.empty())
            return;
        if (const auto v = afterKey(t, "Title:")) {
            title = std::string(*v);
        } else if (const auto id = afterKey(t, "Sample ID:") ? afterKey(t, "Sample ID:") : afterKey(t, "SampleID:")) {
            sampleId = std::string(*id);
        } else if (const auto p = afterKey(t, trimmed(kPresetRemark))) {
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

    // What this element does not say itself, taken from the element around it.
    void inherit(const N42Remarks& outer)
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
};

struct N42Measurement {
    std::string id;
    std::string classCode;
    std::optional<DateTime> start;
    double realTime = 0;
    int spectra = 0;
    SpectrumRecord record;
    std::string calibrationRef;
    N42Remarks remarks;         // of the RadMeasurement
    N42Remarks spectrumRemarks; // of its Spectrum
};

// A calibration as the file gives it: the polynomial, or the lower energy
// edge of every channel.
struct N42Calibration {
    std::optional<std::vector<double>> coefficients;
    std::optional<std::vector<double>> edges;
    std::optional<std::vector<double>> whole; // from our remark, over the coefficients
};

class N42Reader {
  public:
    explicit N42Reader(QXmlStreamReader& xml) : xml_(xml) {}

    bool read()
    {
        if (!xmlRoot(xml_, error_))
            return false;
        if (xml_.name() != QLatin1String("RadInstrumentData") || xml_.namespaceUri() != QLatin1String(kN42Namespace))
            return fail("the root element is not RadInstrumentData of N42-2012");
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("EnergyCalibration")) {
                if (!calibration())
                    return false;
            } else if (xml_.name() == QLatin1String("RadMeasurement")) {
                if (!measurement())
                    return false;
            } else if (xml_.name() == QLatin1String("Remark")) {
                if (!remark(documentRemarks_))
                    return false;
            } else if (xml_.name() == QLatin1String("RadInstrumentInformation")) {
                while (xml_.readNextStartElement()) {
                    if (xml_.name() != QLatin1String("Remark"))
                        xml_.skipCurrentElement();
                    else if (!remark(documentRemarks_))
                        return false;
                }
            } else {
                xml_.skipCurrentElement();
            }
        }
        return wellFormed();
    }

    // False with the reason when the document was not well-formed.
    bool wellFormed()
    {
        if (!xml_.hasError())
            return true;
        error_ = xmlErrorReason(xml_);
        return false;
    }

    const std::string& error() const { return error_; }
    std::vector<N42Measurement>& measurements() { return measurements_; }
    const std::map<std::string, N42Calibration>& calibrations() const { return calibrations_; }
    const N42Remarks& documentRemarks() const { return documentRemarks_; }

  private:
    bool fail(const std::string& what)
    {
        error_ = xmlRef(xml_, what);
        return false;
    }

    // Leaf text; a leaf that holds elements is an error of the document.
    bool text(std::string& out)
    {
        out = xmlText(xml_);
        return wellFormed();
    }

    bool remark(N42Remarks& to)
    {
        std::string value;
        if (!text(value))
            return false;
        to.take(value);
        return true;
    }

    // A list of numbers (at most 65537: channel edges), or fails.
    bool numbers(const char* what, std::vector<double>& out)
    {
        std::string values;
        if (!text(values))
            return false;
        for (const auto token : splitWhitespace(values)) {
            const auto v = parseReal(token);
            if (!v)
                return fail(std::string(what) + " holds a value that is not a number");
            if (out.size() > kMaxRecordChannels)
                return fail(std::string(what) + " holds too many values");
            out.push_back(*v);
        }
        return true;
    }

    bool calibration()
    {
        const std::string id = xml_.attributes().value("id").toString().toStdString();
        N42Calibration c;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("CoefficientValues")) {
                if (!numbers("CoefficientValues", c.coefficients.emplace()))
                    return false;
                if (c.coefficients->size() > 16)
                    return fail("CoefficientValues holds too many terms");
            } else if (xml_.name() == QLatin1String("EnergyBoundaryValues")) {
                if (!numbers("EnergyBoundaryValues", c.edges.emplace()))
                    return false;
            } else if (xml_.name() == QLatin1String("Remark")) {
                std::string value;
                if (!text(value))
                    return false;
                if (const auto terms = afterKey(trimmed(value), trimmed(kCalibrationRemark))) {
                    std::vector<double> whole;
                    for (const auto token : splitWhitespace(*terms)) {
                        const auto v = parseReal(token);
                        if (!v || whole.size() == 16)
                            return fail("the calibration remark holds a value that is not a number");
                        whole.push_back(*v);
                    }
                    c.whole = std::move(whole);
                }
            } else {
                xml_.skipCurrentElement();
            }
        }
        if (!wellFormed())
            return false;
        calibrations_[id] = std::move(c);
        return true;
    }

    bool measurement()
    {
        N42Measurement m;
        m.id = xml_.attributes().value("id").toString().toStdString();
        std::string value;
        while (xml_.readNextStartElement()) {
            const auto name = xml_.name();
            if (name == QLatin1String("Remark")) {
                if (!remark(m.remarks))
                    return false;
            } else if (name == QLatin1String("MeasurementClassCode")) {
                if (!text(value))
                    return false;
                m.classCode = std::string(trimmed(value));
            } else if (name == QLatin1String("StartDateTime")) {
                if (!text(value))
                    return false;
                m.start = parseIsoDateTime(value);
                if (!m.start)
                    return fail("StartDateTime '" + value + "' is not a date and time");
            } else if (name == QLatin1String("RealTimeDuration")) {
                if (!text(value))
                    return false;
                const auto d = parseXsdDuration(value);
                if (!d)
                    return fail("RealTimeDuration '" + value + "' is not a duration in days, hours, minutes, seconds");
                m.realTime = *d;
            } else if (name == QLatin1String("Spectrum")) {
                if (++m.spectra > 1) {
                    xml_.skipCurrentElement();
                    continue;
                }
                m.calibrationRef = xml_.attributes().value("energyCalibrationReference").toString().toStdString();
                if (!spectrum(m.record, m.spectrumRemarks))
                    return false;
            } else {
                xml_.skipCurrentElement();
            }
        }
        if (!wellFormed())
            return false;
        measurements_.push_back(std::move(m));
        return true;
    }

    bool spectrum(SpectrumRecord& rec, N42Remarks& remarks)
    {
        std::string value;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("Remark")) {
                if (!remark(remarks))
                    return false;
            } else if (xml_.name() == QLatin1String("LiveTimeDuration")) {
                if (!text(value))
                    return false;
                const auto d = parseXsdDuration(value);
                if (!d)
                    return fail("LiveTimeDuration '" + value + "' is not a duration in days, hours, minutes, seconds");
                rec.liveTime = *d;
            } else if (xml_.name() == QLatin1String("ChannelData")) {
                const QString code = xml_.attributes().value("compressionCode").toString();
                if (!code.isEmpty() && code != QLatin1String("None") && code != QLatin1String("CountedZeroes"))
                    return fail("ChannelData compressionCode '" + code.toStdString() +
                                "' is not None or CountedZeroes");
                if (!text(value))
                    return false;
                std::string why;
                if (!decodeChannelData(value, code == QLatin1String("CountedZeroes"), rec.counts, why))
                    return fail("ChannelData: " + why);
            } else {
                xml_.skipCurrentElement();
            }
        }
        return true;
    }

    QXmlStreamReader& xml_;
    std::string error_;
    std::vector<N42Measurement> measurements_;
    std::map<std::string, N42Calibration> calibrations_;
    N42Remarks documentRemarks_; // of the document and its instrument

  public:
    static bool decodeChannelData(std::string_view text, bool countedZeroes, std::vector<std::int32_t>& counts,
                                  std::string& why)
    {
        counts.clear();
        const auto tokens = splitWhitespace(text);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const auto v = parseCount(tokens[i], why);
            if (!v)
                return false;
            if (countedZeroes && *v == 0) {
                if (++i == tokens.size()) {
                    why = "a 0 at the end without its number of empty channels";
                    return false;
                }
                const auto n = parseCount(tokens[i], why);
                if (!n || *n < 1) {
                    why = "the number of empty channels after a 0 is not a whole number above 0";
                    return false;
                }
                if (counts.size() + static_cast<std::size_t>(*n) > kMaxRecordChannels) {
                    why = "more than " + std::to_string(kMaxRecordChannels) + " channels";
                    return false;
                }
                counts.insert(counts.end(), static_cast<std::size_t>(*n), 0);
                continue;
            }
            if (counts.size() == kMaxRecordChannels) {
                why = "more than " + std::to_string(kMaxRecordChannels) + " channels";
                return false;
            }
            counts.push_back(*v);
        }
        return true;
    }
};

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

// Channel edges (the lower edge of every channel, and perhaps the upper edge
// of the last) as the record's calibration: the line or parabola through
// them when one passes every edge within a tenth of a channel; otherwise the
// edges themselves, for rebinning, and the parabola through the ends as the
// header's calibration, with a note. Returns why they are refused.
std::string calibrationFromEdges(const std::vector<double>& values, SpectrumRecord& rec,
                                 std::vector<std::string>& notes)
{
    const std::size_t n = rec.channels();
    if (n == 0 || (values.size() != n && values.size() != n + 1))
        return std::to_string(values.size()) + " EnergyBoundaryValues for " + std::to_string(n) + " channels";
    if (values.size() < 2)
        return "one EnergyBoundaryValue gives no channel width";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i]))
            return "EnergyBoundaryValues holds a value that is not finite";
        if (i > 0 && !(values[i] > values[i - 1]))
            return "EnergyBoundaryValues do not rise at channel " + std::to_string(i - 1);
    }
    const double tenth = 0.1 * (values.back() - values.front()) / static_cast<double>(values.size() - 1);
    std::vector<CalibrationPoint> points;
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        points.push_back({static_cast<double>(i) - 0.5, values[i], tenth});
    if (const CalibrationFit fit = fitLineOrParabola(points); fit.coefficients) {
        rec.calibration = *fit.coefficients;
        return {};
    }
    std::vector<double> edges = values;
    if (edges.size() == n) // the upper edge of the last channel as wide as the one before
        edges.push_back(n >= 2 ? 2 * edges[n - 1] - edges[n - 2] : edges[0] + 1.0);
    rec.calibration = parabolaThroughEnds(points);
    rec.edges = std::move(edges);
    notes.push_back("the channel edges follow no line or parabola: the calibration shown is approximate, rebinning "
                    "uses the edges themselves");
    return {};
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

FormatReadResult readN42(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxFormatFileBytes)
        return formatRefusal("file is larger than " + std::to_string(kMaxFormatFileBytes) + " bytes");
    const QByteArray data = xmlBytes(bytes);
    QXmlStreamReader xml(data);
    N42Reader reader(xml);
    if (!reader.read())
        return formatRefusal(reader.error());

    FormatReadResult r;
    int foreground = 0;
    int background = 0;
    for (N42Measurement& m : reader.measurements()) {
        const bool isBackground = m.classCode == "Background";
        if (!isBackground && m.classCode != "Foreground" && m.classCode != "NotSpecified")
            continue; // calibration and intrinsic-activity spectra are not samples
        if (m.spectra == 0)
            continue; // a dose rate or gross counts alone
        const std::string name = "RadMeasurement '" + m.id + "'";
        if (m.spectra > 1)
            return formatRefusal(name + " holds " + std::to_string(m.spectra) +
                                 " spectra: one detector per measurement is read");
        if (++(isBackground ? background : foreground) > 1)
            return formatRefusal(std::string("more than one ") + (isBackground ? "Background" : "Foreground") +
                                 " measurement");
        SpectrumRecord rec = std::move(m.record);
        rec.realTime = m.realTime;
        rec.start = m.start;
        rec.measurementClass = isBackground ? MeasurementClass::background : MeasurementClass::foreground;
        // The Spectrum's own remarks first, then its measurement's, then the document's.
        N42Remarks remarks = m.spectrumRemarks;
        remarks.inherit(m.remarks);
        remarks.inherit(reader.documentRemarks());
        rec.title = remarks.title ? *remarks.title : remarks.other.value_or("");
        rec.sampleId = remarks.sampleId.value_or("");
        rec.presetTime = remarks.presetTime.value_or(0);
        if (!m.calibrationRef.empty()) {
            const auto found = reader.calibrations().find(m.calibrationRef);
            if (found == reader.calibrations().end())
                return formatRefusal(name + ": energyCalibrationReference '" + m.calibrationRef +
                                     "' names no EnergyCalibration");
            const N42Calibration& c = found->second;
            if (c.whole) {
                rec.calibration = *c.whole;
            } else if (c.coefficients) {
                rec.calibration = *c.coefficients;
            } else if (c.edges) {
                if (std::string why = calibrationFromEdges(*c.edges, rec, r.notes); !why.empty())
                    return formatRefusal("EnergyCalibration '" + m.calibrationRef + "': " + why);
            } else {
                return formatRefusal("EnergyCalibration '" + m.calibrationRef +
                                     "' gives no CoefficientValues or EnergyBoundaryValues");
            }
        }
        if (remarks.nominal)
            dropNominalCalibration(rec);
        if (std::string why = checkRecord(rec); !why.empty())
            return formatRefusal(name + ": " + why);
        r.spectra.push_back(std::move(rec));
    }
    if (r.spectra.empty())
        return formatRefusal("no Foreground or Background measurement with a spectrum");
    // The sample first, whatever order the file uses.
    std::stable_partition(r.spectra.begin(), r.spectra.end(),
                          [](const SpectrumRecord& s) { return s.measurementClass == MeasurementClass::foreground; });
    r.ok = true;
    return r;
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
    // The same spectra give the same document identifier (a name-based UUID).
    std::string identity;
    for (const SpectrumRecord& r : records)
        identity += countsText(r.counts) + isoDateTime(*r.start) + fixedText(r.realTime) + "\n";
    const QUuid uuid =
        QUuid::createUuidV5(QUuid("{5b0e8e42-6d1c-4c1e-9a53-2f1d0c8a4e42}"), QByteArray::fromStdString(identity));
    w.writeAttribute("n42DocUUID", uuid.toString(QUuid::WithoutBraces));

    nonBlankElement(w, "RadInstrumentDataCreatorName", "detkit " DETKIT_VERSION);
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

    std::vector<bool> nominal(records.size(), false);
    for (std::size_t i = 0; i < records.size(); ++i) {
        bool isNominal = false;
        const std::vector<double> calibration = calibrationToWrite(records[i], isNominal);
        nominal[i] = isNominal;
        w.writeStartElement("EnergyCalibration");
        w.writeAttribute("id", QString("EnergyCalibration-%1").arg(i + 1));
        std::vector<double> three = calibration;
        if (calibration.size() > 3) {
            // Past the quadratic the schema has no room: the parabola through
            // the spectrum's ends and middle for other programs, the whole
            // polynomial in a remark for us.
            std::string terms;
            for (const double c : calibration)
                terms += (terms.empty() ? "" : " ") + realText(c);
            element(w, "Remark", std::string(kCalibrationRemark) + terms);
            const double n = static_cast<double>(records[i].channels());
            std::vector<CalibrationPoint> points;
            for (const double x : {-0.5, std::floor(n / 2) - 0.5, n - 0.5})
                points.push_back({x, calibrationEnergy(calibration, x), 0});
            three = n >= 2 ? parabolaThroughEnds(points) : std::vector<double>{};
            if (three.size() != 3 ||
                !std::all_of(three.begin(), three.end(), [](double t) { return std::isfinite(t); }))
                three.assign(calibration.begin(), calibration.begin() + 3); // energies past the range of numbers
        }
        // Exactly three terms, the schema says: a line gets a zero quadratic term.
        std::string values;
        for (std::size_t k = 0; k < 3; ++k)
            values += (k == 0 ? "" : " ") + realText(k < three.size() ? three[k] : 0.0);
        element(w, "CoefficientValues", values);
        w.writeEndElement();
    }

    for (std::size_t i = 0; i < records.size(); ++i) {
        const SpectrumRecord& r = records[i];
        w.writeStartElement("RadMeasurement");
        w.writeAttribute("id", QString("RadMeasurement-%1").arg(i + 1));
        if (!r.title.empty())
            element(w, "Remark", std::string(kTitleRemark) + r.title);
        if (!r.sampleId.empty())
            element(w, "Remark", std::string(kSampleIdRemark) + r.sampleId);
        if (r.presetTime > 0)
            element(w, "Remark", std::string(kPresetRemark) + fixedText(r.presetTime) + " s");
        if (nominal[i])
            element(w, "Remark", std::string(kNominalCalibrationRemark));
        element(w, "MeasurementClassCode", measurementClassName(r.measurementClass));
        element(w, "StartDateTime", isoDateTime(*r.start));
        element(w, "RealTimeDuration", xsdDuration(r.realTime));
        w.writeStartElement("Spectrum");
        w.writeAttribute("id", QString("Spectrum-%1").arg(i + 1));
        w.writeAttribute("radDetectorInformationReference", "RadDetectorInformation-1");
        w.writeAttribute("energyCalibrationReference", QString("EnergyCalibration-%1").arg(i + 1));
        element(w, "LiveTimeDuration", xsdDuration(r.liveTime));
        w.writeStartElement("ChannelData");
        w.writeAttribute("compressionCode", "None");
        w.writeCharacters(QString::fromStdString(countsText(r.counts)));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return encodedText(out.toStdString());
}

} // namespace detkit
