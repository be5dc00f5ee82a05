// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/container_calibration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <numbers>

#include "analysis/activity_evaluation.h"
#include "analysis/quality_checks.h"
#include "formats/analysis_input.h"
#include "platform/format.h"
#include "platform/replace_file.h"
#include "spectra/file_handlers.h"

namespace detkit {

namespace {

constexpr const char* kFormatTag = "detkit container calibration";
constexpr int kFormatVersion = 1;
constexpr int kAnalysisChannels = 2048;
constexpr qint64 kLargestFile = 1 << 20;
constexpr const char* kWindowNames[3] = {"K-40", "Cs-All", "Cs-134"};
constexpr const char* kSetNames[2] = {"set0", "set1"};
// A net rate known worse than this is no calibration.
constexpr double kLargestRateUrel = 0.5;

CalibrationOutcome refused(const std::string& reason)
{
    return {std::nullopt, reason};
}

// Window w of the analysis as channels of the 2048-channel spectrum: each
// compressed channel j is channels 2j and 2j + 1 as loaded.
ChannelWindow loadedWindow(std::size_t w)
{
    return {2 * AnalysisWindows[w].lowCh, 2 * AnalysisWindows[w].highCh + 1};
}

std::size_t windowOf(CalibrationKind kind)
{
    return kind == CalibrationKind::kcl ? 0 : kind == CalibrationKind::cs137 ? 1 : 2;
}

const char* nuclideOf(CalibrationKind kind)
{
    return kind == CalibrationKind::kcl ? "K-40" : kind == CalibrationKind::cs137 ? "Cs-137" : "Cs-134";
}

std::string spectrumProblem(const ReferenceSpectrum& s, const std::string& what)
{
    if (s.counts.size() != kAnalysisChannels)
        return "the " + what + " has " + std::to_string(s.counts.size()) + " channels; the analysis windows need 2048";
    if (!(s.realTime > 0) || !std::isfinite(s.realTime))
        return "the " + what + " has no real time";
    return {};
}

bool positive(double x)
{
    return x > 0 && std::isfinite(x);
}

// The activity of a reference on its spectrum's date, with its u_rel.
std::optional<std::pair<double, double>> referenceActivity(const CalibrationReference& r, std::string& reason)
{
    const std::string name = nuclideOf(r.kind);
    if (r.kind == CalibrationKind::kcl) {
        if (!positive(r.massKg)) {
            reason = "the KCl mass must be a number of kg above 0";
            return std::nullopt;
        }
        return std::pair{r.massKg * 1000 * k40BqPerGramKcl(), kclActivityUrel()};
    }
    if (!positive(r.bq) || !(r.uRel >= 0 && r.uRel < 1)) {
        reason = "the " + name + " reference needs an activity above 0 Bq and a relative uncertainty from 0 to 1";
        return std::nullopt;
    }
    if (r.spectrum.date.empty()) {
        reason = "the " + name + " reference spectrum holds no acquisition date to decay-correct its activity to";
        return std::nullopt;
    }
    const double halfLife = r.kind == CalibrationKind::cs137 ? kCs137HalfLifeYears : kCs134HalfLifeYears;
    const std::optional<double> a = decayCorrected(r.bq, halfLife, r.date, r.spectrum.date);
    if (!a) {
        reason = "the " + name + " reference date \"" + r.date + "\" is not a date YYYY-MM-DD";
        return std::nullopt;
    }
    return std::pair{*a, r.uRel};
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
    std::string problem;

    void fail(const std::string& what)
    {
        if (problem.empty())
            problem = what;
    }

    std::string text(const QJsonObject& o, const char* key)
    {
        const QJsonValue v = o.value(key);
        if (!v.isString())
            fail(std::string("\"") + key + "\" is missing or not a text");
        return v.toString().toStdString();
    }

    std::string date(const QJsonObject& o, const char* key, bool emptyAllowed)
    {
        const std::string d = text(o, key);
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

double k40BqPerGramPotassium()
{
    const double seconds = kK40HalfLifeYears * kDaysPerYear * 86400;
    return std::numbers::ln2 / seconds * kK40Abundance * kAvogadro / kPotassiumMolarMass;
}

double k40BqPerGramKcl()
{
    return k40BqPerGramPotassium() * kPotassiumMolarMass / kKclMolarMass;
}

double kclActivityUrel()
{
    return std::hypot(kK40AbundanceU / kK40Abundance, kK40HalfLifeU / kK40HalfLifeYears);
}

double decayFactor(double halfLifeYears, double days)
{
    return std::exp(-std::numbers::ln2 * days / (halfLifeYears * kDaysPerYear));
}

std::optional<double> decayCorrected(double activity, double halfLifeYears, const std::string& referenceDate,
                                     const std::string& measuredDate)
{
    const std::optional<int> days = daysBetween(referenceDate, measuredDate);
    if (!days)
        return std::nullopt;
    return activity * decayFactor(halfLifeYears, *days);
}

CalibrationOutcome makeContainerCalibration(const ReferenceSpectrum& background,
                                            const std::vector<CalibrationReference>& references,
                                            const std::string& container, const std::string& made, double defaultUrel)
{
    if (references.empty())
        return refused("no reference: give a Cs-137 source, KCl or a Cs-134 source");
    if (container.empty())
        return refused("the calibration needs the container's name");
    if (const std::string p = spectrumProblem(background, "background"); !p.empty())
        return refused(p);
    ContainerCalibration c;
    c.container = container;
    c.made = made;
    c.background = background.fileName;
    c.backgroundDate = background.date;
    std::array<std::optional<CalibratedCoefficient>, 3> measured;
    for (const CalibrationReference& r : references) {
        const std::string name = nuclideOf(r.kind);
        const std::size_t w = windowOf(r.kind);
        if (measured[w])
            return refused("the " + name + " reference is given twice");
        if (const std::string p = spectrumProblem(r.spectrum, name + " reference"); !p.empty())
            return refused(p);
        std::string reason;
        const auto activity = referenceActivity(r, reason);
        if (!activity)
            return refused(reason);
        const ChannelWindow window = loadedWindow(w);
        const double ng = windowSum(r.spectrum.counts, window);
        const double n0 = windowSum(background.counts, window);
        const double tg = r.spectrum.realTime;
        const double t0 = background.realTime;
        const double rate = ng / tg - n0 / t0;
        const double rateU = std::sqrt(ng / (tg * tg) + n0 / (t0 * t0));
        if (!(rate > 0) || !(rateU <= kLargestRateUrel * rate))
            return refused("the " + name + " reference shows no clear net counts in its window (channels " +
                           std::to_string(window[0]) + "-" + std::to_string(window[1]) + ") above the background");
        const double uRel = std::hypot(activity->second, rateU / rate);
        measured[w] = CalibratedCoefficient{activity->first / rate, uRel, kOriginMeasured};
        c.sources.push_back(
            {name, r.spectrum.fileName, r.spectrum.date, r.kind == CalibrationKind::kcl ? std::string() : r.date,
             r.kind == CalibrationKind::kcl ? r.massKg : 0, activity->first, activity->second, rate, rateU});
        if (r.spectrum.date > c.measured)
            c.measured = r.spectrum.date;
    }
    const auto& factory = ActivityCoefficients;
    for (std::size_t w = 0; w < 3; ++w)
        c.sets[0][w] = measured[w].value_or(CalibratedCoefficient{factory[0][w], defaultUrel, kOriginFactory});
    // Cs-134 is counted with the caesium window's efficiency changed in the
    // same proportion, when it was not measured itself.
    if (!measured[2] && measured[1])
        c.sets[0][2] = {factory[0][2] * measured[1]->k / factory[0][1], measured[1]->uRel, kOriginScaled};
    for (std::size_t w = 0; w < 3; ++w) {
        const CalibratedCoefficient& k0 = c.sets[0][w];
        c.sets[1][w] = {k0.k * factory[1][w] / factory[0][w], k0.uRel,
                        k0.origin == kOriginFactory ? kOriginFactory : kOriginScaled};
    }
    return {c, {}};
}

CalibrationOutcome makeContainerCalibrationFromFiles(const std::string& backgroundPath,
                                                     const std::vector<CalibrationFile>& references,
                                                     const std::string& container, const std::string& made)
{
    std::vector<DatSpectrum> spectra; // the views below point into these
    spectra.reserve(references.size() + 1);
    std::vector<ReferenceSpectrum> views;
    for (const std::string* path : [&] {
             std::vector<const std::string*> paths{&backgroundPath};
             for (const CalibrationFile& r : references)
                 paths.push_back(&r.path);
             return paths;
         }()) {
        AnalysisSpectra a = loadAnalysisSpectra(*path);
        if (!a.ok || !a.sample)
            return refused(*path + ": " + (a.reason.empty() ? "no spectrum in the file" : a.reason));
        spectra.push_back(std::move(*a.sample));
        const SpectrumHeader& h = spectra.back().header;
        views.push_back({spectra.back().counts, h.realTime * 0.1, acquisitionDateOf(h), fileNameOf(*path)});
    }
    std::vector<CalibrationReference> refs;
    for (std::size_t i = 0; i < references.size(); ++i) {
        const CalibrationFile& r = references[i];
        refs.push_back({r.kind, views[i + 1], r.bq, r.uRel, r.date, r.massKg});
    }
    return makeContainerCalibration(views[0], refs, container, made);
}

std::string containerCalibrationJson(const ContainerCalibration& c)
{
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
    if (error.error != QJsonParseError::NoError)
        return refused("not JSON: " + error.errorString().toStdString() + " at byte " + std::to_string(error.offset));
    if (!doc.isObject() || doc.object().value("format").toString() != kFormatTag)
        return refused(std::string("not a container calibration (no \"format\": \"") + kFormatTag + "\")");
    const QJsonObject top = doc.object();
    if (top.value("version").toInt(-1) != kFormatVersion)
        return refused("a calibration of another version than 1");
    Reader read;
    ContainerCalibration c;
    c.container = read.text(top, "container");
    if (read.problem.empty() && c.container.empty())
        read.fail("the container's name is empty");
    c.detector = read.text(top, "detector");
    c.made = read.date(top, "made", false);
    c.measured = read.date(top, "measured", true);
    c.background = read.text(top, "background");
    c.backgroundDate = read.date(top, "background_date", true);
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
            if (k.origin != kOriginMeasured && k.origin != kOriginScaled && k.origin != kOriginFactory)
                read.fail("the origin" + where + " is not measured, scaled or factory");
        }
    }
    const QJsonValue sources = top.value("sources");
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
        s.activityUrel = read.number(o, "activity_u_rel", 0, 1);
        s.netRate = read.number(o, "net_rate", 0, 1e12);
        s.netRateU = read.number(o, "net_rate_u", 0, 1e12);
        c.sources.push_back(s);
    }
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
    for (const QString& file : dir.entryList({"*.json"}, QDir::Files, QDir::Name))
        if (const CalibrationOutcome r = readContainerCalibration(dir.filePath(file).toStdString()); r.calibration)
            names.push_back(r.calibration->container);
    return names;
}

std::string calibrationDate(const ContainerCalibration& c)
{
    return c.measured.empty() ? c.made : c.measured;
}

CalibrationInUse calibrationInUse(const ContainerCalibration& c, const std::string& file)
{
    CalibrationInUse u;
    u.active = true;
    for (std::size_t s = 0; s < 2; ++s)
        for (std::size_t w = 0; w < 3; ++w)
            u.coefficients[s][w] = c.sets[s][w].k;
    for (std::size_t w = 0; w < 3; ++w)
        u.uRel[w] = c.sets[0][w].uRel;
    u.container = c.container;
    u.date = calibrationDate(c);
    u.file = file;
    return u;
}

std::vector<std::string> calibrationWarnings(const CalibrationInUse& c, const std::string& sampleContainer,
                                             const std::string& sampleDate, int maxAgeDays)
{
    std::vector<std::string> out;
    if (!c.active)
        return out;
    if (c.container != sampleContainer)
        out.push_back("The calibration is of the container \"" + c.container + "\", the sample is in " +
                      (sampleContainer.empty() ? std::string("no named container") : "\"" + sampleContainer + "\""));
    const std::optional<int> age = daysBetween(c.date, sampleDate);
    if (maxAgeDays >= 0 && age && *age > maxAgeDays)
        out.push_back(Format("The calibration (%s) is %d days older than the sample; more than %d: calibrate again",
                             c.date.c_str(), *age, maxAgeDays));
    return out;
}

CommandOutput makeCalibrationCommand(const MakeCalibrationRequest& request)
{
    const CalibrationOutcome made =
        makeContainerCalibrationFromFiles(request.background, request.references, request.container, request.made);
    if (!made.calibration)
        return {1, {}, "detkit: " + made.reason + "\n"};
    if (const std::string failed = writeContainerCalibration(request.output, *made.calibration); !failed.empty())
        return {1, {}, "detkit: " + failed + "\n"};
    return {0, calibrationSummary(*made.calibration) + "written to " + request.output + "\n", {}};
}

std::string calibrationSummary(const ContainerCalibration& c)
{
    std::string out = "calibration of \"" + c.container + "\"" +
                      (c.measured.empty() ? std::string() : ", measured " + c.measured) + "\n";
    for (const CalibrationSource& s : c.sources)
        out += Format("%-7s %.6g Bq on %s (u_rel %.4f)%s, net %.6g +/- %.3g count/s\n", s.nuclide.c_str(), s.activity,
                      s.measured.empty() ? "-" : s.measured.c_str(), s.activityUrel,
                      s.massKg > 0 ? Format(", KCl %.6g kg", s.massKg).c_str() : "", s.netRate, s.netRateU);
    for (std::size_t set = 0; set < 2; ++set)
        for (std::size_t w = 0; w < 3; ++w) {
            const CalibratedCoefficient& k = c.sets[set][w];
            out += Format("set %zu %-7s %10.5g +/- %8.3g Bq per count/s  %-8s  ratio to factory %.4f\n", set,
                          kWindowNames[w], k.k, k.k * k.uRel, k.origin.c_str(), k.k / ActivityCoefficients[set][w]);
        }
    return out;
}

} // namespace detkit
