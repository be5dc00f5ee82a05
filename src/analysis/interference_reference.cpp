// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/interference_reference.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

#include "analysis/quality_checks.h"
#include "formats/analysis_input.h"
#include "platform/format.h"
#include "platform/replace_file.h"
#include "spectra/file_handlers.h"

namespace detkit {

namespace {

// The tag is written as "format" and checked on parsing. Any document whose "format" is another
// string is refused before anything else in it is read.
constexpr const char* kFormatTag = "detkit interference reference";
// Parsing accepts version 1 and this version. Writing falls back to 1 when a set lacks cross
// ratios.
constexpr int kFormatVersion = 2; // 2: cross ratios, own rates, Th-series
// Each reference and background spectrum must have exactly this many channels. Windows read from a
// file are limited to channels 0 through 2047.
constexpr int kAnalysisChannels = 2048;
// 1 << 20 is 1048576 bytes. Any reference file above this size is refused unparsed.
constexpr qint64 kLargestFile = 1 << 20; // a set is a few hundred bytes

// Builds an outcome with no reference, carrying the reason shown to the user.
ReferenceOutcome refused(const std::string& reason)
{
    return {std::nullopt, reason};
}

// Returns an empty string when the spectrum is usable, otherwise a message naming `what`. The
// negated test `!(realTime > 0)` also rejects NaN.
std::string spectrumProblem(const ReferenceSpectrum& s, const char* what)
{
    if (s.counts.size() != kAnalysisChannels)
        return std::string("the ") + what + " has " + std::to_string(s.counts.size()) +
               " channels; the analysis windows need 2048";
    if (!(s.realTime > 0) || !std::isfinite(s.realTime))
        return std::string("the ") + what + " has no real time";
    return {};
}

// The gross count comes from the reference and the background count from the same channels of the
// background spectrum.
WindowCounts countsOf(const ReferenceSpectrum& ref, const ReferenceSpectrum& bg, ChannelWindow w)
{
    return {windowSum(ref.counts, w), windowSum(bg.counts, w)};
}

// A non-owning view of one supplied reference. The spectrum it points to must outlive every use of
// it.
struct GivenReference {
    const char* name;
    ChannelWindow window;
    const ReferenceSpectrum* spectrum;
};

// The ratios of one reference into the caesium windows and the windows of
// every other reference given.
std::optional<InterfererRatios> ratiosOf(const GivenReference& given, std::span<const GivenReference> all,
                                         const ReferenceSpectrum& bg, std::string& reason)
{
    const ReferenceSpectrum& ref = *given.spectrum;
    const WindowCounts own = countsOf(ref, bg, given.window);
    // Each ratio divides the net rate in `into` by the net rate in this reference's own window,
    // over the reference's and background's real times.
    const auto ratio = [&](ChannelWindow into) {
        return spillOverRatio(countsOf(ref, bg, into), own, ref.realTime, bg.realTime);
    };
    const auto csAll = ratio(kCsAllWindow);
    const auto cs134 = ratio(kCs134Window);
    // A missing ratio into either caesium window refuses the whole set. The message points at the
    // reference's own window.
    if (!csAll || !cs134) {
        reason = std::string("the ") + given.name + " reference shows no clear net counts in its window (channels " +
                 std::to_string(given.window[0]) + "-" + std::to_string(given.window[1]) + ") above the background";
        return std::nullopt;
    }
    // The cross ratios start empty and the own net rate unset; both are filled below.
    InterfererRatios r{given.name, given.window, *csAll, *cs134, ref.fileName, {}, std::nullopt};
    // Other references are told apart by spectrum pointer, so a reference never gets a ratio into
    // its own window. Each cross ratio uses the same own-window denominator and times as the
    // caesium ratios.
    for (const GivenReference& other : all)
        if (other.spectrum != given.spectrum)
            r.cross[other.name] = *ratio(other.window);
    // The own net rate and its Poisson uncertainty are kept in SpillRatio's k and u. For example,
    // 12000 counts in 1000 s against 2000 in 2000 s gives 12 - 1 = 11 count/s. Its u is sqrt(0.012
    // + 0.0005) ≈ 0.112. This later becomes rho_i = u/rate.
    const double rate = own.gross / ref.realTime - own.background / bg.realTime;
    r.ownRate = SpillRatio{
        rate, std::sqrt(own.gross / (ref.realTime * ref.realTime) + own.background / (bg.realTime * bg.realTime))};
    return r;
}

// Orders K-40, U-series and then anything else. The parser sorts by this rank.
int rankOf(const std::string& name)
{
    return name == kK40Interferer ? 0 : name == kUSeriesInterferer ? 1 : 2;
}

QJsonArray windowJson(ChannelWindow w)
{
    return {w[0], w[1]};
}

QJsonObject ratioJson(const SpillRatio& r)
{
    return {{"k", r.k}, {"u", r.u}};
}

// Reading: each getter records the first thing missing or wrong.
struct Reader {
    // The first failure message. Empty means nothing has failed so far.
    std::string problem;

