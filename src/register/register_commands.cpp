// SPDX-License-Identifier: GPL-3.0-or-later
#include "register/register_commands.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/format.h"
#include "platform/replace_file.h"
#include "register/register_entry.h"
#include "register/register_export.h"
#include "register/register_queue.h"
#include "spectra/sample_record.h"

namespace detkit {

namespace {

// Exit code 1, nothing on standard output, and the reason as the error text. It is prefixed with
// "detkit: " and ended with a newline, as every other note this file writes to the error text is.
CommandOutput failure(const std::string& reason)
{
    return {1, {}, "detkit: " + reason + "\n"};
}

// Takes `name VALUE` at args[i] into `value`; an error when the value is missing.
std::string takeValue(std::vector<std::string>& args, std::size_t i, std::string& value)
{
    // The value is missing when the name is the last argument or the next argument is empty. For
    // example, a lone "--register" gives "--register needs a value". A following option such as
    // "--json" would be taken as the value.
    if (i + 1 >= args.size() || args[i + 1].empty())
        return args[i] + " needs a value";
    value = args[i + 1];
    // Erasing both the name and its value leaves index i on the next unread argument, so the
    // caller's loop must not advance i after this call.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return {};
}

bool has(const std::vector<std::string>& args, const char* name)
{
    // An exact match only, so "--json=1" does not count as "--json".
    return std::find(args.begin(), args.end(), name) != args.end();
}

// A sample ID shown on a terminal: control characters as \xNN, so a hostile
// ID cannot move the cursor or clear the screen.
std::string printable(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Each byte below 0x20, and DEL, becomes a backslash, x and two hex digits; a tab (0x09)
        // becomes "\x09". Bytes from 0x80 up pass unchanged, so UTF-8 text keeps its characters.
        out += c < 0x20 || c == 0x7f ? Format("\\x%02x", c) : std::string(1, ch);
    }
    return out;
}

std::string figureText(const std::vector<ResultFigures>& rows, const std::string& name)
{
    // The first row with that name wins. A name with no row shows as the name and a dash, e.g.
    // "K-40 -".
    for (const ResultFigures& f : rows)
        if (f.name == name)
            return name + " " + figureWithUncertainty(f, "+/-");
    return name + " -";
}

// One measurement's cells in the listing.
std::vector<std::string> listCells(const RegisterRecord& r)
{
    const std::vector<ResultFigures> rows = resultFigures(r, "rows");
    // The cells are in the order of the header row built in registerListCommand, and
    // alignedColumns relies on that.
    return {r.recordedAt, printable(r.sampleId), printable(r.verdict),
            figureText(rows, "Cs-137") + ", " + figureText(rows, "Cs-All"),
            r.detector.empty() ? std::string("-") : printable(r.detector)};
}

// Characters, not bytes: a sample ID in UTF-8 takes the width it shows.
std::size_t shownWidth(const std::string& text)
{
    std::size_t n = 0;
    for (const char ch : text)
        n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

// Each column as wide as its widest cell, two blanks apart, so that a long
// verdict or sample ID moves its column rather than the rest of its line.
std::string alignedColumns(const std::vector<std::vector<std::string>>& lines)
{
    std::vector<std::size_t> width;
    for (const std::vector<std::string>& cells : lines) {
        // The width list grows to the longest line, so lines with fewer cells still fit.
        width.resize(std::max(width.size(), cells.size()));
        for (std::size_t i = 0; i < cells.size(); ++i)
            width[i] = std::max(width[i], shownWidth(cells[i]));
    }
    std::string out;
    for (const std::vector<std::string>& cells : lines) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out += cells[i];
            if (i + 1 < cells.size())
                out += std::string(width[i] - shownWidth(cells[i]) + 2, ' ');
        }
        out += "\n";
    }
    return out;
}

// An empty error means the register opened and its queue was delivered; any other value means the
// store must not be used.
struct Opened {
    std::unique_ptr<RegisterStore> store;
    std::string error;
};

// The register open and its queue delivered, so that what was waiting shows.
Opened openRegister(const ChosenRegister& where)
{
    // Delivery is tried only after the open succeeds. An open failure names the location; a
    // delivery failure gives the delivery's status and reason.
    Opened o{makeRegisterStore(where.location), {}};
    if (const StoreResult r = o.store->open(); !r.ok)
        o.error = where.location.describe() + ": " + r.reason;
    else if (const RecordOutcome d = deliverRegisterQueue(*o.store, where.queuePath); !d.stored)
        o.error = d.status + ": " + d.reason;
    return o;
}

