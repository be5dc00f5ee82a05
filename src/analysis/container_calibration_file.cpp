// SPDX-License-Identifier: GPL-3.0-or-later
// A container's calibration on file: made from spectrum files, kept as
// JSON through replaceFile, read back, and `--make-calibration`.
#include "analysis/container_calibration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

#include "analysis/quality_checks.h"
#include "formats/analysis_input.h"
#include "platform/replace_file.h"
#include "spectra/file_handlers.h"

namespace detkit {

namespace {

// Makes a container calibration from spectrum files, writes it as JSON and reads it back, and runs
// the make-calibration command. makeContainerCalibrationFromFiles loads each file and passes views
// of the loaded spectra to makeContainerCalibration. containerCalibrationJson and
// parseContainerCalibration use the same keys in both directions; the parser refuses outright
// unless the format tag and version match, and otherwise collects field errors through Reader.
// writeContainerCalibration and readContainerCalibration add the file on disk, while
// storedContainerCalibration and storedCalibratedContainers look for files in a folder.
// makeCalibrationCommand chains making, writing and printing, and stops at the first failure.
constexpr const char* kFormatTag = "detkit container calibration";
constexpr int kFormatVersion = 1;
// One MiB; reading stops one byte past this limit, so a larger file is found without reading all
// of it.
constexpr qint64 kLargestFile = 1 << 20;
// Keys of the coefficient objects, in the column order of sets; writing and reading both use them,
// so they must stay in step.
constexpr const char* kWindowNames[3] = {"K-40", "Cs-All", "Cs-134"};
constexpr const char* kSetNames[2] = {"set0", "set1"};

CalibrationOutcome refused(const std::string& reason)
{
    return {std::nullopt, reason};
}

bool positive(double x)
{
    return x > 0 && std::isfinite(x);
}

QJsonObject coefficientJson(const CalibratedCoefficient& c)
{
    return {{"k", c.k}, {"u_rel", c.uRel}, {"origin", QString::fromStdString(c.origin)}};
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Reading: each getter records the first thing missing or wrong.
struct Reader {
    // Empty while everything read so far is good; only the first failure is kept, so the message
    // names the earliest bad field in reading order.
    std::string problem;

    void fail(const std::string& what)
    {
        if (problem.empty())
            problem = what;
    }

    std::string text(const QJsonObject& o, const char* key)
    {
        const QJsonValue v = o.value(key);
        // A missing or non-text value records a problem but still returns the converted text, so
        // reading continues and the caller checks problem once at the end.
        if (!v.isString())
            fail(std::string("\"") + key + "\" is missing or not a text");
        return v.toString().toStdString();
    }

    std::string date(const QJsonObject& o, const char* key, bool emptyAllowed)
    {
        const std::string d = text(o, key);
        // daysBetween(d, d) serves only to test that d reads as a date; an empty text passes only
        // when emptyAllowed is set.
        if (!(d.empty() && emptyAllowed) && !daysBetween(d, d))
            fail(std::string("\"") + key + "\" is not a date YYYY-MM-DD");
        return d;
    }

    double number(const QJsonObject& o, const char* key, double low, double high)
    {
        const QJsonValue v = o.value(key);
        const double x = v.toDouble();
        if (!v.isDouble() || !std::isfinite(x) || x < low || x > high)
            fail(std::string("\"") + key + "\" is missing or out of range");
        return x;
    }
};

} // namespace

CalibrationOutcome makeContainerCalibrationFromFiles(const std::string& backgroundPath,
                                                     const std::vector<CalibrationFile>& references,
                                                     const std::string& container, const std::string& made)
{
    // The reserve keeps the views valid: with room for every file already made, push_back never
    // reallocates, so the counts each view refers to stay in place.
    std::vector<DatSpectrum> spectra; // the views below point into these
    spectra.reserve(references.size() + 1);
    std::vector<ReferenceSpectrum> views;
    // The background path comes first and each reference follows in order, so views[i + 1] belongs
    // to reference i.
    for (const std::string* path : [&] {
             std::vector<const std::string*> paths{&backgroundPath};
             for (const CalibrationFile& r : references)
                 paths.push_back(&r.path);
             return paths;
         }()) {
        AnalysisSpectra a = loadAnalysisSpectra(*path);
        // The first file that cannot be loaded refuses everything, with its path in front of the
        // reason.
        if (!a.ok || !a.sample)
            return refused(*path + ": " + (a.reason.empty() ? "no spectrum in the file" : a.reason));
        spectra.push_back(std::move(*a.sample));
        const SpectrumHeader& h = spectra.back().header;
        views.push_back({spectra.back().counts, h.realTime * 0.1, acquisitionDateOf(h), fileNameOf(*path)});
    }
    std::vector<CalibrationReference> refs;
    for (std::size_t i = 0; i < references.size(); ++i) {
        const CalibrationFile& r = references[i];
        // Each reference keeps its own certificate figures and takes the spectrum loaded for it.
        refs.push_back({r.kind, views[i + 1], r.bq, r.uRel, r.date, r.massKg});
    }
    // defaultUrel is left at the default of makeContainerCalibration.
    return makeContainerCalibration(views[0], refs, container, made);
}

std::string containerCalibrationJson(const ContainerCalibration& c)
{
    // Each set becomes an object under set0 or set1 holding K-40, Cs-All and Cs-134 objects with
    // k, u_rel and origin; the sources keep their order.
    QJsonObject sets;
    for (std::size_t s = 0; s < 2; ++s) {
        QJsonObject set;
        for (std::size_t w = 0; w < 3; ++w)
            set.insert(kWindowNames[w], coefficientJson(c.sets[s][w]));
        sets.insert(kSetNames[s], set);
    }
    QJsonArray sources;
    for (const CalibrationSource& s : c.sources)
        sources.append(QJsonObject{{"nuclide", q(s.nuclide)},
                                   {"file", q(s.file)},
                                   {"measured", q(s.measured)},
                                   {"certificate_date", q(s.certificateDate)},
                                   {"mass_kg", s.massKg},
                                   {"activity_bq", s.activity},
                                   {"activity_u_rel", s.activityUrel},
                                   {"net_rate", s.netRate},
                                   {"net_rate_u", s.netRateU}});
    const QJsonObject top{{"format", kFormatTag},
                          {"version", kFormatVersion},
                          {"container", q(c.container)},
                          {"detector", q(c.detector)},
                          {"made", q(c.made)},
                          {"measured", q(c.measured)},
                          {"background", q(c.background)},
                          {"background_date", q(c.backgroundDate)},
                          {"coefficients", sets},
                          {"sources", sources}};
    return QJsonDocument(top).toJson(QJsonDocument::Indented).toStdString();
}

CalibrationOutcome parseContainerCalibration(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    // A syntax error is refused with the parser's message and its byte offset.
    if (error.error != QJsonParseError::NoError)
        return refused("not JSON: " + error.errorString().toStdString() + " at byte " + std::to_string(error.offset));
    if (!doc.isObject() || doc.object().value("format").toString() != kFormatTag)
        return refused(std::string("not a container calibration (no \"format\": \"") + kFormatTag + "\")");
    const QJsonObject top = doc.object();
    // A missing or non-integer version reads as -1 and is refused just like another version.
    if (top.value("version").toInt(-1) != kFormatVersion)
        return refused("a calibration of another version than 1");
    Reader read;
    ContainerCalibration c;
    c.container = read.text(top, "container");
    // Checked only when the read succeeded, so a missing key is reported as missing, not as an
    // empty name.
    if (read.problem.empty() && c.container.empty())
        read.fail("the container's name is empty");
    c.detector = read.text(top, "detector");
    // "made" must be a date, while "measured" and "background_date" may be empty.
    c.made = read.date(top, "made", false);
    c.measured = read.date(top, "measured", true);
    c.background = read.text(top, "background");
    c.backgroundDate = read.date(top, "background_date", true);
    // A missing coefficients or set object reads as an empty object, so each of its coefficients
    // then fails as missing.
    const QJsonObject sets = top.value("coefficients").toObject();
    for (std::size_t s = 0; s < 2; ++s) {
        const QJsonObject set = sets.value(kSetNames[s]).toObject();
        for (std::size_t w = 0; w < 3; ++w) {
            const QJsonObject o = set.value(kWindowNames[w]).toObject();
            CalibratedCoefficient& k = c.sets[s][w];
            const std::string where = std::string(" of ") + kWindowNames[w] + " in " + kSetNames[s];
            k.k = o.value("k").toDouble();
            k.uRel = o.value("u_rel").toDouble();
            k.origin = o.value("origin").toString().toStdString();
            if (!o.value("k").isDouble() || !positive(k.k))
                read.fail("the coefficient" + where + " is missing or not above 0");
            if (!o.value("u_rel").isDouble() || !(k.uRel >= 0 && k.uRel < 1))
                read.fail("the relative uncertainty" + where + " is missing or not from 0 to 1");
            // The origin must be one of the three tags that makeContainerCalibration writes.
            if (k.origin != kOriginMeasured && k.origin != kOriginScaled && k.origin != kOriginFactory)
                read.fail("the origin" + where + " is not measured, scaled or factory");
        }
    }
    const QJsonValue sources = top.value("sources");
    // The list may be empty; a value that is not an array is reported and then iterates as an
    // empty list.
    if (!sources.isArray())
        read.fail("\"sources\" is missing or not a list");
    for (const QJsonValue& v : sources.toArray()) {
        const QJsonObject o = v.toObject();
        CalibrationSource s;
        s.nuclide = read.text(o, "nuclide");
        s.file = read.text(o, "file");
        s.measured = read.date(o, "measured", true);
        s.certificateDate = read.date(o, "certificate_date", true);
        s.massKg = read.number(o, "mass_kg", 0, 1e6);
        s.activity = read.number(o, "activity_bq", 0, 1e15);
        // Every number must lie in its closed range; activity_u_rel may equal 1, whereas a
        // coefficient's u_rel must be below 1.
        s.activityUrel = read.number(o, "activity_u_rel", 0, 1);
        s.netRate = read.number(o, "net_rate", 0, 1e12);
        s.netRateU = read.number(o, "net_rate_u", 0, 1e12);
        c.sources.push_back(s);
    }
    // Every field is read before this single check, so one refusal reports the first problem only.
    if (!read.problem.empty())
        return refused("damaged calibration: " + read.problem);
    return {c, {}};
}

std::string writeContainerCalibration(const std::string& path, const ContainerCalibration& c)
{
    const std::string text = containerCalibrationJson(c);
    const ReplaceResult written =
        replaceFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return written.ok ? std::string() : path + ": " + written.reason;
}

CalibrationOutcome readContainerCalibration(const std::string& path)
{
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly))
        return refused(path + ": cannot be opened: " + file.errorString().toStdString());
    // Reading one byte beyond the limit tells a file of exactly 1 MiB, which is accepted, from a
    // larger one, which is refused.
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (bytes.size() > kLargestFile)
        return refused(path + ": too large for a calibration");
    CalibrationOutcome r = parseContainerCalibration(bytes.toStdString());
    if (!r.calibration)
        r.reason = path + ": " + r.reason;
    return r;
}

