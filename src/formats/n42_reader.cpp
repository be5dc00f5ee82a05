// SPDX-License-Identifier: GPL-3.0-or-later
// Reading N42-2012: the measurements, their spectra and energy calibrations,
// and the remarks around them, into spectrum records.
#include "formats/n42_format.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "formats/calibration_fit.h"
#include "formats/n42_remarks.h"
#include "formats/text_numbers.h"
#include "formats/xml_reading.h"

namespace detkit {

namespace {

// One RadMeasurement as read. Its own remarks and those of its Spectrum are kept apart so that
// takeMeasurement can merge them with the document's, the Spectrum's first. Only the first
// Spectrum fills record and calibrationRef, and spectra counts all of them.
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
    // A repeated CoefficientValues or EnergyBoundaryValues replaces the earlier list, since each
    // is emplaced afresh. takeCalibration prefers whole, then coefficients, then edges.
    std::optional<std::vector<double>> coefficients;
    std::optional<std::vector<double>> edges;
    std::optional<std::vector<double>> whole; // from our remark, over the coefficients
};

// Collects measurements, calibrations by id and document remarks in one forward pass; references
// between them are resolved only after read() returns, so their order in the file does not matter.
class N42Reader {
  public:
    explicit N42Reader(QXmlStreamReader& xml) : xml_(xml) {}

    // Remarks directly under the root and under RadInstrumentInformation both go to
    // documentRemarks_, which every measurement inherits from last. Other top-level children are
    // skipped whole.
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
                // This inner loop stops at RadInstrumentInformation's end tag, so the outer loop
                // resumes with the next sibling.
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
        // take sorts the text into the remark fields; a remark that is not well-formed XML has
        // already failed in text().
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
            // The test runs before each push, so up to kMaxRecordChannels + 1 values pass: one
            // edge per channel plus the upper edge of the last. Values are appended, so callers
            // pass an empty list.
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
                // The cap is applied after the whole list is read, so the list may grow to the
                // channel limit before more than 16 terms are refused.
                if (c.coefficients->size() > 16)
                    return fail("CoefficientValues holds too many terms");
            } else if (xml_.name() == QLatin1String("EnergyBoundaryValues")) {
                if (!numbers("EnergyBoundaryValues", c.edges.emplace()))
                    return false;
            } else if (xml_.name() == QLatin1String("Remark")) {
                std::string value;
                if (!text(value))
                    return false;
                // Only a remark that afterKey matches to the calibration key gives terms; other
                // remarks inside an EnergyCalibration are dropped. An empty term list still sets
                // whole.
                if (const auto terms = afterKey(trimmed(value), trimmed(kCalibrationRemark))) {
                    std::vector<double> whole;
                    for (const auto token : splitWhitespace(*terms)) {
                        const auto v = parseReal(token);
                        // The 17th term fails with the same message as a token that does not
                        // parse.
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
        // A later EnergyCalibration with the same id replaces the earlier one.
        calibrations_[id] = std::move(c);
        return true;
    }

    // Reads one RadMeasurement. Its Remarks go to m.remarks, and malformed times or durations
    // fail. Every measurement is stored whatever its class, because readN42 does the filtering.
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
                // The increment comes before the test, so the second and later Spectrum elements
                // are skipped yet still counted for readN42's refusal.
                if (++m.spectra > 1) {
                    xml_.skipCurrentElement();
                    continue;
                }
                // Taken before spectrum() enters the children, while the Spectrum is still the
                // current start element.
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

    // Remarks here go to the Spectrum's own set, which takeMeasurement puts ahead of the
    // measurement's and the document's. A later ChannelData replaces the counts.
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
    // With countedZeroes, "5 0 3 7" gives 5, 0, 0, 0, 7; without it, each token is one channel.
    // The result never exceeds kMaxRecordChannels channels, and why holds the reason for a
    // failure.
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
                // The sum is tested before inserting, so a huge run length cannot grow the vector.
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

// Channel edges (the lower edge of every channel, and perhaps the upper edge
// of the last) as the record's calibration: the line or parabola through
// them when one passes every edge within a tenth of a channel; otherwise the
// edges themselves, for rebinning, and the parabola through the ends as the
// header's calibration, with a note. Returns why they are refused.
std::string calibrationFromEdges(const std::vector<double>& values, SpectrumRecord& rec,
                                 std::vector<std::string>& notes)
{
    // rec.counts must already be read, because the edge count is matched against the channel
    // count: 1024 channels accept 1024 or 1025 values.
    const std::size_t n = rec.channels();
    if (n == 0 || (values.size() != n && values.size() != n + 1))
        return std::to_string(values.size()) + " EnergyBoundaryValues for " + std::to_string(n) + " channels";
    // Reached only when one channel comes with a single edge.
    if (values.size() < 2)
        return "one EnergyBoundaryValue gives no channel width";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i]))
            return "EnergyBoundaryValues holds a value that is not finite";
        // The test !(a > b) also refuses equal edges.
        if (i > 0 && !(values[i] > values[i - 1]))
            return "EnergyBoundaryValues do not rise at channel " + std::to_string(i - 1);
    }
    // A tenth of the mean channel width. Edges 0, 1, ..., 1024 for 1024 channels give 0.1 × 1024 /
    // 1024 = 0.1.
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
    // The header gets an approximate curve, while rebinning uses rec.edges; the note tells the
    // user which is which.
    rec.calibration = parabolaThroughEnds(points);
    rec.edges = std::move(edges);
    notes.push_back("the channel edges follow no line or parabola: the calibration shown is approximate, rebinning "
                    "uses the edges themselves");
    return {};
}