std::string recordNote(const RecordOutcome& outcome, const std::string& where)
{
    // A count is added only when more than one record was delivered; 3 gives " (3 records)".
    if (outcome.stored)
        return "recorded in " + where + (outcome.delivered > 1 ? Format(" (%d records)", outcome.delivered) : "");
    return outcome.status + ": " + outcome.reason;
}

// A non-empty refused means the line is not analysed. The container is kept apart from the request
// because it goes into the record's context, not the analysis.
struct BatchLine {
    AnalyzeRequest request;
    std::string container;
    std::string refused;
};

BatchLine batchLineOf(const std::vector<std::string>& fields, const QString& folder)
{
    // Relative paths are joined to the list's folder; absolute and empty paths are kept as given.
    // With folder "/data/lists", "s1.spe" becomes "/data/lists/s1.spe".
    auto path = [&](const std::string& p) {
        return QFileInfo(p.empty() || p[0] == '/' ? QString::fromStdString(p)
                                                  : folder + "/" + QString::fromStdString(p))
            .filePath()
            .toStdString();
    };
    BatchLine b;
    // Both the sample and the background field must be present and non-empty. Fewer than two
    // fields, or either one empty, refuses the whole line.
    if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) {
        b.refused = "needs a sample and a background";
        return b;
    }
    b.request.sample = path(fields[0]);
    b.request.background = path(fields[1]);
    if (fields.size() > 2 && !fields[2].empty()) {
        // A mass that does not parse refuses the line. The fields after it are still read, but the
        // line will not be analysed.
        b.request.massKg = parseSampleMass(fields[2]);
        if (!b.request.massKg)
            b.refused = "mass '" + fields[2] + "' is not a mass in kg above 0";
    }
    if (fields.size() > 3)
        b.container = fields[3];
    // A container calibration file; empty or "factory": the factory coefficients.
    if (fields.size() > 4 && !fields[4].empty() && fields[4] != "factory")
        b.request.calibration = path(fields[4]);
    if (fields.size() > 5 && !fields[5].empty())
        b.request.interference = path(fields[5]);
    return b;
}

// A record is built only so that resultFigures can read the rows out of its analysis. The verdict
// comes from the top-level "verdict", and the three figures share one "Bq/kg" unit.
std::string batchTextLine(const std::string& sample, const std::string& analysisJson)
{
    RegisterRecord r;
    r.analysis = analysisJson;
    const std::vector<ResultFigures> rows = resultFigures(r, "rows");
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(analysisJson)).object();
    return sample + ": " + figureText(rows, "Cs-All") + ", " + figureText(rows, "Cs-137") + ", " +
           figureText(rows, "K-40") + " Bq/kg, " + o.value("verdict").toString().toStdString() + "\n";
}

} // namespace