CalibrationOutcome storedContainerCalibration(const std::string& folder, const std::string& container)
{
    // An unnamed container and a missing file both give neither calibration nor reason, while a
    // damaged file gives its reason.
    if (container.empty())
        return {};
    const std::string path = referenceSetPath(folder, container);
    if (!QFileInfo::exists(q(path)))
        return {};
    CalibrationOutcome r = readContainerCalibration(path);
    // Two names that differ only in characters a file name cannot hold share a file.
    if (r.calibration && r.calibration->container != container)
        return {};
    return r;
}

std::vector<std::string> storedCalibratedContainers(const std::string& folder)
{
    std::vector<std::string> names;
    const QDir dir(q(folder));
    // Files are visited in name order and any that fails to read is skipped without a message;
    // each name comes from inside the file, not from the file name.
    for (const QString& file : dir.entryList({"*.json"}, QDir::Files, QDir::Name))
        if (const CalibrationOutcome r = readContainerCalibration(dir.filePath(file).toStdString()); r.calibration)
            names.push_back(r.calibration->container);
    return names;
}

CommandOutput makeCalibrationCommand(const MakeCalibrationRequest& request)
{
    const CalibrationOutcome made =
        makeContainerCalibrationFromFiles(request.background, request.references, request.container, request.made);
    // A refused calibration and a failed write both exit with 1 and one line on stderr; nothing is
    // written when making is refused.
    if (!made.calibration)
        return {1, {}, "detkit: " + made.reason + "\n"};
    if (const std::string failed = writeContainerCalibration(request.output, *made.calibration); !failed.empty())
        return {1, {}, "detkit: " + failed + "\n"};
    // On success, the summary and the output path go to stdout with exit code 0.
    return {0, calibrationSummary(*made.calibration) + "written to " + request.output + "\n", {}};
}

} // namespace detkit