    // Keeps only the first message. Later failures are dropped so the reported problem is the
    // earliest one met.
    bool fail(const std::string& what)
    {
        if (problem.empty())
            problem = what;
        return false;
    }

    // A missing optional key is accepted and gives an empty text. A present key of the wrong type
    // still fails, even when optional.
    std::string text(const QJsonObject& o, const char* key, bool required = true)
    {
        const QJsonValue v = o.value(key);
        if (v.isString())
            return v.toString().toStdString();
        if (required || !v.isUndefined())
            fail(std::string("\"") + key + "\" is missing or not a text");
        return {};
    }

    ChannelWindow window(const QJsonObject& o, const char* key)
    {
        const QJsonArray a = o.value(key).toArray();
        const auto channel = [](const QJsonValue& v) {
            const double d = v.toDouble(-1);
            return v.isDouble() && d == std::floor(d) && d >= 0 && d < kAnalysisChannels ? static_cast<int>(d) : -1;
        };
        // Anything but a two-element array yields -1 and fails. On failure the returned window is
        // value-initialised, {0, 0}.
        const ChannelWindow w = {a.size() == 2 ? channel(a[0]) : -1, a.size() == 2 ? channel(a[1]) : -1};
        if (w[0] < 0 || w[1] < w[0]) {
            fail(std::string("\"") + key + "\" is not a window [first, last] of channels 0-2047");
            return {};
        }
        return w;
    }