RegisterOptions takeRegisterOptions(std::vector<std::string>& args)
{
    RegisterOptions o;
    // Both command flags are found before the loop, so a --json that comes before --register-list
    // or --analyze-batch is still taken.
    o.list = has(args, "--register-list");
    const bool batch = has(args, "--analyze-batch");
    // The loop stops at the first error. Erased arguments do not advance i; kept ones do.
    for (std::size_t i = 0; i < args.size() && o.error.empty();) {
        const std::string a = args[i];
        if (a == "--register-list" || (a == "--record") || (a == "--json" && (o.list || batch))) {
            (a == "--record" ? o.record : a == "--json" ? o.json : o.list) = true;
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (a == "--register") {
            o.error = takeValue(args, i, o.url);
        } else if (a == "--register-export") {
            o.error = takeValue(args, i, o.exportTo);
        } else if (a == "--analyze-batch") {
            o.error = takeValue(args, i, o.batch);
        } else if (o.list && (a == "--from" || a == "--to" || a == "--sample")) {
            o.error = takeValue(args, i,
                                a == "--from" ? o.filter.fromDate
                                : a == "--to" ? o.filter.toDate
                                              : o.filter.sampleText);
        } else {
            // Not ours: the argument stays in args for the program's own parser.
            ++i;
        }
    }
    if (!o.error.empty())
        return o;
    // Counts the commands asked for. Asking for both --register-list and --register-export gives
    // 2, which is refused just below.
    const int commands = int(o.list) + int(!o.exportTo.empty()) + int(!o.batch.empty());
    // The first failing check wins, so at most one error is reported.
    if (commands > 1)
        o.error = "--register-list, --register-export and --analyze-batch go one at a time";
    else if (o.record && o.batch.empty() && !has(args, "--analyze"))
        o.error = "--record goes with --analyze or --analyze-batch";
    else if (!o.url.empty() && commands == 0 && !o.record)
        o.error = "--register goes with --record, --register-list or --register-export";
    else if (commands == 1 && !args.empty())
        o.error = "unknown option '" + args.front() + "' here";
    return o;
}

std::string registerUsageText()
{
    return "  --record              with --analyze or --analyze-batch: record the result in the register\n"
           "  --register URL        the register to use: sqlite:PATH or postgresql://USER@HOST[:PORT]/DB\n"
           "                        (default: the settings' register, else a SQLite file in the data folder)\n"
           "  --register-list [--from DATE] [--to DATE] [--sample TEXT] [--json]\n"
           "                        list the recorded measurements, newest first, and exit\n"
           "  --register-export OUT.csv|OUT.json\n"
           "                        write every recorded measurement into OUT and exit\n"
           "  --analyze-batch LIST.csv [--record] [--json]\n"
           "                        analyse each line 'sample,background[,mass[,container[,calibration\n"
           "                        [,interference]]]]' of LIST.csv, one result per line\n";
}

// An empty result error means location and queuePath are set. The settings' password is applied to
// whichever URL was chosen, including one given by --register. The default location gets no
// password.
ChosenRegister chooseRegister(const std::string& url, const std::string& settingsUrl,
                              const std::string& settingsPassword)
{
    ChosenRegister c;
    const std::string chosen = url.empty() ? settingsUrl : url;
    if (chosen.empty()) {
        c.location = defaultRegisterLocation();
    } else {
        const LocationParse parsed = parseRegisterUrl(chosen);
        if (!parsed.location) {
            c.error = parsed.error;
            return c;
        }
        c.location = *parsed.location;
        c.location.password = settingsPassword;
    }
    c.queuePath = defaultQueuePath(c.location);
    return c;
}

CommandOutput registerListCommand(const ChosenRegister& where, const RegisterFilter& filter, bool json)
{
    // Opening also delivers any queued records, so they show in this listing.
    const Opened o = openRegister(where);
    if (!o.error.empty())
        return failure(o.error);
    const ListResult list = o.store->list(filter);
    if (!list.ok)
        return failure(list.reason);
    // JSON skips the table and prints the records as registerJson writes them.
    if (json)
        return {0, registerJson(list.records), {}};
    std::vector<std::vector<std::string>> lines{
        {"recorded (UTC)", "sample ID", "verdict", "activities (Bq/kg)", "detector"}};
    for (const RegisterRecord& r : list.records)
        lines.push_back(listCells(r));
    return {0, alignedColumns(lines), {}};
}

CommandOutput registerExportCommand(const ChosenRegister& where, const std::string& out)
{
    // The suffix is compared case-insensitively, so "OUT.CSV" is accepted. It is checked before
    // the register is opened, so a bad name leaves the register untouched.
    const bool json = QFileInfo(QString::fromStdString(out)).suffix().compare("json", Qt::CaseInsensitive) == 0;
    if (!json && QFileInfo(QString::fromStdString(out)).suffix().compare("csv", Qt::CaseInsensitive) != 0)
        return failure("--register-export writes OUT.csv or OUT.json, not '" + out + "'");
    const Opened o = openRegister(where);
    if (!o.error.empty())
        return failure(o.error);
    // An empty filter lists every record.
    const ListResult list = o.store->list({});
    if (!list.ok)
        return failure(list.reason);
    const std::string bytes = json ? registerJson(list.records) : registerCsv(list.records);
    // The CSV or JSON text is handed to replaceFile as raw bytes.
    const ReplaceResult w = replaceFile(out, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (!w.ok)
        return failure(out + ": " + w.reason);
    return {0, Format("%zu measurements written to %s\n", list.records.size(), out.c_str()), {}};
}

CommandOutput analyzeAndRecordCommand(const AnalyzeRequest& request, const ChosenRegister& where)
{
    // The analysis runs once as JSON to build the record. A refusal passes the analysis's own
    // output through. A zero exit with no record means the JSON could not be turned into a row.
    const RegisterEntry entry = analyzeForRegister(request, {});
    if (!entry.record)
        return entry.analysis.exitCode != 0 ? entry.analysis : failure("the analysis gave no JSON to record");
    // For text output, analyzeCommand runs a second time to print the form that was asked for.
    CommandOutput out = request.json ? entry.analysis : analyzeCommand(request);
    const std::unique_ptr<RegisterStore> store = makeRegisterStore(where.location);
    const RecordOutcome outcome = recordResult(*store, where.queuePath, *entry.record);
    // The note goes to the error text, so standard output holds only the analysis. If the record
    // was not stored, the exit code is 1 even though the result was printed.
    out.err += "detkit: " + recordNote(outcome, where.location.describe()) + "\n";
    if (!outcome.stored)
        out.exitCode = 1;
    return out;
}

CommandOutput analyzeBatchCommand(const std::string& listPath, bool json, const ChosenRegister* recordIn)
{
    QFile file(QString::fromStdString(listPath));
    if (!file.open(QIODevice::ReadOnly))
        return failure(listPath + ": " + file.errorString().toStdString());
    // Relative paths in the list are resolved against this folder, not the working directory.
    const QString folder = QFileInfo(file).absolutePath();
    CommandOutput out;
    std::vector<RegisterRecord> records;
    // The scratch is reused across lines, so it must not carry results from one line into the
    // next.
    AnalysisScratch scratch; // one state for the whole list, as new for each line
    int lineNumber = 0;
    for (const std::vector<std::string>& fields :
         parseCsv(file.readAll().replace("\r\n", "\n").replace("\n", "\r\n").toStdString())) {
        // Counts every parsed record, including the skipped ones, so reported numbers match the
        // file.
        ++lineNumber;
        // Skips blank lines, lines starting with '#', and a first line whose first field reads
        // "sample" in any case.
        if (fields.empty() || (fields.size() == 1 && fields[0].empty()) || fields[0].rfind('#', 0) == 0 ||
            (lineNumber == 1 &&
             QString::fromStdString(fields[0]).trimmed().compare("sample", Qt::CaseInsensitive) == 0))
            continue;
        const BatchLine b = batchLineOf(fields, folder);
        RegisterEntry e;
        if (b.refused.empty()) {
            AnalyzeRequest request = b.request;
            // JSON is forced so that the result can be re-printed compactly or reduced to
            // batchTextLine's figures.
            request.json = true;
            e.analysis = analyzeReusing(request, scratch);
            // A record is built only when recording was asked for and the analysis succeeded.
            if (e.analysis.exitCode == 0 && recordIn)
                e.record = registerRecordOf(request, e.analysis.out, {{}, {}, b.container});
        }
        std::string reason = b.refused;
        // Uses the analysis's error text with trailing newlines cut and a leading "detkit: " (8
        // characters) dropped. "detkit: no such file\n" becomes "no such file".
        if (reason.empty() && e.analysis.exitCode != 0)
            reason = e.analysis.err.substr(0, e.analysis.err.find_last_not_of('\n') + 1)
                         .substr(e.analysis.err.rfind("detkit: ", 0) == 0 ? 8 : 0);
        const std::string name = fields[0];
        if (!reason.empty()) {
            // A refused line sets exit code 1, but the remaining lines are still analysed.
            out.exitCode = 1;
            out.out += json ? QJsonDocument(QJsonObject{{"line", lineNumber},
                                                        {"sample", QString::fromStdString(name)},
                                                        {"error", QString::fromStdString(reason)}})
                                      .toJson(QJsonDocument::Compact)
                                      .toStdString() +
                                  "\n"
                            : Format("line %d: %s: refused: %s\n", lineNumber, name.c_str(), reason.c_str());
            continue;
        }
        // The analysis JSON is re-serialised compactly, one object per line.
        out.out += json ? QJsonDocument::fromJson(QByteArray::fromStdString(e.analysis.out))
                                  .toJson(QJsonDocument::Compact)
                                  .toStdString() +
                              "\n"
                        : batchTextLine(name, e.analysis.out);
        if (e.record)
            records.push_back(std::move(*e.record));
    }
    // All good lines are recorded together in one call after the list ends. Refused lines do not
    // stop the others from being recorded. If no line succeeded, nothing is written.
    if (recordIn && !records.empty()) {
        const std::unique_ptr<RegisterStore> store = makeRegisterStore(recordIn->location);
        const RecordOutcome outcome = recordResults(*store, recordIn->queuePath, records);
        out.err += "detkit: " + recordNote(outcome, recordIn->location.describe()) + "\n";
        if (!outcome.stored)
            out.exitCode = 1;
    }
    return out;
}

} // namespace detkit
