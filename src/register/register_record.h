// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One row of the register of measurements: everything needed to find an
// analysis again months later and to reproduce it. A row is written once and
// never changed; a new analysis of the same sample is a new row naming the
// one it supersedes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QJsonObject>

namespace detkit {

// The calibration or the interference reference set a result was computed
// with: its name, its date and the SHA-256 of its file. The calibration of
// the analyser's own coefficients is "factory" with no date or hash; an
// analysis without a reference set has an empty name.
struct FileStamp {
    std::string name;
    std::string date;
    std::string sha256;
    bool operator==(const FileStamp&) const = default;
};

struct RegisterRecord {
    std::int64_t id = 0;    // given by the database; 0 for a row not yet stored
    std::string uid;        // made when the operator confirms; the same in every database and queue
    std::string recordedAt; // UTC, "2026-12-13T06:31:02.125Z"
    std::string sampleId;
    std::string comment;
    double massKg = 0;
    std::string container;
    std::string acquisitionStart; // local time as the spectrum header holds it, "2026-12-12T14:03:00"
    double realTimeS = 0;
    double liveTimeS = 0;
    std::string samplePath;
    std::string sampleSha256;
    std::string backgroundPath;
    std::string backgroundSha256;
    FileStamp calibration{"factory", {}, {}};
    FileStamp interference;
    std::string verdict; // the corrected verdict when a reference set was applied
    std::string limitCategory;
    std::vector<std::string> warnings;
    std::string detector;     // the analyser's serial number, "simulated", "file"; empty in rows of old
    std::string operatorName; // login name
    std::string programVersion;
    std::string supersedes; // uid of the row this one replaces; empty for none
    std::string analysis;   // the --analyze --json object of the result, compact
    bool operator==(const RegisterRecord&) const = default;
};

// A fresh uid for a record: 32 hex digits, random.
std::string newRecordUid();
// Now, as recordedAt holds it.
std::string utcNowText();

// The record as one JSON object: every field by name, "analysis" as the
// object itself (rows under the names --analyze --json gives them).
QJsonObject recordJson(const RegisterRecord& r);
// Back from recordJson; nothing when a field is missing or of the wrong type.
std::optional<RegisterRecord> recordFromJson(const QJsonObject& o);

// The result rows of a record's analysis: "rows" or "corrected_rows".
struct ResultFigures {
    std::string name;
    double activity = 0;
    double uncertainty = 0;
    double decisionThreshold = 0;
    std::optional<double> detectionLimit;
    double intervalLow = 0;
    double intervalHigh = 0;
    bool detected = false;
    double backgroundCounts = 0; // none for Cs-137, which is a difference of windows
    double backgroundTimeS = 0;
};
std::vector<ResultFigures> resultFigures(const RegisterRecord& r, const char* member = "rows");

// "activity <plusMinus> uncertainty" in Bq/kg with two decimals, as --analyze
// prints them: never in exponent form, which reads 930 as "9.3e+02".
std::string figureWithUncertainty(const ResultFigures& f, const char* plusMinus);

} // namespace detkit
