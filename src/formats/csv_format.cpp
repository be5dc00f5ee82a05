// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/csv_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "formats/calibration_fit.h"
#include "formats/text_numbers.h"

namespace detkit {

namespace {

enum class Column { channel, energy, counts };

// Splits one CSV line into fields; quotes as in RFC 4180 ("" is a quote).
bool splitCsv(std::string_view line, std::vector<std::string>& fields)
{
    fields.clear();
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && std::string(trimmed(field)).empty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            field.clear();
        } else if (c == ',') {
            fields.push_back(wasQuoted ? field : std::string(trimmed(field)));
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    if (quoted)
        return false;
    fields.push_back(wasQuoted ? field : std::string(trimmed(field)));
    return true;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The role of a named column, or nothing. A unit in brackets must be keV for
// the energy and is ignored for the others.
std::optional<Column> columnNamed(std::string_view name)
{
    std::string n = lower(trimmed(name));
    std::string unit;
    if (const auto open = n.find_first_of("(["); open != std::string::npos) {
        const auto close = n.find_first_of(")]", open);
        unit = std::string(trimmed(
            std::string_view(n).substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1)));
        n = std::string(trimmed(std::string_view(n).substr(0, open)));
    }
    if (n == "channel" || n == "ch" || n == "chan" || n == "channels")
        return Column::channel;
    if ((n == "energy" || n == "e") && (unit.empty() || unit == "kev"))
        return Column::energy;
    if (n == "counts" || n == "count" || n == "data")
        return Column::counts;
    return std::nullopt;
}

// Half a unit of the last digit a number is printed with: "2.50" is good to
// 0.005, "1.2346e+03" to 0.05, "1200" to 0.5.
double halfLastDigit(std::string_view token)
{
    int decimals = 0;
    const auto dot = token.find('.');
    std::size_t i = dot == std::string_view::npos ? token.size() : dot + 1;
    for (; dot != std::string_view::npos && i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i)
        ++decimals;
    int exponent = 0;
    if (const auto e = token.find_first_of("eE"); e != std::string_view::npos)
        exponent = static_cast<int>(parseReal(token.substr(e + 1)).value_or(0));
    return 0.5 * std::pow(10.0, exponent - decimals);
}

struct EnergyPoint {
    double channel;
    double energy;
    double halfDigit; // half a unit of the value's last printed digit
    std::size_t line;
};

// The calibration the energy column describes, or the reason it describes
// none. Each energy is judged against its own printed precision, plus a
// twentieth of a channel.
std::optional<std::vector<double>> fitEnergies(const std::vector<EnergyPoint>& p, std::string& error)
{
    if (p.size() < 2)
        return std::vector<double>{};
    const double step = (p.back().energy - p.front().energy) / (p.back().channel - p.front().channel);
    if (!(step > 0)) {
        error = lineRef(p.back().line) + "energies do not rise with the channel";
        return std::nullopt;
    }
    std::vector<CalibrationPoint> points;
    points.reserve(p.size());
    for (const EnergyPoint& e : p)
        points.push_back({e.channel, e.energy, 0.05 * step + e.halfDigit});
    const CalibrationFit fit = fitLineOrParabola(points);
    if (fit.coefficients)
        return fit.coefficients;
    error = lineRef(p[fit.worst].line) + "the energies do not follow a calibration line or parabola";
    return std::nullopt;
}

struct CsvReader {
    SpectrumRecord record;
    bool calibrationGiven = false;
    bool nominal = false;
    std::string error;