// The record's calibration from the EnergyCalibration its measurement names
// (`name`); returns why it is refused.
std::string takeCalibration(const N42Measurement& m, const std::string& name,
                            const std::map<std::string, N42Calibration>& calibrations, SpectrumRecord& rec,
                            std::vector<std::string>& notes)
{
    // A Spectrum without a reference has no calibration, which is not an error.
    if (m.calibrationRef.empty())
        return {};
    const auto found = calibrations.find(m.calibrationRef);
    if (found == calibrations.end())
        return name + ": energyCalibrationReference '" + m.calibrationRef + "' names no EnergyCalibration";
    const N42Calibration& c = found->second;
    // The calibration remark outranks CoefficientValues, and both outrank channel edges.
    if (c.whole) {
        rec.calibration = *c.whole;
    } else if (c.coefficients) {
        rec.calibration = *c.coefficients;
    } else if (c.edges) {
        if (std::string why = calibrationFromEdges(*c.edges, rec, notes); !why.empty())
            return "EnergyCalibration '" + m.calibrationRef + "': " + why;
    } else {
        return "EnergyCalibration '" + m.calibrationRef + "' gives no CoefficientValues or EnergyBoundaryValues";
    }
    return {};
}

// One Foreground or Background measurement as a record added to `r`;
// returns why it is refused.
std::string takeMeasurement(N42Measurement& m, bool isBackground, const N42Reader& reader, FormatReadResult& r)
{
    // m.record is moved out, so the measurement's record is empty afterwards.
    const std::string name = "RadMeasurement '" + m.id + "'";
    SpectrumRecord rec = std::move(m.record);
    rec.realTime = m.realTime;
    rec.start = m.start;
    rec.measurementClass = isBackground ? MeasurementClass::background : MeasurementClass::foreground;
    // The Spectrum's own remarks first, then its measurement's, then the document's.
    N42Remarks remarks = m.spectrumRemarks;
    remarks.inherit(m.remarks);
    remarks.inherit(reader.documentRemarks());
    // A "Title:" remark wins; failing that, any other remark becomes the title, else it stays
    // empty. With no preset remark the preset time is 0.
    rec.title = remarks.title ? *remarks.title : remarks.other.value_or("");
    rec.sampleId = remarks.sampleId.value_or("");
    rec.presetTime = remarks.presetTime.value_or(0);
    if (std::string why = takeCalibration(m, name, reader.calibrations(), rec, r.notes); !why.empty())
        return why;
    // Runs after takeCalibration, so it sees whatever calibration the record ended up with.
    if (remarks.nominal)
        dropNominalCalibration(rec);
    // Notes from the calibration are already in r.notes even if the record is refused here, but
    // the whole read then fails anyway.
    if (std::string why = checkRecord(rec); !why.empty())
        return name + ": " + why;
    r.spectra.push_back(std::move(rec));
    return {};
}

} // namespace

// Any refusal ends the whole read, so a file never yields some of its spectra. Class codes are
// compared exactly after trimming.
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
        if (m.spectra > 1)
            return formatRefusal("RadMeasurement '" + m.id + "' holds " + std::to_string(m.spectra) +
                                 " spectra: one detector per measurement is read");
        // The conditional picks which counter to increment. For Foreground, Background,
        // NotSpecified, the third counts as a second foreground and is refused.
        if (++(isBackground ? background : foreground) > 1)
            return formatRefusal(std::string("more than one ") + (isBackground ? "Background" : "Foreground") +
                                 " measurement");
        if (std::string why = takeMeasurement(m, isBackground, reader, r); !why.empty())
            return formatRefusal(why);
    }
    if (r.spectra.empty())
        return formatRefusal("no Foreground or Background measurement with a spectrum");
    // The sample first, whatever order the file uses.
    std::stable_partition(r.spectra.begin(), r.spectra.end(),
                          [](const SpectrumRecord& s) { return s.measurementClass == MeasurementClass::foreground; });
    // Each class is capped at one, so the result is one spectrum or a foreground followed by its
    // background; stable_partition keeps the file's order within each class.
    r.ok = true;
    return r;
}

} // namespace detkit
