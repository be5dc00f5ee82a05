// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/spe_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "formats/text_numbers.h"

namespace detkit {

namespace {

constexpr std::string_view kSampleIdRemark = "SAMPLE ID# ";
constexpr std::string_view kPresetRemark = "PRESET TIME# "; // seconds

// One $ block: its name without '$' and ':', the index of its header line, and every raw line up
// to the next header. These are views, so the text they point into must outlive the Block.
struct Block {
    std::string_view name;
    std::size_t headerLine = 0; // index of the "$NAME:" line
    std::vector<std::string_view> lines;
};

// "$NAME:" with NAME in capitals, digits and '_': the line that opens a block.
// Any other line, '$' or not, belongs to the block it stands in (a title may
// well begin with '$').
bool isBlockHeader(std::string_view line)
{
    // A header needs at least three characters, '$', one name character and ':', so "$:" alone
    // opens no block.
    if (line.size() < 3 || line.front() != '$' || line.back() != ':')
        return false;
    // Only the characters between '$' and ':' are checked. "$MEAS_TIM:" passes; "$Data:" and "$ROI
    // 1:" fail and stay plain lines.
    for (const char c : line.substr(1, line.size() - 2))
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// A text as one line of a block that can never be read as a block header.
std::string textLine(std::string_view text)
{
    // If the flattened text would read as a header, such as a title "$DATA:", its first '$'
    // becomes a space (" DATA:"). The reader then keeps it as a line of its block instead of
    // opening a new one. The find cannot miss, because a header always holds a '$'.
    std::string line = oneLine(text);
    if (isBlockHeader(trimmed(line)))
        line[line.find('$')] = ' ';
    return line;
}

// Splits the file into $ blocks; the text before the first block must be blank.
bool splitBlocks(const std::vector<std::string_view>& lines, std::vector<Block>& blocks, std::string& error)
{
    // A header starts a new Block that collects every later line until the next header. A
    // non-blank line before the first header refuses the file with that line's reference.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (isBlockHeader(line)) {
            blocks.push_back({line.substr(1, line.size() - 2), i, {}});
        } else if (blocks.empty()) {
            if (!line.empty()) {
                error = lineRef(i) + "text before the first $ block";
                return false;
            }
        } else {
            // Every line, blank ones included, is kept untrimmed, so lineOf can map index k back
            // to file line headerLine + 1 + k.
            blocks.back().lines.push_back(lines[i]);
        }
    }
    return true;
}

// The index in the file of line `k` of a block.
std::size_t lineOf(const Block& b, std::size_t k)
{
    return b.headerLine + 1 + k;
}

// The first line of a block that is not blank, or nothing.
std::optional<std::size_t> firstContent(const Block& b)
{
    for (std::size_t k = 0; k < b.lines.size(); ++k)
        if (!trimmed(b.lines[k]).empty())
            return k;
    return std::nullopt;
}

// Needs exactly two whitespace-separated parts of 10 and 8 characters, with '/' and ':' at fixed
// places. Any other layout, a non-digit, or a value validDateTime rejects gives nothing.
std::optional<DateTime> parseSpeDate(std::string_view text)
{
    // mm/dd/yyyy hh:mm:ss
    const auto parts = splitWhitespace(text);
    if (parts.size() != 2 || parts[0].size() != 10 || parts[1].size() != 8 || parts[0][2] != '/' ||
        parts[0][5] != '/' || parts[1][2] != ':' || parts[1][5] != ':')
        return std::nullopt;
    // Accepts digits only, with no sign or space. The fields are at most four digits, so v cannot
    // overflow an int.
    auto number = [](std::string_view s) -> std::optional<int> {
        int v = 0;
        for (char c : s) {
            if (c < '0' || c > '9')
                return std::nullopt;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    const auto mo = number(parts[0].substr(0, 2)), d = number(parts[0].substr(3, 2)), y = number(parts[0].substr(6));
    const auto h = number(parts[1].substr(0, 2)), mi = number(parts[1].substr(3, 2)), s = number(parts[1].substr(6));
    if (!mo || !d || !y || !h || !mi || !s)
        return std::nullopt;
    // The file gives month first, but the DateTime is built year, month, day, hour, minute,
    // second.
    const DateTime t{*y, *mo, *d, *h, *mi, *s};
    if (!validDateTime(t))
        return std::nullopt;
    return t;
}

// Gathers the record and both raw calibrations while readKnownBlocks feeds it blocks. Each reading
// method returns false with error set. readSpe chooses between enerFit and mcaCal only after all
// blocks are read.
struct SpeReader {
    SpectrumRecord record;
    std::vector<double> enerFit;
    std::vector<double> mcaCal;
    bool nominal = false;
    std::string error;

    bool data(const Block& b)
    {
        // The first non-blank line must be "first last". Counts follow on any later lines, any
        // number per line.
        const auto head = firstContent(b);
        if (!head) {
            error = lineRef(b.headerLine) + "$DATA has no \"first last\" line";
            return false;
        }
        const auto range = splitWhitespace(b.lines[*head]);
        std::string why;
        const auto first = range.size() == 2 ? parseCount(range[0], why) : std::nullopt;
        const auto last = range.size() == 2 ? parseCount(range[1], why) : std::nullopt;
        // first must be at least 0 and last at least first. For example, "0 1023" announces 1024
        // counts.
        if (!first || !last || *first < 0 || *last < *first) {
            error = lineRef(lineOf(b, *head)) + "$DATA needs \"first last\" channel numbers";
            return false;
        }
        // Bounds the record before anything is allocated, since counts are reserved up to last +
        // 1.
        if (static_cast<std::size_t>(*last) >= kMaxRecordChannels) {
            error = lineRef(lineOf(b, *head)) + "last channel " + std::to_string(*last) + ": at most " +
                    std::to_string(kMaxRecordChannels) + " channels are read";
            return false;
        }
        const auto expected = static_cast<std::size_t>(*last - *first + 1);
        // Channels below first are filled with zeros, so a count's index equals its channel
        // number. For example, "10 19" gives 10 zeros, then 10 counts, 20 channels in all.
        record.counts.assign(static_cast<std::size_t>(*first), 0);
        record.counts.reserve(static_cast<std::size_t>(*last) + 1);
        for (std::size_t k = *head + 1; k < b.lines.size(); ++k) {
            for (const std::string_view token : splitWhitespace(b.lines[k])) {
                // Refuses at the first token past channel last, so surplus counts never grow the
                // vector beyond what was announced.
                if (record.counts.size() == static_cast<std::size_t>(*last) + 1) {
                    error = lineRef(lineOf(b, k)) + "more counts than \"" + std::to_string(*first) + " " +
                            std::to_string(*last) + "\" announce";
                    return false;
                }
                const auto count = parseCount(token, why);
                if (!count) {
                    error = lineRef(lineOf(b, k)) + why;
                    return false;
                }
                record.counts.push_back(*count);
            }
        }
        // The zero padding is left out of got, so too few counts are refused here. Too many were
        // already refused in the loop.
        const std::size_t got = record.counts.size() - static_cast<std::size_t>(*first);
        if (got != expected) {
            error = lineRef(b.headerLine) + "$DATA holds " + std::to_string(got) + " counts, \"first last\" announce " +
                    std::to_string(expected);
            return false;
        }
        return true;
    }

    // Parses tokens up to the first non-number. Requiring both out and tokens to hold exactly want
    // values refuses a missing value, an extra token and a non-number alike.
    bool numbersLine(const Block& b, std::size_t k, std::vector<double>& out, std::size_t want, const char* what)
    {
        const auto tokens = splitWhitespace(b.lines[k]);
        out.clear();
        for (const auto token : tokens) {
            const auto v = parseReal(token);
            if (!v)
                break;
            out.push_back(*v);
        }
        if (out.size() != want || tokens.size() != want) {
            error = lineRef(lineOf(b, k)) + what;
            return false;
        }
        return true;
    }

    bool measTim(const Block& b)
    {
        const auto k = firstContent(b);
        std::vector<double> times;
        // A blank block is reported at its header line. A bad line already had its own line
        // reference set by numbersLine.
        if (!k || !numbersLine(b, *k, times, 2, "$MEAS_TIM needs \"live real\" in seconds"))
            return !k ? fail(b, "$MEAS_TIM needs \"live real\" in seconds") : false;
        // The order is live then real, the reverse of how SpectrumRecord names them elsewhere.
        record.liveTime = times[0];
        record.realTime = times[1];
        return true;
    }

    bool dateMea(const Block& b)
    {
        const auto k = firstContent(b);
        if (!k)
            return true; // an empty date block: no date
        // A blank block leaves start empty, but a present date that does not parse refuses the
        // file.
        record.start = parseSpeDate(trimmed(b.lines[*k]));
        if (!record.start) {
            error = lineRef(lineOf(b, *k)) + "date is not mm/dd/yyyy hh:mm:ss";
            return false;
        }
        return true;
    }

    // "offset gain [quadratic ...]": as many terms as the writer fitted.
    bool enerFitBlock(const Block& b)
    {
        const auto k = firstContent(b);
        if (!k)
            return true;
        const auto tokens = splitWhitespace(b.lines[*k]);
        enerFit.clear();
        for (const auto token : tokens) {
            const auto v = parseReal(token);
            // Caps the terms at 16, the same limit mcaCalBlock sets on its term count.
            if (!v || enerFit.size() == 16) {
                error = lineRef(lineOf(b, *k)) + "$ENER_FIT needs \"offset gain\" and optional higher terms";
                return false;
            }
            enerFit.push_back(*v);
        }
        return true;
    }

    bool mcaCalBlock(const Block& b)
    {
        const auto k = firstContent(b);
        if (!k)
            return true;
        std::string why;
        const auto n = parseCount(b.lines[*k], why);
        // The announced count must be 1 to 16, and the terms must stand on the very next line.
        if (!n || *n < 1 || *n > 16) {
            error = lineRef(lineOf(b, *k)) + "$MCA_CAL needs the number of terms";
            return false;
        }
        if (*k + 1 >= b.lines.size()) {
            error = lineRef(lineOf(b, *k)) + "$MCA_CAL has no terms";
            return false;
        }
        const auto tokens = splitWhitespace(b.lines[*k + 1]);
        const auto want = static_cast<std::size_t>(*n);
        // The line holds n terms, optionally followed by a unit token. For example, a count of 3
        // allows "-1.2 0.5 1e-6 keV" or the same without "keV".
        if (tokens.size() != want && tokens.size() != want + 1) {
            error = lineRef(lineOf(b, *k + 1)) + "$MCA_CAL announces " + std::to_string(want) + " terms";
            return false;
        }
        // Each term is scaled to keV: MeV times 1000, eV times 0.001. With no unit, keV is
        // assumed. Scaling every coefficient scales the whole polynomial.
        double scale = 1.0;
        if (tokens.size() == want + 1) {
            const std::string_view unit = tokens.back();
            if (unit == "keV" || unit == "KEV" || unit == "kev")
                scale = 1.0;
            else if (unit == "MeV" || unit == "MEV")
                scale = 1000.0;
            else if (unit == "eV" || unit == "EV")
                scale = 0.001;
            else {
                error =
                    lineRef(lineOf(b, *k + 1)) + "calibration unit '" + std::string(unit) + "' is not eV, keV or MeV";
                return false;
            }
        }
        mcaCal.clear();
        for (std::size_t t = 0; t < want; ++t) {
            const auto v = parseReal(tokens[t]);
            if (!v) {
                error = lineRef(lineOf(b, *k + 1)) + "calibration term is not a number";
                return false;
            }
            mcaCal.push_back(*v * scale);
        }
        return true;
    }

    void remarks(const Block& b)
    {
        // Only three remark forms are read and any other line is ignored. A repeated remark
        // overwrites the earlier one, and a preset that is not a number becomes 0.
        for (const auto line : b.lines) {
            const auto t = trimmed(line);
            if (t.substr(0, kSampleIdRemark.size()) == kSampleIdRemark)
                record.sampleId = std::string(trimmed(t.substr(kSampleIdRemark.size())));
            else if (t.substr(0, kPresetRemark.size()) == kPresetRemark)
                record.presetTime = parseReal(t.substr(kPresetRemark.size())).value_or(0);
            else if (t == kNominalCalibrationRemark)
                nominal = true;
        }
    }

    bool fail(const Block& b, const char* why)
    {
        error = lineRef(b.headerLine) + why;
        return false;
    }
};

// Every block readSpe needs, each read once into `reader`; returns why the
// file is refused.
std::string readKnownBlocks(const std::vector<Block>& blocks, SpeReader& reader)
{
    // Names of the known blocks met so far. A second known block refuses the file, while unknown
    // blocks may repeat freely.
    std::vector<std::string_view> seen;
    for (const Block& b : blocks) {
        const bool known = b.name == "DATA" || b.name == "MEAS_TIM" || b.name == "DATE_MEA" || b.name == "ENER_FIT" ||
                           b.name == "MCA_CAL" || b.name == "SPEC_ID" || b.name == "SPEC_REM";
        if (!known)
            continue; // $ROI, $PRESETS, $SHAPE_CAL and the like are not needed here
        for (const auto name : seen)
            if (name == b.name)
                return lineRef(b.headerLine) + "a second $" + std::string(b.name) + " block";
        seen.push_back(b.name);

        // $SPEC_ID and $SPEC_REM cannot fail, so ok stays true for them.
        bool ok = true;
        if (b.name == "DATA")
            ok = reader.data(b);
        else if (b.name == "MEAS_TIM")
            ok = reader.measTim(b);
        else if (b.name == "DATE_MEA")
            ok = reader.dateMea(b);
        else if (b.name == "ENER_FIT")
            ok = reader.enerFitBlock(b);
        else if (b.name == "MCA_CAL")
            ok = reader.mcaCalBlock(b);
        else if (b.name == "SPEC_ID") {
            if (const auto k = firstContent(b))
                reader.record.title = std::string(trimmed(b.lines[*k]));
        } else
            reader.remarks(b);
        if (!ok)
            return reader.error;
    }
    // $DATA is the only block required; every other known block may be absent.
    bool haveData = false;
    for (const auto name : seen)
        haveData = haveData || name == "DATA";
    if (!haveData)
        return "no $DATA block";
    return {};
}

// Whether two calibrations give the same energy, to a millionth, at every
// channel edge: the same polynomial written with other terms or digits.
bool sameEnergies(const std::vector<double>& a, const std::vector<double>& b, std::size_t channels)
{
    // Compares at channels + 1 edges, x = -0.5 up to channels - 0.5. The tolerance is relative
    // 1e-6, or an absolute 1e-6 below 1 keV; at 1000 keV, 0.001 keV may differ. The negated test
    // also counts a NaN as a disagreement.
    for (std::size_t i = 0; i <= channels; ++i) {
        const double x = static_cast<double>(i) - 0.5;
        const double ea = calibrationEnergy(a, x), eb = calibrationEnergy(b, x);
        if (!(std::fabs(ea - eb) <= 1e-6 * std::max({1.0, std::fabs(ea), std::fabs(eb)})))
            return false;
    }
    return true;
}

} // namespace

FormatReadResult readSpe(std::span<const std::uint8_t> bytes)
{
    // The size is checked before the bytes are decoded as text.
    if (bytes.size() > kMaxFormatFileBytes)
        return formatRefusal("file is larger than " + std::to_string(kMaxFormatFileBytes) + " bytes");
    std::string error;
    const std::string_view text = textOf(bytes, error);
    if (!error.empty())
        return formatRefusal(error);
    std::vector<Block> blocks;
    if (!splitBlocks(splitLines(text), blocks, error))
        return formatRefusal(error);
    SpeReader reader;
    if (std::string why = readKnownBlocks(blocks, reader); !why.empty())
        return formatRefusal(why);

    // An all-zero block means "not calibrated" to the programs that write one.
    const auto mca = trimCalibration(reader.mcaCal);
    const auto fit = trimCalibration(reader.enerFit);
    // $MCA_CAL wins whenever it keeps terms after trimming, and $ENER_FIT is used otherwise. With
    // neither, the calibration stays empty.
    reader.record.calibration = mca.empty() ? fit : mca;
    FormatReadResult r;
    // A disagreement only adds a note and never refuses the file. It is checked over the channels
    // $DATA gave.
    if (!mca.empty() && !fit.empty() && !sameEnergies(mca, fit, reader.record.channels()))
        r.notes.push_back("$ENER_FIT and $MCA_CAL disagree: the $MCA_CAL calibration is taken");
    // checkRecord sees the record with its chosen calibration. A nominal calibration is dropped
    // only after that check passes.
    if (std::string why = checkRecord(reader.record); !why.empty())
        return formatRefusal(why);
    if (reader.nominal)
        dropNominalCalibration(reader.record);
    r.ok = true;
    r.spectra.push_back(std::move(reader.record));
    return r;
}

// Writes records.front() only; oneSpectrumNotes supplies any note about records left out.
EncodeResult encodeSpe(std::span<const SpectrumRecord> records)
{
    if (records.empty())
        return encodeRefusal("no spectrum to write");
    const SpectrumRecord& r = records.front();
    std::vector<std::string> notes = oneSpectrumNotes(records.size(), "an SPE file");

    const char* eol = "\r\n";
    std::string out;
    // Writes the blocks in this order: $SPEC_ID, $SPEC_REM, $DATE_MEA (only with a start time),
    // $MEAS_TIM, $DATA, then both calibration blocks. Titles and sample IDs pass through textLine
    // so they cannot open a block.
    out += "$SPEC_ID:" + std::string(eol) + textLine(r.title) + eol;
    out += "$SPEC_REM:" + std::string(eol);
    if (!r.sampleId.empty())
        out += textLine(std::string(kSampleIdRemark) + r.sampleId) + eol;
    if (r.presetTime > 0)
        out += std::string(kPresetRemark) + fixedText(r.presetTime) + eol;
    bool nominal = false;
    // calibrationToWrite sets nominal. The remark written for it lets readSpe drop that
    // calibration again on reading.
    const std::vector<double> calibration = calibrationToWrite(r, nominal);
    if (nominal)
        out += std::string(kNominalCalibrationRemark) + eol;
    out += "AP# detkit " DETKIT_VERSION + std::string(eol);
    if (r.start) {
        char date[40];
        // Month, day, year order, matching what parseSpeDate reads back.
        std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d:%02d", r.start->month, r.start->day, r.start->year,
                      r.start->hour, r.start->minute, r.start->second);
        out += "$DATE_MEA:" + std::string(eol) + date + eol;
    }
    out += "$MEAS_TIM:" + std::string(eol) + fixedText(r.liveTime) + " " + fixedText(r.realTime) + eol;
    // The data always start at channel 0, with one count per line.
    out += "$DATA:" + std::string(eol) + "0 " + std::to_string(r.channels() - 1) + eol;
    for (const std::int32_t c : r.counts) {
        char line[16];
        // Each count is right-aligned in 8 columns. The 16-byte buffer holds any 32-bit value with
        // its sign.
        std::snprintf(line, sizeof line, "%8d", static_cast<int>(c));
        out += line;
        out += eol;
    }
    if (!calibration.empty()) {
        // "offset gain" and any higher terms: the same polynomial as $MCA_CAL.
        std::vector<double> fit = calibration;
        // Padded to at least offset and gain. For example, a single term [5] writes "5 0".
        fit.resize(std::max<std::size_t>(fit.size(), 2), 0.0);
        out += "$ENER_FIT:" + std::string(eol);
        for (std::size_t k = 0; k < fit.size(); ++k)
            out += (k == 0 ? "" : " ") + realText(fit[k]);
        out += eol;
        // At least the quadratic term: the form most readers expect.
        std::vector<double> terms = calibration;
        // Padded to at least three terms. For example, [0, 3] writes a count of "3", then "0 3 0
        // keV". Every term is followed by a space, so the unit stands as the extra token
        // mcaCalBlock accepts.
        terms.resize(std::max<std::size_t>(terms.size(), 3), 0.0);
        out += "$MCA_CAL:" + std::string(eol) + std::to_string(terms.size()) + eol;
        for (const double t : terms)
            out += realText(t) + " ";
        out += "keV" + std::string(eol);
    }
    return encodedText(out, std::move(notes));
}

} // namespace detkit