    // A missing object gives undefined k and u and so a failure. The values are still returned,
    // and the caller decides from `problem` whether to use them.
    SpillRatio ratio(const QJsonObject& ratios, const char* window, const std::string& interferer)
    {
        const QJsonObject o = ratios.value(window).toObject();
        const QJsonValue k = o.value("k");
        const QJsonValue u = o.value("u");
        const bool ok = k.isDouble() && u.isDouble() && std::isfinite(k.toDouble()) && std::isfinite(u.toDouble()) &&
                        u.toDouble() >= 0;
        if (!ok)
            fail("the " + interferer + " ratio into " + window + " is missing or not a number k with u >= 0");
        return {k.toDouble(), u.toDouble()};
    }
};

// A geometry name as a file name: letters, digits, '-', '_' and '.' kept,
// anything else (a '/', a space) as '_'; so two names may share a file only
// if they differ in such characters.
std::string fileNameFor(const std::string& geometry)
{
    // Each byte outside the kept set becomes one '_'. For example, "Marinelli 1 L" becomes
    // "Marinelli_1_L.json".
    std::string out;
    for (const char ch : geometry) {
        const auto c = static_cast<unsigned char>(ch);
        // A '.' is kept only after the first character, so the name never starts with a dot. ".."
        // becomes "_.".
        out += std::isalnum(c) || c == '-' || c == '_' || (c == '.' && !out.empty()) ? ch : '_';
    }
    // An empty geometry name gives "_.json".
    return (out.empty() ? std::string("_") : out) + ".json";
}

} // namespace

// A linear search by name. The pointer refers into `interferers` and is invalidated by anything
// that reallocates it.
const InterfererRatios* InterferenceReference::find(const std::string& name) const
{
    for (const InterfererRatios& i : interferers)
        if (i.name == name)
            return &i;
    return nullptr;
}

// Builds one row per interferer in the set's order. `into[j]` is 1 ± 0 for the interferer itself,
// the stored cross ratio, or a zero ratio when none is stored (version-1 sets).
std::vector<ReferenceRatios> strippingRatios(const InterferenceReference& r)
{
    std::vector<ReferenceRatios> out;
    for (const InterfererRatios& i : r.interferers) {
        ReferenceRatios ref;
        ref.caesium = {i.csAll, i.cs134};
        for (const InterfererRatios& j : r.interferers) {
            const auto cross = i.cross.find(j.name);
            ref.into.push_back(&j == &i ? SpillRatio{1, 0} : cross != i.cross.end() ? cross->second : SpillRatio{});
        }
        // rho_i is set only for a positive own rate. Otherwise it stays 0, treating the
        // reference's ratios as independent.
        if (i.ownRate && i.ownRate->k > 0)
            ref.ownRateUrel = i.ownRate->u / i.ownRate->k;
        out.push_back(ref);
    }
    return out;
}

// True as soon as any ordered pair of distinct interferers lacks a cross ratio. A set with one
// interferer never lacks one.
bool crossRatiosMissing(const InterferenceReference& r)
{
    for (const InterfererRatios& i : r.interferers)
        for (const InterfererRatios& j : r.interferers)
            if (&i != &j && !i.cross.count(j.name))
                return true;
    return false;
}

// The window is inclusive and clamped to the spectrum, so channels outside add nothing. {544, 709}
// sums 166 channels; empty counts give 0.
double windowSum(std::span<const std::int32_t> counts, ChannelWindow window)
{
    double sum = 0;
    const int last = std::min<int>(window[1], static_cast<int>(counts.size()) - 1);
    for (int c = std::max(window[0], 0); c <= last; ++c)
        sum += counts[static_cast<std::size_t>(c)];
    return sum;
}

ReferenceOutcome makeInterferenceReference(const ReferenceSpectrum& k40, const ReferenceSpectrum& background,
                                           const std::optional<ReferenceSpectrum>& uSeries, const std::string& geometry,
                                           const std::optional<ReferenceSpectrum>& thSeries)
{
    // The K-40 reference and the background are checked before the optional references.
    for (const auto& [spectrum, what] : {std::pair{&k40, "K-40 reference"}, std::pair{&background, "background"}})
        if (const std::string problem = spectrumProblem(*spectrum, what); !problem.empty())
            return refused(problem);
    // K-40 goes first, then U-series and Th-series, so the set is built in the same order the
    // parser's sort produces.
    std::vector<GivenReference> given{{kK40Interferer, kK40Window, &k40}};
    if (uSeries)
        given.push_back({kUSeriesInterferer, kUSeriesWindow, &*uSeries});
    if (thSeries)
        given.push_back({kThSeriesInterferer, kThSeriesWindow, &*thSeries});
    // Index 0 is K-40, already checked. Each later reference is named by its interferer for the
    // message.
    for (std::size_t i = 1; i < given.size(); ++i)
        if (const std::string problem = spectrumProblem(
                *given[i].spectrum, given[i].name == kUSeriesInterferer ? "U-series reference" : "Th-series reference");
            !problem.empty())
            return refused(problem);
    InterferenceReference r;
    r.geometry = geometry;
    // The set records only the K-40 reference's and the background's dates.
    r.referenceDate = k40.date;
    r.backgroundDate = background.date;
    std::string reason;
    // Each reference's cross ratios need the full `given` list. The first failing reference
    // refuses the whole set.
    for (const GivenReference& g : given) {
        const auto ratios = ratiosOf(g, given, background, reason);
        if (!ratios)
            return refused(reason);
        r.interferers.push_back(*ratios);
    }
    // Two references of one material give a system with no solution.
    const std::vector<ReferenceRatios> stripping = strippingRatios(r);
    // A probe of one gross count per window over 1 s. Only whether the system solves matters; the
    // result is discarded.
    const std::vector<WindowCounts> probe(stripping.size(), WindowCounts{1, 0});
    if (!solveStripping(stripping, probe, 1, 1))
        return refused("the references' ratios into each other's windows leave no solution: are two of them "
                       "the same material?");
    return {r, {}};
}

ReferenceOutcome makeInterferenceReferenceFromFiles(const std::string& k40Path, const std::string& backgroundPath,
                                                    const std::string& uSeriesPath, const std::string& geometry,
                                                    const std::string& thSeriesPath)
{
    // Keeps the loaded spectrum together with the view built from its counts and header.
    struct Loaded {
        std::optional<DatSpectrum> spectrum;
        ReferenceSpectrum view;
    };
    const auto load = [](const std::string& path, Loaded& into) -> std::string {
        AnalysisSpectra a = loadAnalysisSpectra(path);
        if (!a.ok || !a.sample)
            return path + ": " + (a.reason.empty() ? "no spectrum in the file" : a.reason);
        into.spectrum = std::move(a.sample);
        const SpectrumHeader& h = into.spectrum->header;
        into.view = {into.spectrum->counts, h.realTime * 0.1, acquisitionDateOf(h), fileNameOf(path)};
        return {};
    };
    Loaded k40, background, uSeries, thSeries;
    // K-40 and background are loaded always. An empty path for either fails in loading.
    for (const auto& [path, into] : {std::pair{&k40Path, &k40}, std::pair{&backgroundPath, &background}})
        if (const std::string problem = load(*path, *into); !problem.empty())
            return refused(problem);
    // An empty path means that optional reference is not given.
    for (const auto& [path, into] : {std::pair{&uSeriesPath, &uSeries}, std::pair{&thSeriesPath, &thSeries}})
        if (!path->empty())
            if (const std::string problem = load(*path, *into); !problem.empty())
                return refused(problem);
    // Maps an empty path to no reference, so a reference that was never loaded is never passed on.
    const auto given = [](const std::string& path, const Loaded& l) {
        return path.empty() ? std::nullopt : std::optional(l.view);
    };
    return makeInterferenceReference(k40.view, background.view, given(uSeriesPath, uSeries), geometry,
                                     given(thSeriesPath, thSeries));
}

std::string interferenceReferenceJson(const InterferenceReference& r)
{
    QJsonArray interferers;
    for (const InterfererRatios& i : r.interferers) {
        // Cross ratios share the "ratios" object with the caesium ratios, keyed by interferer
        // name. readCrossRatios looks them up by those names.
        QJsonObject ratios{{"Cs-All", ratioJson(i.csAll)}, {"Cs-134", ratioJson(i.cs134)}};
        for (const auto& [other, ratio] : i.cross)
            ratios.insert(QString::fromStdString(other), ratioJson(ratio));
        QJsonObject o{{"name", QString::fromStdString(i.name)},
                      {"window", windowJson(i.window)},
                      {"reference_file", QString::fromStdString(i.referenceFile)},
                      {"ratios", ratios}};
        if (i.ownRate)
            o.insert("own_net_rate", QJsonObject{{"rate", i.ownRate->k}, {"u", i.ownRate->u}});
        interferers.append(o);
    }
    const QJsonObject top{
        {"format", kFormatTag},
        // A set read from a version-1 file has no cross ratios: it stays version 1, which
        // says so to the reader, instead of a version 2 that the reader would refuse.
        {"version", crossRatiosMissing(r) ? 1 : kFormatVersion},
        {"geometry", QString::fromStdString(r.geometry)},
        {"reference_date", QString::fromStdString(r.referenceDate)},
        {"background_date", QString::fromStdString(r.backgroundDate)},
        {"caesium_windows", QJsonObject{{"Cs-All", windowJson(r.csAllWindow)}, {"Cs-134", windowJson(r.cs134Window)}}},
        {"interferers", interferers},
    };
    return QJsonDocument(top).toJson(QJsonDocument::Indented).toStdString();
}

namespace {

// One entry of "interferers"; nothing when its name is unknown or taken
// already, which ends the reading (the problem is in `read`).
std::optional<InterfererRatios> readInterferer(Reader& read, const QJsonObject& o, const InterferenceReference& r)
{
    // Th-series is known only from version 2. Duplicates are found through `r`, so earlier entries
    // must already be in it.
    const int version = r.version;
    InterfererRatios i;
    i.name = read.text(o, "name");
    const bool known =
        i.name == kK40Interferer || i.name == kUSeriesInterferer || (i.name == kThSeriesInterferer && version >= 2);
    if (!known) {
        read.fail("an interferer \"" + i.name + "\": only K-40, U-series" +
                  (version >= 2 ? " and Th-series" : " (and Th-series from version 2)") + " are known");
        return std::nullopt;
    }
    if (r.find(i.name)) {
        read.fail("the interferer " + i.name + " twice");
        return std::nullopt;
    }
    // Reading continues past a failed field. The parser refuses the set afterwards because
    // `problem` is no longer empty.
    i.window = read.window(o, "window");
    i.referenceFile = read.text(o, "reference_file", false);
    const QJsonObject ratios = o.value("ratios").toObject();
    i.csAll = read.ratio(ratios, "Cs-All", i.name);
    i.cs134 = read.ratio(ratios, "Cs-134", i.name);
    // Optional: without it the ratios of this reference count as independent.
    if (version >= 2 && o.contains("own_net_rate")) {
        const QJsonObject own = o.value("own_net_rate").toObject();
        const double rate = own.value("rate").toDouble(-1);
        const double u = own.value("u").toDouble(-1);
        if (!(rate > 0) || !std::isfinite(rate) || !(u >= 0) || !std::isfinite(u))
            read.fail("the " + i.name + " reference's \"own_net_rate\" is missing or not a rate > 0 with u >= 0");
        i.ownRate = SpillRatio{rate, u};
    }
    return i;
}

// From version 2 every reference has its ratio into every other's window.
void readCrossRatios(Reader& read, InterferenceReference& r, const QJsonArray& interferers)
{
    // Nothing is read for version 1 or after an earlier problem.
    for (InterfererRatios& i : r.interferers) {
        if (r.version < 2 || !read.problem.empty())
            break;
        const QJsonObject ratios =
            interferers[static_cast<qsizetype>(&i - r.interferers.data())].toObject().value("ratios").toObject();
        for (const InterfererRatios& other : r.interferers)
            if (&other != &i)
                i.cross[other.name] = read.ratio(ratios, other.name.c_str(), i.name);
    }
}

} // namespace

ReferenceOutcome parseInterferenceReference(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError)
        return refused("not JSON: " + error.errorString().toStdString() + " at byte " + std::to_string(error.offset));
    // Checked before the version so any other JSON gets this message.
    if (!doc.isObject() || doc.object().value("format").toString() != kFormatTag)
        return refused(std::string("not an interference reference set (no \"format\": \"") + kFormatTag + "\")");
    const QJsonObject top = doc.object();
    // `toInt(-1)` turns a missing or non-integer version into a refusal.
    const int version = top.value("version").toInt(-1);
    if (version != 1 && version != kFormatVersion)
        return refused("a reference set of another version than 1 or 2");
    Reader read;
    InterferenceReference r;
    r.version = version;
    r.geometry = read.text(top, "geometry");
    r.referenceDate = read.text(top, "reference_date");
    // A missing background date is accepted as empty.
    r.backgroundDate = read.text(top, "background_date", false);
    const QJsonObject windows = top.value("caesium_windows").toObject();
    r.csAllWindow = read.window(windows, "Cs-All");
    r.cs134Window = read.window(windows, "Cs-134");
    const QJsonArray interferers = top.value("interferers").toArray();
    // Stops at the first entry readInterferer rejects; its message is already in `read`.
    for (const QJsonValue& v : interferers) {
        std::optional<InterfererRatios> i = readInterferer(read, v.toObject(), r);
        if (!i)
            break;
        r.interferers.push_back(std::move(*i));
    }
    // K-40 is required. The check is skipped after an earlier problem so that problem stays the
    // one reported.
    if (read.problem.empty() && !r.find(kK40Interferer))
        read.fail("no K-40 ratios (the KCl reference is required)");
    // This must run before the sort below, because it finds each entry's JSON object by position.
    readCrossRatios(read, r, interferers);
    if (!read.problem.empty())

