// SPDX-License-Identifier: GPL-3.0-or-later
#include "register/register_record.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include "platform/format.h"

namespace detkit {

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Writes the three strings that takeStamp requires back by the same keys.
QJsonObject stampJson(const FileStamp& f)
{
    return {{"name", q(f.name)}, {"date", q(f.date)}, {"sha256", q(f.sha256)}};
}

// Reads one member into `out`; false when it is missing or of another type.
bool take(const QJsonObject& o, const char* key, std::string& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // isString rejects null, numbers and absent keys. A queued record missing a field therefore
    // fails recordFromJson instead of taking a default.
    if (!v.isString())
        return false;
    out = v.toString().toStdString();
    return true;
}

// JSON numbers are doubles, so the id travels as a double and is cast back on reading; it is exact
// only up to 2^53.
bool take(const QJsonObject& o, const char* key, double& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

bool takeStamp(const QJsonObject& o, const char* key, FileStamp& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isObject())
        return false;
    const QJsonObject s = v.toObject();
    // The && chain stops at the first missing member. Members read before it are already written
    // into out.
    return take(s, "name", out.name) && take(s, "date", out.date) && take(s, "sha256", out.sha256);
}

double numberOr(const QJsonValue& v, double fallback)
{
    return v.isDouble() ? v.toDouble() : fallback;
}

} // namespace

std::string newRecordUid()
{
    // Id128 gives 32 hex digits with no braces or hyphens.
    return QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

std::string utcNowText()
{
    // On a UTC time this gives a fixed-width text ending in "Z" with milliseconds. Texts of this
    // form sort in time order, which the store's recorded_at filters and ordering rely on.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

QJsonObject recordJson(const RegisterRecord& r)
{
    QJsonArray warnings;
    for (const std::string& w : r.warnings)
        warnings.append(q(w));
    // Every key here must match what recordFromJson reads, or a queued record can no longer be
    // read back.
    QJsonObject o{{"id", static_cast<double>(r.id)},
                  {"uid", q(r.uid)},
                  {"recorded_at", q(r.recordedAt)},
                  {"sample_id", q(r.sampleId)},
                  {"comment", q(r.comment)},
                  {"mass_kg", r.massKg},
                  {"container", q(r.container)},
                  {"acquisition_start", q(r.acquisitionStart)},
                  {"real_time_s", r.realTimeS},
                  {"live_time_s", r.liveTimeS},
                  {"sample_path", q(r.samplePath)},
                  {"sample_sha256", q(r.sampleSha256)},
                  {"background_path", q(r.backgroundPath)},
                  {"background_sha256", q(r.backgroundSha256)},
                  {"calibration", stampJson(r.calibration)},
                  {"interference_set", stampJson(r.interference)},
                  {"verdict", q(r.verdict)},
                  {"limit_category", q(r.limitCategory)},
                  {"warnings", warnings},
                  {"detector", q(r.detector)},
                  {"operator", q(r.operatorName)},
                  {"program_version", q(r.programVersion)},
                  {"supersedes", q(r.supersedes)}};
    // A text that is not a JSON object parses to a document whose object() is empty, so "analysis"
    // becomes {}.
    o.insert("analysis", QJsonDocument::fromJson(QByteArray::fromStdString(r.analysis)).object());
    return o;
}

std::optional<RegisterRecord> recordFromJson(const QJsonObject& o)
{
    RegisterRecord r;
    double id = 0;
    // Every field is required, including "warnings" as an array and "analysis" as an object. The
    // first failed take ends the chain.
    const bool ok = take(o, "id", id) && take(o, "uid", r.uid) && take(o, "recorded_at", r.recordedAt) &&
                    take(o, "sample_id", r.sampleId) && take(o, "comment", r.comment) && take(o, "mass_kg", r.massKg) &&
                    take(o, "container", r.container) && take(o, "acquisition_start", r.acquisitionStart) &&
                    take(o, "real_time_s", r.realTimeS) && take(o, "live_time_s", r.liveTimeS) &&
                    take(o, "sample_path", r.samplePath) && take(o, "sample_sha256", r.sampleSha256) &&
                    take(o, "background_path", r.backgroundPath) && take(o, "background_sha256", r.backgroundSha256) &&
                    takeStamp(o, "calibration", r.calibration) && takeStamp(o, "interference_set", r.interference) &&
                    take(o, "verdict", r.verdict) && take(o, "limit_category", r.limitCategory) &&
                    take(o, "detector", r.detector) && take(o, "operator", r.operatorName) &&
                    take(o, "program_version", r.programVersion) && take(o, "supersedes", r.supersedes) &&
                    o.value("warnings").isArray() && o.value("analysis").isObject();
    // An empty uid is refused because the store de-duplicates rows by record_uid.
    if (!ok || r.uid.empty())
        return std::nullopt;
    r.id = static_cast<std::int64_t>(id);
    for (const QJsonValue& w : o.value("warnings").toArray()) {
        // A single non-string warning rejects the whole record.
        if (!w.isString())
            return std::nullopt;
        r.warnings.push_back(w.toString().toStdString());
    }
    // QJsonObject keeps its keys sorted, so this compact text can differ from the original string
    // while holding the same object.
    r.analysis = QJsonDocument(o.value("analysis").toObject()).toJson(QJsonDocument::Compact).toStdString();
    return r;
}

std::vector<ResultFigures> resultFigures(const RegisterRecord& r, const char* member)
{
    std::vector<ResultFigures> out;
    // The analysis is parsed anew on each call. A missing member yields an empty array and so an
    // empty result.
    const QJsonObject analysis = QJsonDocument::fromJson(QByteArray::fromStdString(r.analysis)).object();
    for (const QJsonValue& v : analysis.value(QLatin1String(member)).toArray()) {
        const QJsonObject row = v.toObject();
        ResultFigures f;
        // Missing or non-numeric figures read as 0, and a missing name reads as "".
        f.name = row.value("name").toString().toStdString();
        f.activity = numberOr(row.value("activity"), 0);
        f.uncertainty = numberOr(row.value("uncertainty"), 0);
        f.decisionThreshold = numberOr(row.value("decision_threshold"), 0);
        // Left unset when not a number, so an absent detection limit stays distinct from 0.
        if (row.value("detection_limit").isDouble())
            f.detectionLimit = row.value("detection_limit").toDouble();
        const QJsonArray interval = row.value("interval").toArray();
        // "interval" is [low, high]. at() past the array's end gives an undefined value, which
        // numberOr turns into 0.
        f.intervalLow = numberOr(interval.at(0), 0);
        f.intervalHigh = numberOr(interval.at(1), 0);
        f.detected = row.value("detected").toBool();
        f.backgroundCounts = numberOr(row.value("background_counts"), 0);
        f.backgroundTimeS = numberOr(row.value("background_time_s"), 0);
        out.push_back(f);
    }
    return out;
}

std::string figureWithUncertainty(const ResultFigures& f, const char* plusMinus)
{
    // With printf-style %.2f, an activity of 930 and an uncertainty of 12.5 with "+/-" give
    // "930.00 +/- 12.50".
    return Format("%.2f %s %.2f", f.activity, plusMinus, f.uncertainty);
}

} // namespace detkit
