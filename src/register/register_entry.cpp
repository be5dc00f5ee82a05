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
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

// The coefficients the analysis used. Only the analyser's own ("factory")
// exist today; a calibration file's name, date and hash are filled in here.
FileStamp calibrationStamp(const AnalyzeRequest&)
{
    return {"factory", {}, {}};
}

FileStamp interferenceStamp(const AnalyzeRequest& request)
{
    if (request.interference.empty())
        return {};
    const ReferenceOutcome read = readInterferenceReference(request.interference);
    FileStamp stamp{absolute(request.interference), {}, fileSha256(request.interference)};
    if (read.reference) {
        stamp.name = read.reference->geometry.empty() ? stamp.name : read.reference->geometry;
        stamp.date = read.reference->referenceDate;
    }
    return stamp;
}

void takeHeader(RegisterRecord& r, const SpectrumHeader& h)
{
    r.sampleId = headerText(h.sampleId);
    r.comment = headerText(h.comment);
    if (h.acqYear > 0)
        r.acquisitionStart = Format("%04d-%02d-%02dT%02d:%02d:%02d", h.acqYear, h.acqMonth, h.acqDay, h.acqHour,
                                    h.acqMinute, h.acqSecond);
    r.realTimeS = h.realTime / 10.0;
    r.liveTimeS = h.liveTime / 10.0;
}

} // namespace

std::string fileSha256(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex().toStdString();
}

std::string operatorLoginName()
{
    if (const passwd* p = ::getpwuid(::geteuid()); p && p->pw_name)
        return p->pw_name;
    return qEnvironmentVariable("USER").toStdString();
}

std::optional<RegisterRecord> registerRecordOf(const AnalyzeRequest& request, const std::string& analysisJson,
                                               const EntryContext& context)
{
    const QJsonObject analysis = QJsonDocument::fromJson(QByteArray::fromStdString(analysisJson)).object();
    if (analysis.isEmpty())
        return std::nullopt;
    RegisterRecord r;
    r.uid = newRecordUid();
    r.recordedAt = utcNowText();
    const AnalysisSpectra sample = loadAnalysisSpectra(request.sample);
    if (sample.sample)
        takeHeader(r, sample.sample->header);
    r.massKg = analysis.value("mass_kg").toDouble();
    r.container = context.container.empty() ? readSampleRecord(request.sample).record.container : context.container;
    r.samplePath = absolute(request.sample);
    r.sampleSha256 = fileSha256(request.sample);
    r.backgroundPath = absolute(request.background);
    r.backgroundSha256 = fileSha256(request.background);
    r.calibration = calibrationStamp(request);
    r.interference = interferenceStamp(request);
    // With a reference set the corrected figures are the ones that count.
    const QJsonValue corrected = analysis.value("corrected_verdict");
    r.verdict = (corrected.isString() ? corrected : analysis.value("verdict")).toString().toStdString();
    r.limitCategory = analysis.value("limit_category").toString().toStdString();
    for (const QJsonValue& w : analysis.value("warnings").toArray())
        r.warnings.push_back(w.toString().toStdString());
    r.detector = context.detector;
    r.operatorName = operatorLoginName();
    r.programVersion = DETKIT_VERSION;
    r.supersedes = context.supersedes;
    r.analysis = QJsonDocument(analysis).toJson(QJsonDocument::Compact).toStdString();
    return r;
}

RegisterEntry analyzeForRegister(AnalyzeRequest request, const EntryContext& context)
{
    request.json = true;
    RegisterEntry e;
    e.analysis = analyzeCommand(request);
    if (e.analysis.exitCode == 0)
        e.record = registerRecordOf(request, e.analysis.out, context);
    return e;
}

} // namespace detkit
