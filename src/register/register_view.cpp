// SPDX-License-Identifier: GPL-3.0-or-later
#include "register/register_view.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <algorithm>

#include "platform/format.h"

namespace detkit {

namespace {

// Blanks around a date are a slip of the keyboard, not a different date.
std::string trimmed(const std::string& text)
{
    // Turns a typed date such as " 2024-03-01 " into "2024-03-01" before it is checked, so the
    // blanks never reach the filter or the error message.
    return QString::fromStdString(text).trimmed().toStdString();
}

// Exactly four-digit year, two-digit month and day, and a day the calendar has.
bool isDay(const std::string& text)
{
    // The shape is checked by hand first, so only the exact form YYYY-MM-DD reaches QDate. QDate
    // then refuses days the calendar lacks: "2023-02-29" has the right shape but fails.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // These are every position except 4 and 7, which hold the two dashes.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return QDate::fromString(QString::fromStdString(text), "yyyy-MM-dd").isValid();
}

} // namespace

RegisterFilterParse parseRegisterFilter(const RegisterFilterInput& input)
{
    RegisterFilter f;
    f.fromDate = trimmed(input.from);
    f.toDate = trimmed(input.to);
    // From is checked before To, so when both are wrong only From's message comes back. An empty
    // field is no bound and is never checked.
    for (const auto& [date, caption] : {std::pair{&f.fromDate, "From"}, std::pair{&f.toDate, "To"}})
        if (!date->empty() && !isDay(*date))
            return {std::nullopt, std::string(caption) + ": '" + *date + "' is not a date (YYYY-MM-DD)"};
    // Same-width ISO dates compare as text.
    if (!f.fromDate.empty() && !f.toDate.empty() && f.toDate < f.fromDate)
        return {std::nullopt, "To: " + f.toDate + " is before " + f.fromDate};
    // The sample, verdict and detector text is taken untrimmed, unlike the dates. samplePrefix and
    // limit stay at their defaults: no prefix, and 0 for all rows.
    f.sampleText = input.sample;
    f.verdict = input.verdict;
    f.detector = input.detector;
    return {f, {}};
}

namespace {

// Without a name the stamp is "none", whatever date or hash it carries. Otherwise the parts
// present are joined by ", ", for example "cal.txt, 2024-01-02, SHA-256 ...".
std::string stampText(const FileStamp& s)
{
    if (s.name.empty())
        return "none";
    std::string t = s.name;
    if (!s.date.empty())
        t += ", " + s.date;
    if (!s.sha256.empty())
        t += ", SHA-256 " + s.sha256;
    return t;
}

// Writes the heading only when `member` yields rows. An absent member, such as "corrected_rows"
// when no reference set was applied, adds nothing.
void addRows(std::string& out, const RegisterRecord& r, const char* member, const char* title)
{
    const std::vector<ResultFigures> rows = resultFigures(r, member);
    if (rows.empty())
        return;
    out += std::string(title) + " (Bq/kg):\n";
    for (const ResultFigures& f : rows) {
        // The string from the inner Format lives until the end of this full expression, so its
        // c_str stays valid while the outer Format reads it. A missing detection limit prints "-".
        out += Format("  %-7s %s  y* %.2f  y# %s  interval %.2f to %.2f  %s\n", f.name.c_str(),
                      figureWithUncertainty(f, "+/-").c_str(), f.decisionThreshold,
                      f.detectionLimit ? Format("%.2f", *f.detectionLimit).c_str() : "-", f.intervalLow, f.intervalHigh,
                      f.detected ? "detected" : "not detected");
    }
}

} // namespace

std::string registerRecordText(const RegisterRecord& r)
{
    // Every empty field shows as "-", so each label always has a value after it.
    auto line = [](const char* name, const std::string& value) {
        return std::string(name) + ": " + (value.empty() ? "-" : value) + "\n";
    };
    // Mass is printed with %.4g, so 0.12345 becomes "0.1235 kg". The real and live times are
    // rounded to whole seconds.
    std::string out =
        line("Sample ID", r.sampleId) + line("Comment", r.comment) + line("Mass", Format("%.4g kg", r.massKg)) +
        line("Container", r.container) + line("Acquisition start", r.acquisitionStart) +
        line("Real / live time", Format("%.0f s / %.0f s", r.realTimeS, r.liveTimeS)) +
        line("Sample file", r.samplePath + (r.sampleSha256.empty() ? "" : "  SHA-256 " + r.sampleSha256)) +
        line("Background file",
             r.backgroundPath + (r.backgroundSha256.empty() ? "" : "  SHA-256 " + r.backgroundSha256)) +
        line("Calibration", stampText(r.calibration)) + line("Interference set", stampText(r.interference)) +
        line("Verdict", r.verdict) + line("Limit category", r.limitCategory) + line("Detector", r.detector) +
        line("Operator", r.operatorName) + line("Program version", r.programVersion) + line("Recorded", r.recordedAt) +
        line("Record", r.uid) + line("Supersedes", r.supersedes);
    // Warnings come after the stored fields and before the result rows.
    for (const std::string& w : r.warnings)
        out += "Warning: " + w + "\n";
    addRows(out, r, "rows", "Result");
    addRows(out, r, "corrected_rows", "Corrected result");
    return out;
}

std::vector<ActivityPoint> activitySeries(const std::vector<RegisterRecord>& records, const std::string& nuclide)
{
    std::vector<ActivityPoint> points;
    for (const RegisterRecord& r : records) {
        // A recordedAt that is not ISO with milliseconds gives an invalid time, and that record
        // adds no point.
        const QDateTime at = QDateTime::fromString(QString::fromStdString(r.recordedAt), Qt::ISODateWithMs);
        if (!at.isValid())
            continue;
        // Every row with the nuclide's name adds a point, so a record holding two such rows gives
        // two points.
        for (const ResultFigures& f : resultFigures(r))
            if (f.name == nuclide)
                points.push_back({at.toMSecsSinceEpoch(), f.activity, f.intervalLow, f.intervalHigh, r.sampleId});
    }
    // Oldest first. Records recorded at the same millisecond keep their input order.
    std::stable_sort(points.begin(), points.end(),
                     [](const ActivityPoint& a, const ActivityPoint& b) { return a.utcMs < b.utcMs; });
    return points;
}

} // namespace detkit
