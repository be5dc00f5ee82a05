// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/result_data_format.h"

#include <cmath>
#include <optional>

#include <QXmlStreamWriter>

#include "formats/text_numbers.h"
#include "formats/xml_reading.h"

namespace detkit {

namespace {

// The only FormatVersion accepted, compared as trimmed text, and the one written; the reader
// refuses any other.
constexpr const char* kFormatVersion = "120920";

// What one spectrum element said, still unchecked; channels and order stay empty when absent, so
// take can tell a missing element from a zero.
struct RawSpectrum {
    std::optional<std::size_t> channels;
    std::optional<int> order;
    std::vector<double> coefficients;
    double measurementTime = 0;
    double liveTime = 0;
    std::string name;
    std::string comment;
    std::vector<std::int32_t> counts;
};

// Reads the document in one forward pass, with error_ holding the first failure and every loop
// stopping once it is set. resultData and spectrum fill foreground_, background_ and starts_, and
// read then checks them, turns each into a record through take and assigns the StartTimes.
class ResultDataReader {
  public:
    // Only a reference is kept, so the stream must outlive the reader.
    explicit ResultDataReader(QXmlStreamReader& xml) : xml_(xml) {}

    FormatReadResult read()
    {
        if (!xmlRoot(xml_, error_))
            return formatRefusal(error_);
        if (xml_.name() != QLatin1String("ResultDataFile"))
            return formatRefusal(xmlRef(xml_, "the root element is not ResultDataFile"));
        std::optional<std::string> version;
        int results = 0;
        while (ok() && xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("FormatVersion")) {
                version = std::string(trimmed(text()));
            } else if (xml_.name() == QLatin1String("ResultDataList")) {
                while (ok() && xml_.readNextStartElement()) {
                    // Because of the &&, the counter rises only for ResultData elements; only the
                    // first is parsed, and the rest are skipped and refused after the loop.
                    if (xml_.name() == QLatin1String("ResultData") && ++results == 1)
                        resultData();
                    else
                        xml_.skipCurrentElement();
                }
            } else {
                xml_.skipCurrentElement();
            }
        }
        // A stream error that neither fail nor text has reported, such as truncated XML, becomes
        // the reason.
        if (ok() && xml_.hasError())
            error_ = xmlErrorReason(xml_);
        if (!ok())
            return formatRefusal(error_);
        if (!version)
            return formatRefusal("no FormatVersion");
        if (*version != kFormatVersion)
            return formatRefusal("FormatVersion " + *version + " is not " + kFormatVersion);
        if (results > 1)
            return formatRefusal(std::to_string(results) + " ResultData: one per file is read");
        if (!foreground_)
            return formatRefusal("no EnergySpectrum");

        FormatReadResult r;
        // The sample goes in first, so spectra.front() is the sample and spectra.back() the
        // background when there is one.
        if (!take(*foreground_, MeasurementClass::foreground, r) ||
            (background_ && !take(*background_, MeasurementClass::background, r)))
            return formatRefusal(error_);
        // The first StartTime dates the sample; a later one before the
        // background dates the background.
        // Each spectrum is dated by the last StartTime before it, unless the
        // spectrum before it took that one; a sample with none before it
        // takes the first one left (a writer that puts the times after).
        const bool backgroundFirst = background_ && backgroundSeenFirst_;
        // With StartTime A, EnergySpectrum, StartTime B, BackgroundEnergySpectrum,
        // foregroundStarts_ is 1 and backgroundStarts_ is 2, so the sample gets A and the
        // background B. With A, EnergySpectrum, BackgroundEnergySpectrum both are 1, so the
        // background, coming after the sample, gets none.
        std::optional<std::size_t> sampleStart, backgroundStart;
        if (foregroundStarts_ > 0 && !(backgroundFirst && backgroundStarts_ == foregroundStarts_))
            sampleStart = foregroundStarts_ - 1;
        if (background_ && backgroundStarts_ > 0 && !(!backgroundFirst && foregroundStarts_ == backgroundStarts_))
            backgroundStart = backgroundStarts_ - 1;
        // With EnergySpectrum then StartTime A, no time precedes the sample, so this loop gives it
        // index 0; any index the background already took is skipped.
        if (!sampleStart)
            for (std::size_t i = 0; i < starts_.size() && !sampleStart; ++i)
                if (i != backgroundStart)
                    sampleStart = i;
        if (sampleStart)
            r.spectra.front().start = starts_[*sampleStart];
        if (backgroundStart)
            r.spectra.back().start = starts_[*backgroundStart];
        // The SampleInfo name goes to the sample only; the background gets none here.
        r.spectra.front().sampleId = sampleId_;
        r.ok = true;
        return r;
    }