    bool metaLine(std::string_view line, std::size_t index)
    {
        std::vector<std::string> f;
        if (!splitCsv(line, f)) {
            error = lineRef(index) + "a quote is not closed";
            return false;
        }
        if (f.empty())
            return true;
        if (trimmed(line) == kNominalCalibrationRemark) {
            nominal = true;
            return true;
        }
        const std::string key = lower(f[0]);
        auto number = [&](std::size_t i, double& out, const char* what) {
            const auto v = i < f.size() ? parseReal(f[i]) : std::nullopt;
            if (!v || *v < 0) {
                error = lineRef(index) + what + " is not a number of seconds";
                return false;
            }
            out = *v;
            return true;
        };
        if (key == "live time (s)") {
            for (std::size_t i = 0; i + 1 < f.size(); i += 2) {
                const std::string k = lower(f[i]);
                if (k == "live time (s)" && !number(i + 1, record.liveTime, "live time"))
                    return false;
                if (k == "real time (s)" && !number(i + 1, record.realTime, "real time"))
                    return false;
                if (k == "preset time (s)" && !number(i + 1, record.presetTime, "preset time"))
                    return false;
                if (k == "start") {
                    record.start = parseIsoDateTime(f[i + 1]);
                    if (!record.start) {
                        error = lineRef(index) + "start is not yyyy-mm-ddThh:mm:ss";
                        return false;
                    }
                }
            }
        } else if (key == "calibration (kev)") {
            record.calibration.clear();
            for (std::size_t i = 1; i < f.size(); ++i) {
                const auto v = parseReal(f[i]);
                if (!v) {
                    error = lineRef(index) + "calibration term is not a number";
                    return false;
                }
                record.calibration.push_back(*v);
            }
            calibrationGiven = true;
        } else if (key == "sample id" && f.size() > 1) {
            record.sampleId = f[1];
        } else if (key == "comment" && f.size() > 1) {
            record.title = f[1];
        }
        return true;
    }
};

bool allNumbers(const std::vector<std::string>& fields)
{
    return std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return parseReal(f).has_value(); });
}

// Whether a first column counts up by one from a whole number.
bool looksLikeChannels(const std::vector<std::vector<std::string>>& rows)
{
    double expected = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto v = parseReal(rows[i][0]);
        if (!v || std::trunc(*v) != *v || (i > 0 && *v != expected))
            return false;
        expected = *v + 1;
    }
    return true;
}

// The rows of values of a CSV file, with the line each came from, and the
// columns its header names (none without a header).
struct CsvTable {
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> rowLines;
    std::vector<std::string> notes;
};

bool allColumnNames(const std::vector<std::string>& fields)
{
    return std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return columnNamed(f).has_value(); });
}

// A line of column names: the header, allowed once and before the counts.
// Returns why the file is refused, empty when it is not.
std::string takeHeader(const std::vector<std::string>& fields, std::size_t i, CsvTable& t)
{
    if (!t.columns.empty() || !t.rows.empty())
        return lineRef(i) + (t.rows.empty() ? "a second header line" : "a value is not a number");
    for (const auto& name : fields) {
        const auto c = columnNamed(name);
        if (!c)
            return lineRef(i) + "column '" + name + "' is not channel, energy or counts";
        t.columns.push_back(*c);
    }
    return {};
}

// The '#' lines (to the reader) and the lines of names and numbers, in file
// order, up to the end or a second spectrum. Returns the refusal, if any.
std::string readTable(const std::vector<std::string_view>& lines, CsvReader& reader, CsvTable& t)
{
    std::vector<std::string> fields;
    // '#' lines after the counts: the end of this spectrum, or the start of a second one.
    std::vector<std::size_t> trailing;
    const auto takeTrailing = [&]() -> std::string {
        for (const std::size_t k : trailing)
            if (!reader.metaLine(trimmed(lines[k]).substr(1), k))
                return reader.error;
        trailing.clear();
        return {};
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (line.empty())
            continue;
        if (line.front() == '#') {
            if (!t.rows.empty())
                trailing.push_back(i);
            else if (!reader.metaLine(line.substr(1), i))
                return reader.error;
            continue;
        }
        if (!splitCsv(line, fields))
            return lineRef(i) + "a quote is not closed";
        if (!allNumbers(fields)) {
            if (!t.rows.empty() && allColumnNames(fields)) {
                const std::size_t start = trailing.empty() ? i : trailing.front();
                t.notes.push_back("a second spectrum starts at line " + std::to_string(start + 1) +
                                  "; only one is read");
                return {};
            }
            if (std::string why = takeHeader(fields, i, t); !why.empty())
                return why;
            continue;
        }
        if (t.rows.size() == kMaxRecordChannels)
            return lineRef(i) + "more than " + std::to_string(kMaxRecordChannels) + " channels";
        // A '#' line among the counts still belongs to them.
        if (std::string why = takeTrailing(); !why.empty())
            return why;
        t.rows.push_back(fields);
        t.rowLines.push_back(i);
    }
    return takeTrailing();
}

