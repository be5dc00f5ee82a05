/*
 * Reads an N42-2012 XML document into spectrum records, and writes records back out as one
 * document. N42Reader makes one forward pass with a QXmlStreamReader. It collects the coefficient
 * lists of EnergyCalibration elements by id, and each RadMeasurement with its first Spectrum.
 * readN42 then keeps the Foreground, NotSpecified and Background measurements that hold a
 * spectrum, joins each to the calibration its reference names, checks it and puts the foreground
 * first. encodeN42 builds the whole document in memory with QXmlStreamWriter, linking each
 * RadMeasurement to its EnergyCalibration by the record's index. Title and sample ID travel as
 * prefixed Remark texts that the reader strips again.
 */
#include "formats/n42_format.h"

#include <algorithm>
#include <map>
#include <optional>

#include <QUuid>
#include <QXmlStreamWriter>

#include "formats/text_numbers.h"
#include "formats/xml_reading.h"
#include "spectra/spectrum_header_codec.h"

namespace detkit {

namespace {

// encodeN42 writes these prefixes before the title and sample ID, and measurement() matches them
// exactly, case and trailing space included, against the trimmed remark; a remark with neither
// prefix is dropped.
constexpr std::string_view kTitleRemark = "Title: ";
constexpr std::string_view kSampleIdRemark = "Sample ID: ";

// One RadMeasurement as read, before readN42 decides whether to keep it. classCode is trimmed
// text, and start stays empty when StartDateTime is absent. record is filled only from the first
// Spectrum, while spectra counts every Spectrum so readN42 can refuse a second detector.
// calibrationRef is empty when that Spectrum names no calibration.
struct N42Measurement {
    std::string id;
    std::string classCode;
    std::optional<DateTime> start;
    double realTime = 0;
    int spectra = 0;
    SpectrumRecord record;
    std::string calibrationRef;
};

// Collects everything in one pass, so an EnergyCalibration may come before or after the
// measurement that refers to it; references are resolved only afterwards in readN42. The first
// failure sets error_ and every caller returns false at once.
class N42Reader {
  public:
    explicit N42Reader(QXmlStreamReader& xml) : xml_(xml) {}

    // Only direct children of the root are looked at: EnergyCalibration and RadMeasurement are
    // parsed, and anything else is skipped whole, nested content included. A false from a child
    // ends the read immediately with error_ already set.
    bool read()
    {
        if (!xmlRoot(xml_, error_))
            return false;
        // The namespace must match kN42Namespace exactly, so an N42 document of another namespace
        // is refused here even if its element names agree.
        if (xml_.name() != QLatin1String("RadInstrumentData") || xml_.namespaceUri() != QLatin1String(kN42Namespace))
            return fail("the root element is not RadInstrumentData of N42-2012");
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("EnergyCalibration")) {
                if (!calibration())
                    return false;
            } else if (xml_.name() == QLatin1String("RadMeasurement")) {
                if (!measurement())
                    return false;
            } else {
                xml_.skipCurrentElement();
            }
        }
        // readNextStartElement also returns false on a parse error, so the loop alone cannot tell
        // a clean end from a broken document; this check does.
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
    const std::map<std::string, std::optional<std::vector<double>>>& calibrations() const { return calibrations_; }

  private:
    // Stores the reason as xmlRef builds it from the reader's current state, and returns false so
    // that callers can write return fail(...) in a single step.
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

    // Reads one EnergyCalibration under its id attribute, which may be empty. Each
    // CoefficientValues makes a new empty list, so the last one in the element wins. An empty
    // CoefficientValues gives an empty list, which differs from nullopt: nullopt means the element
    // held no CoefficientValues at all, which readN42 refuses.
    bool calibration()
    {
        const std::string id = xml_.attributes().value("id").toString().toStdString();
        std::optional<std::vector<double>> coefficients;
        while (xml_.readNextStartElement()) {
            if (xml_.name() != QLatin1String("CoefficientValues")) {
                xml_.skipCurrentElement();
                continue;
            }
            std::string values;
            if (!text(values))
                return false;
            coefficients.emplace();
            for (const auto token : splitWhitespace(values)) {
                const auto v = parseReal(token);
                if (!v)
                    return fail("CoefficientValues holds a value that is not a number");
                // The size test comes before the push, so 16 terms pass and the 17th token fails.
                if (coefficients->size() == 16)
                    return fail("CoefficientValues holds too many terms");
                coefficients->push_back(*v);
            }
        }
        if (!wellFormed())
            return false;
        // Assignment, not insertion: a later EnergyCalibration with the same id replaces the
        // earlier one.
        calibrations_[id] = coefficients;
        return true;
    }