  private:
    bool ok() const { return error_.empty(); }

    // Keeps only the first failure, passed through xmlRef.
    void fail(const std::string& what)
    {
        if (ok())
            error_ = xmlRef(xml_, what);
    }

    // An XML error met while reading the text is recorded unless an earlier failure is already
    // kept.
    std::string text()
    {
        std::string t = xmlText(xml_);
        if (xml_.hasError() && ok())
            error_ = xmlErrorReason(xml_);
        return t;
    }

    // Fails on text that is not a number or is below zero, yet still returns the parsed value;
    // callers take value_or(0), and read refuses the file once error_ is set.
    std::optional<double> number(const char* what)
    {
        const std::string t = text();
        const auto v = parseReal(t);
        if (ok() && (!v || *v < 0))
            fail(std::string(what) + " '" + t + "' is not a number of seconds");
        return v;
    }

    void resultData()
    {
        // Only the first EnergySpectrum and the first BackgroundEnergySpectrum are read; a repeat
        // fails its name test and is skipped.
        while (ok() && xml_.readNextStartElement()) {
            const auto name = xml_.name();
            if (name == QLatin1String("SampleInfo")) {
                while (ok() && xml_.readNextStartElement()) {
                    if (xml_.name() == QLatin1String("Name"))
                        sampleId_ = std::string(trimmed(text()));
                    else
                        xml_.skipCurrentElement();
                }
            } else if (name == QLatin1String("StartTime")) {
                const std::string t = std::string(trimmed(text()));
                // An empty StartTime is ignored and does not count towards the indexes that read
                // uses.
                if (!t.empty()) {
                    const auto start = parseIsoDateTime(t);
                    if (!start)
                        fail("StartTime '" + t + "' is not a date and time");
                    else
                        starts_.push_back(*start);
                }
            } else if (name == QLatin1String("EnergySpectrum") && !foreground_) {
                // The number of StartTimes seen before this spectrum, taken before reading it;
                // read uses it to pick the spectrum's date.
                foregroundStarts_ = starts_.size();
                foreground_ = spectrum();
            } else if (name == QLatin1String("BackgroundEnergySpectrum") && !background_) {
                backgroundStarts_ = starts_.size();
                // True when the background comes before any sample spectrum.
                backgroundSeenFirst_ = !foreground_;
                background_ = spectrum();
            } else {
                xml_.skipCurrentElement();
            }
        }
    }

    RawSpectrum spectrum()
    {
        RawSpectrum s;
        while (ok() && xml_.readNextStartElement()) {
            const auto name = xml_.name();
            if (name == QLatin1String("NumberOfChannels")) {
                std::string why;
                const std::string t = text();
                const auto n = parseCount(t, why);
                // Accepted from 1 to kMaxRecordChannels; take later checks it against the number
                // of DataPoints.
                if (ok() && (!n || *n < 1 || static_cast<std::size_t>(*n) > kMaxRecordChannels))
                    fail("NumberOfChannels '" + t + "' is not between 1 and " + std::to_string(kMaxRecordChannels));
                else if (n)
                    s.channels = static_cast<std::size_t>(*n);
            } else if (name == QLatin1String("SpectrumName")) {
                s.name = std::string(trimmed(text()));
            } else if (name == QLatin1String("Comment")) {
                s.comment = std::string(trimmed(text()));
            } else if (name == QLatin1String("MeasurementTime")) {
                // A missing element or an unreadable value leaves 0 seconds.
                s.measurementTime = number("MeasurementTime").value_or(0);
            } else if (name == QLatin1String("LiveTime")) {
                s.liveTime = number("LiveTime").value_or(0);
            } else if (name == QLatin1String("EnergyCalibration")) {
                calibration(s);
            } else if (name == QLatin1String("Spectrum")) {
                dataPoints(s);
            } else {
                xml_.skipCurrentElement();
            }
        }
        return s;
    }