// Every row as wide as the header (or the first row), and without a header
// the columns its width stands for. Returns the refusal, if any.
std::string settleColumns(CsvTable& t)
{
    const std::size_t width = t.columns.empty() ? t.rows.front().size() : t.columns.size();
    for (std::size_t r = 0; r < t.rows.size(); ++r)
        if (t.rows[r].size() != width)
            return lineRef(t.rowLines[r]) + std::to_string(t.rows[r].size()) + " values where " +
                   std::to_string(width) + " were expected";
    if (t.columns.empty()) {
        if (width == 3)
            t.columns = {Column::channel, Column::energy, Column::counts};
        else if (width == 2)
            t.columns = {looksLikeChannels(t.rows) ? Column::channel : Column::energy, Column::counts};
    }
    const auto countOf = [&](Column c) { return std::count(t.columns.begin(), t.columns.end(), c); };
    if ((width != 2 && width != 3) || countOf(Column::counts) != 1 || countOf(Column::channel) > 1 ||
        countOf(Column::energy) > 1 || (width == 3 && countOf(Column::channel) != 1))
        return lineRef(t.rowLines.front()) + "expected channel,counts / energy,counts / channel,energy,counts";
    return {};
}

// A channel number: whole, in range and the one after the row before; the
// first one leaves the channels below it empty. Returns the refusal, if any.
std::string takeChannel(const std::string& v, std::optional<double>& nextChannel, SpectrumRecord& rec)
{
    const double ch = *parseReal(v);
    if (std::trunc(ch) != ch || ch < 0 || (nextChannel && ch != *nextChannel) ||
        ch >= static_cast<double>(kMaxRecordChannels))
        return "channel " + v +
               (nextChannel ? " where " + realText(*nextChannel) + " was expected" : " is not a channel number");
    if (!nextChannel)
        rec.counts.assign(static_cast<std::size_t>(ch), 0);
    nextChannel = ch + 1;
    return {};
}

// The counts of every row into `rec`, and each row's energy with the
// channel it belongs to. Returns the refusal, if any.
std::string takeRows(const CsvTable& t, SpectrumRecord& rec, std::vector<EnergyPoint>& energies)
{
    // The channel first: it decides where a row's count goes.
    std::vector<std::size_t> order(t.columns.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_partition(order.begin(), order.end(), [&](std::size_t k) { return t.columns[k] == Column::channel; });
    std::optional<double> nextChannel;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        std::string why;
        for (const std::size_t k : order) {
            const std::string& v = t.rows[r][k];
            if (t.columns[k] == Column::counts) {
                const auto count = parseCount(v, why);
                if (!count)
                    return lineRef(t.rowLines[r]) + why;
                rec.counts.push_back(*count);
            } else if (t.columns[k] == Column::channel) {
                if (why = takeChannel(v, nextChannel, rec); !why.empty())
                    return lineRef(t.rowLines[r]) + why;
            } else {
                energies.push_back({0, *parseReal(v), halfLastDigit(v), t.rowLines[r]});
            }
        }
        if (!energies.empty())
            energies.back().channel = static_cast<double>(rec.counts.size() - 1);
    }
    return {};
}

} // namespace

FormatReadResult readCsv(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxFormatFileBytes)
        return formatRefusal("file is larger than " + std::to_string(kMaxFormatFileBytes) + " bytes");
    std::string error;
    std::string_view text = textOf(bytes, error);
    if (!error.empty())
        return formatRefusal(error);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3); // a byte-order mark, as spreadsheets write

    CsvReader reader;
    CsvTable table;
    if (std::string why = readTable(splitLines(text), reader, table); !why.empty())
        return formatRefusal(why);
    if (table.rows.empty())
        return formatRefusal("no counts");
    if (std::string why = settleColumns(table); !why.empty())
        return formatRefusal(why);
    SpectrumRecord& rec = reader.record;
    std::vector<EnergyPoint> energies;
    if (std::string why = takeRows(table, rec, energies); !why.empty())
        return formatRefusal(why);
    if (rec.counts.size() > kMaxRecordChannels)
        return formatRefusal("more than " + std::to_string(kMaxRecordChannels) + " channels");
    if (!reader.calibrationGiven) {
        const auto fitted = fitEnergies(energies, error);
        if (!fitted)
            return formatRefusal(error);
        rec.calibration = *fitted;
    }
    if (std::string why = checkRecord(rec); !why.empty())
        return formatRefusal(why);
    if (reader.nominal)
        dropNominalCalibration(rec);
    FormatReadResult out;
    out.ok = true;
    out.spectra.push_back(std::move(rec));
    out.notes = std::move(table.notes);
    return out;
}

} // namespace detkit