        return refused("incomplete reference set: " + read.problem);
    // K-40, U-series, Th-series, as the correction lists its terms.
    std::stable_sort(
        r.interferers.begin(), r.interferers.end(),
        [](const InterfererRatios& a, const InterfererRatios& b) { return rankOf(a.name) < rankOf(b.name); });
    // The same solvability probe as when a set is made. It also rejects cross ratios read from a
    // file that make the system singular.
    std::vector<WindowCounts> probe(r.interferers.size(), WindowCounts{1, 0});
    if (!solveStripping(strippingRatios(r), probe, 1, 1))
        return refused("the cross ratios leave the stripping with no solution");
    return {r, {}};
}

std::string writeInterferenceReference(const std::string& path, const InterferenceReference& r)
{
    const std::string text = interferenceReferenceJson(r);
    // The JSON text is handed to replaceFile as raw bytes.
    const ReplaceResult written =
        replaceFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // An empty string means success. Otherwise the message starts with the path.
    return written.ok ? std::string() : path + ": " + written.reason;
}

ReferenceOutcome readInterferenceReference(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return refused(path + ": cannot be opened: " + file.errorString().toStdString());
    // The size is checked twice: here from the reported size, and below by reading one byte past
    // the limit.
    if (file.size() > kLargestFile)
        return refused(path + ": too large for a reference set");
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (bytes.size() > kLargestFile)
        return refused(path + ": too large for a reference set");
    ReferenceOutcome r = parseInterferenceReference(bytes.toStdString());
    // Only a refusal gets the path prefixed to its reason.
    if (!r.reference)
        r.reason = path + ": " + r.reason;
    return r;
}

std::string referenceSetPath(const std::string& folder, const std::string& geometry)
{
    // Geometries that map to the same file name share one path, so writing one replaces the other.
    return QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(fileNameFor(geometry))).toStdString();
}

std::vector<std::string> storedGeometries(const std::string& folder)
{
    std::vector<std::string> names;
    const QDir dir(QString::fromStdString(folder));
    // Files are visited in name order and unreadable ones are skipped. The name listed is the
    // geometry stored inside each file, not the file name.
    for (const QString& file : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        const ReferenceOutcome r = readInterferenceReference(dir.filePath(file).toStdString());
        if (r.reference)
            names.push_back(r.reference->geometry);
    }
    return names;
}

} // namespace detkit