    void calibration(RawSpectrum& s)
    {
        while (ok() && xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("PolynomialOrder")) {
                std::string why;
                const std::string t = text();
                const auto order = parseCount(t, why);
                // Orders 0 to 15 are accepted, matching the cap of 16 Coefficients below.
                if (ok() && (!order || *order < 0 || *order > 15))
                    fail("PolynomialOrder '" + t + "' is not a whole number from 0 to 15");
                else if (order)
                    s.order = *order;
            } else if (xml_.name() == QLatin1String("Coefficients")) {
                while (ok() && xml_.readNextStartElement()) {
                    if (xml_.name() != QLatin1String("Coefficient")) {
                        xml_.skipCurrentElement();
                        continue;
                    }
                    const std::string t = text();
                    const auto v = parseReal(t);
                    // A seventeenth Coefficient fails with the same message as an unreadable one.
                    if (ok() && (!v || s.coefficients.size() == 16))
                        fail("Coefficient '" + t + "' is not a number");
                    else if (v)
                        s.coefficients.push_back(*v);
                }
            } else {
                xml_.skipCurrentElement();
            }
        }
    }

    void dataPoints(RawSpectrum& s)
    {
        while (ok() && xml_.readNextStartElement()) {
            if (xml_.name() != QLatin1String("DataPoint")) {
                xml_.skipCurrentElement();
                continue;
            }
            std::string why;
            // Counts are capped at kMaxRecordChannels, so the loop fails on the first DataPoint
            // past the cap instead of growing without bound.
            const auto count = parseCount(text(), why);
            if (ok() && !count)
                fail("DataPoint: " + why);
            else if (ok() && s.counts.size() == kMaxRecordChannels)
                fail("more than " + std::to_string(kMaxRecordChannels) + " DataPoints");
            else if (count)
                s.counts.push_back(*count);
        }
    }

    bool take(RawSpectrum& s, MeasurementClass c, FormatReadResult& r)
    {
        const std::string which = c == MeasurementClass::foreground ? "EnergySpectrum" : "BackgroundEnergySpectrum";
        // Refuses a spectrum without NumberOfChannels or with a different number of DataPoints.
        // PolynomialOrder 2 needs exactly 3 coefficients, and without a PolynomialOrder any number
        // of coefficients is taken.
        if (!s.channels) {
            error_ = which + ": no NumberOfChannels";
            return false;
        }
        if (*s.channels != s.counts.size()) {
            error_ = which + ": " + std::to_string(s.counts.size()) + " DataPoints, NumberOfChannels says " +
                     std::to_string(*s.channels);
            return false;
        }
        if (s.order && s.coefficients.size() != static_cast<std::size_t>(*s.order) + 1) {
            error_ = which + ": PolynomialOrder " + std::to_string(*s.order) + " needs " +
                     std::to_string(*s.order + 1) + " coefficients, not " + std::to_string(s.coefficients.size());
            return false;
        }
        SpectrumRecord rec;
        // Counts and coefficients are moved out, so each RawSpectrum can be taken only once.
        rec.counts = std::move(s.counts);
        rec.realTime = s.measurementTime;
        // A LiveTime of 0, or none at all, falls back to MeasurementTime.
        rec.liveTime = s.liveTime > 0 ? s.liveTime : s.measurementTime;
        rec.calibration = std::move(s.coefficients);
        // Comment wins over SpectrumName; writeSpectrum puts the title in both, so a round trip
        // keeps it.
        rec.title = s.comment.empty() ? s.name : s.comment;
        rec.measurementClass = c;
        // checkRecord has the last word, and its reason is reported under the spectrum's element
        // name.
        if (std::string why = checkRecord(rec); !why.empty()) {
            error_ = which + ": " + why;
            return false;
        }
        r.spectra.push_back(std::move(rec));
        return true;
    }

    QXmlStreamReader& xml_;
    std::string error_;
    std::optional<RawSpectrum> foreground_;
    std::optional<RawSpectrum> background_;
    std::vector<DateTime> starts_;     // every StartTime, in the order of the file
    std::size_t foregroundStarts_ = 0; // how many came before the sample
    std::size_t backgroundStarts_ = 0; // how many came before the background
    bool backgroundSeenFirst_ = false;
    std::string sampleId_;
};

// Every text goes through oneLine before it is written.
void element(QXmlStreamWriter& w, const char* name, const std::string& text)
{
    w.writeTextElement(QLatin1String(name), QString::fromUtf8(oneLine(text)));
}

// rounded is only ever set, never cleared, so it reports whether any call rounded: 12.4 writes 12
// and sets it, while 12.0 leaves it.
std::string wholeSeconds(double seconds, bool& rounded)
{
    const double whole = std::round(seconds);
    rounded = rounded || whole != seconds;
    return fixedText(whole);
}