    // Reads one RadMeasurement. A Remark with a known prefix sets the title or sample ID, and a
    // later one with the same prefix overwrites it. A missing StartDateTime or RealTimeDuration
    // leaves nullopt or 0, while a malformed one fails. Every measurement is stored whatever its
    // class, because filtering happens in readN42.
    bool measurement()
    {
        N42Measurement m;
        m.id = xml_.attributes().value("id").toString().toStdString();
        std::string value;
        while (xml_.readNextStartElement()) {
            const auto name = xml_.name();
            if (name == QLatin1String("Remark")) {
                if (!text(value))
                    return false;
                const std::string_view t = trimmed(value);
                if (t.substr(0, kTitleRemark.size()) == kTitleRemark)
                    m.record.title = std::string(t.substr(kTitleRemark.size()));
                else if (t.substr(0, kSampleIdRemark.size()) == kSampleIdRemark)
                    m.record.sampleId = std::string(t.substr(kSampleIdRemark.size()));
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
                // The increment comes before the test: the first Spectrum makes it 1 and is read,
                // a second makes it 2 and is skipped, yet still counted.
                if (++m.spectra > 1) {
                    xml_.skipCurrentElement();
                    continue;
                }
                // Taken before spectrum() moves the reader into the children, because attributes
                // belong to the current start element only.
                m.calibrationRef = xml_.attributes().value("energyCalibrationReference").toString().toStdString();
                if (!spectrum(m.record))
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

    // A later ChannelData replaces the counts, since decodeChannelData clears them first. An XML
    // error that ends this loop is reported by the wellFormed check after measurement()'s loop,
    // which stops on the same error.
    bool spectrum(SpectrumRecord& rec)
    {
        std::string value;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("LiveTimeDuration")) {
                if (!text(value))
                    return false;
                const auto d = parseXsdDuration(value);
                if (!d)
                    return fail("LiveTimeDuration '" + value + "' is not a duration in days, hours, minutes, seconds");
                rec.liveTime = *d;
            } else if (xml_.name() == QLatin1String("ChannelData")) {
                const QString code = xml_.attributes().value("compressionCode").toString();
                // A missing compressionCode reads as an empty string and is treated as None.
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
    std::map<std::string, std::optional<std::vector<double>>> calibrations_;

  public:
    // Turns whitespace-separated counts into channels. With countedZeroes, a 0 is followed by a
    // run length, so "5 0 3 7" gives 5, 0, 0, 0, 7 (five channels); without it, 0 is an ordinary
    // count. On failure, why holds what parseCount or this function gave. The result never exceeds
    // kMaxRecordChannels channels.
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
                // A failed parse of the run length replaces parseCount's reason with this one,
                // just as a run of 0 does.
                if (!n || *n < 1) {
                    why = "the number of empty channels after a 0 is not a whole number above 0";
                    return false;
                }
                // The sum is tested before inserting, so a huge run length is refused without
                // growing the vector.
                if (counts.size() + static_cast<std::size_t>(*n) > kMaxRecordChannels) {
                    why = "more than " + std::to_string(kMaxRecordChannels) + " channels";
                    return false;
                }
                counts.insert(counts.end(), static_cast<std::size_t>(*n), 0);
                continue;
            }
            // Tested before the push, so exactly kMaxRecordChannels channels can be held.
            if (counts.size() == kMaxRecordChannels) {
                why = "more than " + std::to_string(kMaxRecordChannels) + " channels";
                return false;
            }
            counts.push_back(*v);
        }
        return true;
    }
};

// Sixteen counts to a line, separated by spaces; 20 counts give one line of 16 and a line of 4.
// The same text feeds the document identity in encodeN42, so changing this layout changes every
// identifier.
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

// Writes an unprefixed leaf, which lies in the default namespace declared on the root; the text
// goes through oneLine and is then read as UTF-8.
void element(QXmlStreamWriter& w, const char* name, const std::string& text)
{
    w.writeTextElement(QLatin1String(name), QString::fromUtf8(oneLine(text)));
}

} // namespace

// The identity encodeN42 writes for spectra measured with this analyser: the maker text, the model
// and NaI as the detector kind.
N42Instrument thisAnalyser()
{
    return {std::string(kMakerText), "USB MCA", "NaI"};
}

// The placeholder identity for a spectrum from an analyser the file does not name; "Other" is the
// detector kind code used in that case.
N42Instrument unknownInstrument()
{
    return {"Unknown", "Unknown", "Other"};
}

// The size limit is checked before any parsing. Class codes are compared exactly and
// case-sensitively after trimming. Any refusal ends the whole read, so a file never yields some of
// its spectra.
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
        // The conditional picks which counter to increment. For Foreground, Background,
        // NotSpecified in that order, the third counts as a second foreground and is refused.
        if (++(isBackground ? background : foreground) > 1)
            return formatRefusal(std::string("more than one ") + (isBackground ? "Background" : "Foreground") +
                                 " measurement");
        // Moving out of the stored measurement is why measurements() returns a non-const
        // reference; the other fields of m are still read after this.
        SpectrumRecord rec = std::move(m.record);
        rec.realTime = m.realTime;
        rec.start = m.start;
        rec.measurementClass = isBackground ? MeasurementClass::background : MeasurementClass::foreground;
        if (!m.calibrationRef.empty()) {
            const auto found = reader.calibrations().find(m.calibrationRef);
            if (found == reader.calibrations().end())
                return formatRefusal(name + ": energyCalibrationReference '" + m.calibrationRef +
                                     "' names no EnergyCalibration");
            // nullopt means the named EnergyCalibration held no CoefficientValues; an empty list
            // gets past this test.
            if (!found->second)
                return formatRefusal("EnergyCalibration '" + m.calibrationRef + "' gives no CoefficientValues");
            rec.calibration = *found->second;
        }
        if (std::string why = checkRecord(rec); !why.empty())
            return formatRefusal(name + ": " + why);
        r.spectra.push_back(std::move(rec));
    }
    if (r.spectra.empty())
        return formatRefusal("no Foreground or Background measurement with a spectrum");
    // The sample first, whatever order the file uses.
    std::stable_partition(r.spectra.begin(), r.spectra.end(),
                          [](const SpectrumRecord& s) { return s.measurementClass == MeasurementClass::foreground; });
    // Since each class is capped at one, the result is either one spectrum or a foreground
    // followed by a background.
    r.ok = true;
    return r;
}

