// SPDX-License-Identifier: GPL-3.0-or-later
#include "register/register_export.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>

#include "analysis/result_details.h"
#include "register/register_store.h"

namespace detkit {

namespace {

// Seven cells per result row, in the order appendFigures pushes them.
constexpr const char* kFigureColumns[] = {
    "activity", "uncertainty", "decision_threshold", "detection_limit", "interval_low", "interval_high", "detected"};

std::string number(double x)
{
    // Where jsonNumber gives "null", the cell is left empty rather than holding that text.
    return jsonNumber(x) == "null" ? std::string() : jsonNumber(x);
}

std::string text(const std::string& s)
{
    // "-5" becomes "'-5". Paths, names and free text go through this; hashes, dates and uids do
    // not.
    return !s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@') ? "'" + s : s;
}

void appendFigures(std::vector<std::string>& out, const std::vector<ResultFigures>& rows)
{
    for (const char* name : kRegisterRowNames) {
        // Rows are looked up by name, so the CSV order follows kRegisterRowNames, not the
        // analysis.
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const ResultFigures& f) { return f.name == name; });
        if (it == rows.end()) {
            // A missing row still gets its seven empty cells, so later columns stay under their
            // headers.
            out.insert(out.end(), std::size(kFigureColumns), std::string());
            continue;
        }
        for (const double x : {it->activity, it->uncertainty, it->decisionThreshold})
            out.push_back(number(x));
        // With no detection limit the cell is empty.
        out.push_back(it->detectionLimit ? number(*it->detectionLimit) : std::string());
        out.push_back(number(it->intervalLow));
        out.push_back(number(it->intervalHigh));
        out.push_back(it->detected ? "yes" : "no");
    }
}

std::string quoted(const std::string& field)
{
    // Quoting is needed for a comma, quote, CR or LF, or for a leading or trailing blank. Quotes
    // inside are doubled: He said "hi" becomes "He said ""hi""".
    if (field.find_first_of(",\"\r\n") == std::string::npos &&
        (field.empty() || (field.front() != ' ' && field.back() != ' ')))
        return field;
    std::string out = "\"";
    for (const char c : field)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

} // namespace

std::vector<std::string> registerCsvColumns()
{
    // The register's own columns, in its order; the analysis is spelled out below.
    std::vector<std::string> out = {"id"};
    // "id" comes first, then the register's columns without "analysis", with record_uid shown as
    // uid. registerCsvFields must list the same columns in the same order.
    for (const std::string& c : registerColumnNames())
        if (c != "analysis")
            out.push_back(c == "record_uid" ? "uid" : c);
    // 2 prefixes × 4 rows × 7 figures gives 56 figure columns, the plain ones before the corrected
    // ones.
    for (const char* prefix : {"", "corrected "})
        for (const char* row : kRegisterRowNames)
            for (const char* figure : kFigureColumns)
                out.push_back(std::string(prefix) + row + " " + figure);
    return out;
}

std::vector<std::string> registerCsvFields(const RegisterRecord& r)
{
    std::string warnings;
    for (const std::string& w : r.warnings)
        warnings += (warnings.empty() ? "" : "; ") + w;
    std::vector<std::string> out = {std::to_string(r.id),
                                    r.uid,
                                    r.recordedAt,
                                    text(r.sampleId),
                                    text(r.comment),
                                    number(r.massKg),
                                    text(r.container),
                                    r.acquisitionStart,
                                    number(r.realTimeS),
                                    number(r.liveTimeS),
                                    text(r.samplePath),
                                    r.sampleSha256,
                                    text(r.backgroundPath),
                                    r.backgroundSha256,
                                    text(r.calibration.name),
                                    r.calibration.date,
                                    r.calibration.sha256,
                                    text(r.interference.name),
                                    r.interference.date,
                                    r.interference.sha256,
                                    text(r.verdict),
                                    text(r.limitCategory),
                                    text(warnings),
                                    text(r.detector),
                                    text(r.operatorName),
                                    r.programVersion,
                                    r.supersedes};
    // Plain rows, then corrected rows, matching the header's prefix order.
    appendFigures(out, resultFigures(r, "rows"));
    appendFigures(out, resultFigures(r, "corrected_rows"));
    return out;
}

std::string registerCsv(const std::vector<RegisterRecord>& records)
{
    auto line = [](const std::vector<std::string>& fields) {
        std::string out;
        for (std::size_t i = 0; i < fields.size(); ++i)
            out += (i ? "," : "") + quoted(fields[i]);
        return out + "\r\n";
    };
    // The byte-order mark comes only before the header.
    std::string out = "\xEF\xBB\xBF" + line(registerCsvColumns());
    for (const RegisterRecord& r : records)
        out += line(registerCsvFields(r));
    return out;
}

// Walks the text one character at a time, with a flag for being inside quotes. `a,"b,c"\r\n` gives
// the fields "a" and "b,c".
std::vector<std::vector<std::string>> parseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> fields(1);
    bool inQuotes = false;
    // The byte-order mark is skipped only at the very start.
    const std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled quote inside quotes yields one quote and consumes both characters.
        if (inQuotes && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && c == ',') {
            fields.emplace_back();
        } else if (!inQuotes && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out.push_back(std::move(fields));
            fields.assign(1, {});
            ++i;
        } else {
            fields.back() += c;
        }
    }
    // A final line is kept unless it is a single empty field, so a trailing CRLF adds no empty
    // line. An empty line in the middle still yields one empty field.
    if (fields.size() > 1 || !fields[0].empty())
        out.push_back(std::move(fields));
    return out;
}

std::string registerJson(const std::vector<RegisterRecord>& records)
{
    QJsonArray a;
    // Each record is converted by recordJson, and the array is written indented.
    for (const RegisterRecord& r : records)
        a.append(recordJson(r));
    return QJsonDocument(a).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace detkit