void writeSpectrum(QXmlStreamWriter& w, const char* tag, const SpectrumRecord& r, bool& rounded)
{
    w.writeStartElement(tag);
    element(w, "NumberOfChannels", std::to_string(r.channels()));
    element(w, "ChannelPitch", "1");
    element(w, "SpectrumName", r.title);
    element(w, "Comment", r.title);
    // No EnergyCalibration element is written when the record has no calibration.
    if (!r.calibration.empty()) {
        std::vector<double> terms = r.calibration;
        // Padded with zeros to at least three terms, so a line {1.5, 0.7} is written as
        // PolynomialOrder 2 with coefficients 1.5, 0.7, 0.
        terms.resize(std::max<std::size_t>(terms.size(), 3), 0.0);
        w.writeStartElement("EnergyCalibration");
        element(w, "PolynomialOrder", std::to_string(terms.size() - 1));
        w.writeStartElement("Coefficients");
        for (const double c : terms)
            element(w, "Coefficient", realText(c));
        w.writeEndElement();
        w.writeEndElement();
    }
    element(w, "MeasurementTime", wholeSeconds(r.realTime, rounded));
    element(w, "LiveTime", wholeSeconds(r.liveTime, rounded));
    w.writeStartElement("Spectrum");
    for (const std::int32_t c : r.counts)
        element(w, "DataPoint", std::to_string(c));
    w.writeEndElement();
    w.writeEndElement();
}

// The StartTime and EndTime pair that dates the spectrum after it.
void writeTimes(QXmlStreamWriter& w, const SpectrumRecord& r)
{
    if (!r.start)
        return;
    element(w, "StartTime", isoDateTime(*r.start));
    // About 3.16e9 seconds; a real time at or past it gets a StartTime but no EndTime.
    constexpr double kCentury = 100.0 * 365.25 * 86400.0; // past this the end is no date worth writing
    if (r.realTime < kCentury) {
        // The end is the start plus the real time rounded to whole seconds, so 299.6 s gives 300.
        const auto seconds = static_cast<std::int64_t>(std::llround(r.realTime));
        element(w, "EndTime", isoDateTime(addSeconds(*r.start, seconds)));
    }
}

} // namespace

FormatReadResult readResultData(std::span<const std::uint8_t> bytes)
{
    // The size cap is checked before any bytes are parsed.
    if (bytes.size() > kMaxFormatFileBytes)
        return formatRefusal("file is larger than " + std::to_string(kMaxFormatFileBytes) + " bytes");
    const QByteArray data = xmlBytes(bytes);
    QXmlStreamReader xml(data);
    return ResultDataReader(xml).read();
}

EncodeResult encodeResultData(std::span<const SpectrumRecord> records)
{
    const SpectrumRecord* foreground = nullptr;
    const SpectrumRecord* background = nullptr;
    // Only the first background record and the first record of any other class are written; later
    // ones of the same kind are left out.
    for (const SpectrumRecord& r : records) {
        const SpectrumRecord*& slot = r.measurementClass == MeasurementClass::background ? background : foreground;
        if (slot == nullptr)
            slot = &r;
    }
    if (foreground == nullptr)
        return encodeRefusal("no sample spectrum: the file needs an EnergySpectrum");

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement("ResultDataFile");
    w.writeNamespace("http://www.w3.org/2001/XMLSchema", "xsd");
    w.writeNamespace("http://www.w3.org/2001/XMLSchema-instance", "xsi");
    element(w, "FormatVersion", kFormatVersion);
    w.writeStartElement("ResultDataList");
    w.writeStartElement("ResultData");
    w.writeStartElement("DeviceConfigReference");
    element(w, "Name", "detkit " DETKIT_VERSION);
    w.writeEndElement();
    w.writeStartElement("SampleInfo");
    element(w, "Name", foreground->sampleId);
    element(w, "Note", "");
    w.writeEndElement();
    // One flag serves both spectra, so the note below is added at most once.
    bool rounded = false;
    writeTimes(w, *foreground);
    writeSpectrum(w, "EnergySpectrum", *foreground, rounded);
    // Without the start check inside, an undated sample followed by a dated background would put
    // the background's pair first, and a reader that takes the first pair would date the sample
    // with it. When both pairs are written, this reader counts 1 and 2 and dates each spectrum
    // with its own pair.
    if (background != nullptr) {
        // The background's own pair, after the sample's: a reader that takes
        // only the first pair still dates the sample right.
        if (foreground->start)
            writeTimes(w, *background);
        writeSpectrum(w, "BackgroundEnergySpectrum", *background, rounded);
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    std::vector<std::string> notes;
    // The file is still written; the rounding only shows up as a note with the result.
    if (rounded)
        notes.push_back("times rounded to whole seconds, as this format keeps them");
    return encodedText(out.toStdString(), std::move(notes));
}

} // namespace detkit
