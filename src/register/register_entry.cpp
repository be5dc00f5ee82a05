// SPDX-License-Identifier: GPL-3.0-or-later
#include "register/register_entry.h"

#include <pwd.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "analysis/interference_reference.h"
#include "formats/analysis_input.h"
#include "platform/format.h"
#include "spectra/sample_record.h"

namespace detkit {

namespace {

std::string absolute(const std::string& path)
{
    // A relative path is resolved against the current working directory.
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

// The coefficients the analysis used. Only the analyser's own ("factory")
// exist today; a calibration file's name, date and hash are filled in here.
// The calibration the analysis used, as its JSON names it: "factory", or the
// container's calibration file with its date and the file's hash.
FileStamp calibrationStamp(const QJsonObject& analysis)
{
    const QJsonObject c = analysis.value("calibration").toObject();
    const std::string file = c.value("file").toString().toStdString();
    // An empty file name or "factory" gives the factory stamp, with no date or hash.
    if (file.empty() || file == "factory")
        return {"factory", {}, {}};
    const std::string container = c.value("container").toString().toStdString();
    // The name is the container when the JSON gives one, else the file's absolute path. The hash
    // reads the file by the path the JSON gives.
    return {container.empty() ? absolute(file) : container, c.value("date").toString().toStdString(), fileSha256(file)};
}

FileStamp interferenceStamp(const AnalyzeRequest& request)
{
    // No reference set applied gives an empty stamp.
    if (request.interference.empty())
        return {};
    const ReferenceOutcome read = readInterferenceReference(request.interference);
    // The hash is taken even if the file cannot be read as a reference. The name defaults to the
    // file's absolute path.
    FileStamp stamp{absolute(request.interference), {}, fileSha256(request.interference)};
    if (read.reference) {
        // A readable reference replaces the name with its geometry (unless that is empty) and
        // supplies the date.
        stamp.name = read.reference->geometry.empty() ? stamp.name : read.reference->geometry;
        stamp.date = read.reference->referenceDate;
    }
    return stamp;
}

void takeHeader(RegisterRecord& r, const SpectrumHeader& h)
{
    r.sampleId = headerText(h.sampleId);
    r.comment = headerText(h.comment);
    // A year of 0 or less leaves the acquisition start empty.
    if (h.acqYear > 0)
        r.acquisitionStart = Format("%04d-%02d-%02dT%02d:%02d:%02d", h.acqYear, h.acqMonth, h.acqDay, h.acqHour,
                                    h.acqMinute, h.acqSecond);
    // The header value is divided by ten: 36000 becomes 3600.0.
    r.realTimeS = h.realTime / 10.0;
    r.liveTimeS = h.liveTime / 10.0;
}

} // namespace

std::string fileSha256(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An unopenable or unreadable file gives an empty string. Otherwise the hash is lowercase hex.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex().toStdString();
}

std::string operatorLoginName()
{
    // The user database entry for the effective user comes first; the USER environment variable is
    // the fallback. If neither is set, the result is empty.
    if (const passwd* p = ::getpwuid(::geteuid()); p && p->pw_name)
        return p->pw_name;
    return qEnvironmentVariable("USER").toStdString();
}

namespace {

// The row of `analysisJson`, computed from the sample `header` and the files
// named (a path may be empty: a sample not saved yet).
std::optional<RegisterRecord> recordOf(const SpectrumHeader* header, const std::string& samplePath,
                                       const std::string& backgroundPath, const AnalyzeRequest& request,
                                       const std::string& analysisJson, const EntryContext& context)
{
    const QJsonObject analysis = QJsonDocument::fromJson(QByteArray::fromStdString(analysisJson)).object();
    // Text that is not a JSON object, or an empty object, gives no record.
    if (analysis.isEmpty())
        return std::nullopt;
    RegisterRecord r;
    // A fresh uid and time on each call, so recording the same analysis twice makes two rows.
    r.uid = newRecordUid();
    r.recordedAt = utcNowText();
    if (header)
        takeHeader(r, *header);
    r.massKg = analysis.value("mass_kg").toDouble();
    r.container = context.container;
    for (auto [path, into, hash] : {std::tuple{&samplePath, &r.samplePath, &r.sampleSha256},
                                    std::tuple{&backgroundPath, &r.backgroundPath, &r.backgroundSha256}})
        if (!path->empty()) {
            *into = absolute(*path);
            *hash = fileSha256(*path);
        }
    r.calibration = calibrationStamp(analysis);
    r.interference = interferenceStamp(request);
    // With a reference set the corrected figures are the ones that count.
    const QJsonValue corrected = analysis.value("corrected_verdict");
    // The corrected verdict is used only when it is a string.
    r.verdict = (corrected.isString() ? corrected : analysis.value("verdict")).toString().toStdString();
    r.limitCategory = analysis.value("limit_category").toString().toStdString();
    for (const QJsonValue& w : analysis.value("warnings").toArray())
        r.warnings.push_back(w.toString().toStdString());
    r.detector = context.detector.empty() ? kDetectorFromFile : context.detector;
    r.operatorName = operatorLoginName();
    r.programVersion = DETKIT_VERSION;
    r.supersedes = context.supersedes;
    // The analysis is stored compacted, with the same content as the JSON received.
    r.analysis = QJsonDocument(analysis).toJson(QJsonDocument::Compact).toStdString();
    return r;
}

} // namespace

std::optional<RegisterRecord> registerRecordOf(const AnalyzeRequest& request, const std::string& analysisJson,
                                               const EntryContext& context)
{
    // The sample file is loaded again to read its header. If loading fails, the record has no
    // header fields.
    const AnalysisSpectra sample = loadAnalysisSpectra(request.sample);
    EntryContext c = context;
    // A container from the context wins over the one read beside the sample file.
    if (c.container.empty())
        c.container = readSampleRecord(request.sample).record.container;
    return recordOf(sample.sample ? &sample.sample->header : nullptr, request.sample, request.background, request,
                    analysisJson, c);
}

std::optional<RegisterRecord> registerRecordOfState(const SharedState& s, const std::string& analysisJson,
                                                    const std::string& interferencePath, const EntryContext& context)
{
    // The request carries only the reference set, which is all that recordOf reads from it.
    AnalyzeRequest request;
    request.interference = interferencePath;
    EntryContext c = context;
    if (c.container.empty())
        c.container = s.SampleContainer;
    // The background path is kept only when a background was chosen.
    return recordOf(&s.mem(1).header, s.SampleFilePath, s.BackgroundChosen ? s.BackgroundPath : std::string(), request,
                    analysisJson, c);
}

RegisterEntry analyzeForRegister(AnalyzeRequest request, const EntryContext& context)
{
    // The request is taken by value, so forcing JSON here does not change the caller's request.
    request.json = true;
    RegisterEntry e;
    e.analysis = analyzeCommand(request);
    if (e.analysis.exitCode == 0)
        e.record = registerRecordOf(request, e.analysis.out, context);
    return e;
}

} // namespace detkit