// Every refusal comes before any writing, so no partial document is returned. The output is
// indented by two spaces. The title and sample ID go into Remarks in the form readN42 parses back.
EncodeResult encodeN42(std::span<const SpectrumRecord> records, const N42Instrument& instrument)
{
    if (records.empty())
        return encodeRefusal("no spectrum to write");
    for (const SpectrumRecord& r : records)
        if (!r.start)
            return encodeRefusal("no start date and time: an N42 file needs one");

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

    // DETKIT_VERSION is pasted by string-literal concatenation, so it must expand to a string
    // literal.
    element(w, "RadInstrumentDataCreatorName", "detkit " DETKIT_VERSION);
    w.writeStartElement("RadInstrumentInformation");
    w.writeAttribute("id", "RadInstrumentInformation-1");
    element(w, "RadInstrumentManufacturerName", instrument.manufacturer);
    element(w, "RadInstrumentModelName", instrument.model);
    // The class code is always written as Other, whatever the instrument; RadInstrumentVersion
    // names the software and its version.
    element(w, "RadInstrumentClassCode", "Other");
    w.writeStartElement("RadInstrumentVersion");
    element(w, "RadInstrumentComponentName", "Software");
    element(w, "RadInstrumentComponentVersion", "detkit " DETKIT_VERSION);
    w.writeEndElement();
    w.writeEndElement();

    // A single detector, which every Spectrum refers to by this id.
    w.writeStartElement("RadDetectorInformation");
    w.writeAttribute("id", "RadDetectorInformation-1");
    element(w, "RadDetectorCategoryCode", "Gamma");
    element(w, "RadDetectorKindCode", instrument.detectorKind);
    w.writeEndElement();

    // Ids use the record's index, not a running count, so they can skip. With records 1 and 3
    // calibrated and record 2 not, this writes EnergyCalibration-1 and EnergyCalibration-3,
    // matching the references written at the Spectrum.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].calibration.empty())
            continue;
        w.writeStartElement("EnergyCalibration");
        w.writeAttribute("id", QString("EnergyCalibration-%1").arg(i + 1));
        std::string values;
        for (const double c : records[i].calibration)
            values += (values.empty() ? "" : " ") + realText(c);
        element(w, "CoefficientValues", values);
        w.writeEndElement();
    }

    // One RadMeasurement per record, in the order given; a background stays wherever the caller
    // put it.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SpectrumRecord& r = records[i];
        w.writeStartElement("RadMeasurement");
        w.writeAttribute("id", QString("RadMeasurement-%1").arg(i + 1));
        if (!r.title.empty())
            element(w, "Remark", std::string(kTitleRemark) + r.title);
        if (!r.sampleId.empty())
            element(w, "Remark", std::string(kSampleIdRemark) + r.sampleId);
        element(w, "MeasurementClassCode", measurementClassName(r.measurementClass));
        element(w, "StartDateTime", isoDateTime(*r.start));
        // A real time of 0 is written as it stands; nothing here checks it.
        element(w, "RealTimeDuration", xsdDuration(r.realTime));
        w.writeStartElement("Spectrum");
        w.writeAttribute("id", QString("Spectrum-%1").arg(i + 1));
        w.writeAttribute("radDetectorInformationReference", "RadDetectorInformation-1");
        if (!r.calibration.empty())
            w.writeAttribute("energyCalibrationReference", QString("EnergyCalibration-%1").arg(i + 1));
        element(w, "LiveTimeDuration", xsdDuration(r.liveTime));
        w.writeStartElement("ChannelData");
        // Counts are always written uncompressed, as countsText lays them out.
        w.writeAttribute("compressionCode", "None");
        w.writeCharacters(QString::fromStdString(countsText(r.counts)));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // No notes are passed on; the bytes are the UTF-8 document as QXmlStreamWriter produced it.
    return encodedText(out.toStdString());
}

} // namespace detkit
