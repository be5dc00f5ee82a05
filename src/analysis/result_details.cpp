// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/result_details.h"

#include <algorithm>
#include <cmath>

#include "analysis/activity_evaluation.h"
#include "analysis/shown_activities.h"
#include "platform/format.h"

namespace detkit {

namespace {

// Builds the details of the calculation on display: the block's four rows recomputed from the
// loaded sample and background spectra, with their decision thresholds, detection limits and
// intervals, and the screening verdict against a category's limit. resultDetails checks the limit
// first, then whether there is a calculation to detail, then builds the rows. The table, JSON and
// counting-time functions only read the ResultDetails it returns, showing d.reason or empty rows
// when d.ok is false.
constexpr int kLoadedChannels = 2048;

// Holds a window's range in loaded channels and the gross and background counts summed over that
// range.
struct RawWindow {
    std::array<int, 2> channels;
    double gross = 0;
    double background = 0;
};

// Compressed channels lo .. hi are loaded channels 2 lo .. 2 hi + 1.
RawWindow rawWindow(const SharedState& s, std::size_t entry)
{
    const RoiEntry& e = s.RoiTable[entry];
    // Compressed channels 700..720 become loaded channels 1400..1441; clamping keeps a bad ROI
    // limit inside the 2048 loaded channels.
    RawWindow r{
        {std::clamp(2 * e.lowCh, 0, kLoadedChannels - 1), std::clamp(2 * e.highCh + 1, 0, kLoadedChannels - 1)}};
    for (int c = r.channels[0]; c <= r.channels[1]; ++c) {
        r.gross += s.AnalysisSources[0].loaded.counts[static_cast<std::size_t>(c)];
        r.background += s.AnalysisSources[1].loaded.counts[static_cast<std::size_t>(c)];
    }
    return r;
}

} // namespace

std::string jsonNumber(double x)
{
    // JSON has no NaN or infinity, so those become null; %.10g keeps ten significant digits.
    return std::isfinite(x) ? Format("%.10g", x) : "null";
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Only the quote, the backslash and control characters are escaped; bytes from 0x80 up
        // pass through unchanged.
        if (c == '"' || c == '\\')
            out += {'\\', ch};
        else if (c < 0x20)
            out += Format("\\u%04x", c);
        else
            out += ch;
    }
    return out + "\"";
}

namespace {

std::string number(double x)
{
    return jsonNumber(x);
}

std::string optionalNumber(const std::optional<double>& x)
{
    return x ? number(*x) : "null";
}

// Writes the two-element interval as a JSON array, or null when there is none.
std::string pair(const std::optional<std::array<double, 2>>& p)
{
    return p ? "[" + number((*p)[0]) + ", " + number((*p)[1]) + "]" : "null";
}

std::string yesNo(bool b)
{
    return b ? "yes" : "no";
}

} // namespace

std::string calibrationLabel(const CalibrationInUse& c)
{
    if (!c.active)
        return kFactoryCalibration;
    // The date and file parts are left out when empty.
    return "container \"" + c.container + "\"" + (c.date.empty() ? std::string() : ", " + c.date) +
           (c.file.empty() ? std::string() : " (" + c.file + ")");
}

std::string calibrationJson(const CalibrationInUse& c)
{
    if (!c.active)
        return "{\"container\": null, \"date\": null, \"file\": \"factory\"}";
    return "{\"container\": " + jsonString(c.container) + ", \"date\": " + jsonString(c.date) +
           ", \"file\": " + jsonString(c.file) + "}";
}

std::optional<double> limitOf(const ResultDetailsSettings& settings)
{
    const LimitCategory* c = limitCategoryNamed(settings.category);
    if (!c)
        return std::nullopt;
    // A category's own positive limit takes precedence. Only a category without one uses the
    // user's limit, which must be positive and finite.
    if (c->bqPerKg > 0)
        return c->bqPerKg;
    if (settings.userLimit > 0 && std::isfinite(settings.userLimit))
        return settings.userLimit;
    return std::nullopt;
}

namespace {

// Why the calculation on display cannot be detailed; nothing when it can.
std::optional<std::string> whyNoDetails(const SharedState& s, const ResultDetails& d)
{
    const AnalysisSource& sample = s.AnalysisSources[0];
    const AnalysisSource& background = s.AnalysisSources[1];
    // Both loaded spectra must be valid, and a result must be on display.
    if (sample.valid != 1 || background.valid != 1 || s.ResultsShown != 1)
        return "no calculation to detail";
    if (!(d.massKg > 0) || !std::isfinite(d.massKg))
        return "the sample mass is not above 0";
    // The details go with the result block: where it shows no rows (another
    // sample read into memory 1 since, say), there are none to detail either.
    if (const ActivityEvaluation shown = shownActivities(s); !shown.results)
        return shown.reason == kSampleChanged ? "memory 1 holds another sample than the one calculated" : shown.reason;
    return std::nullopt;
}

// The four rows from the loaded spectra's windows, and the screening verdict;
// false, with d.reason, when a row has no limits.
bool detailRows(ResultDetails& d, const SharedState& s, const ResultDetailsSettings& settings)
{
    const AnalysisSource& sample = s.AnalysisSources[0];
    const AnalysisSource& background = s.AnalysisSources[1];
    // A container's calibration brings its own coefficients and their
    // uncertainties; otherwise the factory set with the default u_rel(w).
    const CalibrationInUse& cal = s.Calibration;
    // Each header's real time scaled by 0.1 is the counting time for both the rows and the limits;
    // a header figure of 36000 gives 3600.
    const double tg = sample.loaded.header.realTime * 0.1; // the counts' own time
    const double t0 = background.loaded.header.realTime * 0.1;
    std::array<WindowMeasurement, 3> m{};
    std::array<RawWindow, 3> raw{};
    for (std::size_t w = 0; w < 3; ++w) {
        raw[w] = rawWindow(s, w);
        const double coefficient = cal.active ? cal.coefficients[0][w] : ActivityCoefficients[0][w];
        // Coefficient and mass uncertainties combine in quadrature: 0.05 and 0.01 give about
        // 0.051.
        const double uRelW =
            std::hypot(cal.active ? cal.uRel[w] : settings.limits.coefficientUrel, settings.limits.massUrel);
        // The calibration factor w is the window's coefficient per kilogram of sample.
        m[w] = {raw[w].gross, tg, raw[w].background, t0, coefficient / d.massKg, uRelW};
    }
    d.calibration = cal.active ? cal : CalibrationInUse{};
    // Rows as the block orders them: Cs-All (window 1), Cs-134 (window 2),
    // Cs-137 = Cs-All - Cs-134, K-40 = window 0 - Cs-134. Cs-All is the sum
    // Cs-134 + Cs-137, measured directly in its own window.
    const std::optional<CharacteristicLimits> limits[4] = {
        windowLimits(m[1], settings.limits), windowLimits(m[2], settings.limits),
        differenceLimits(m[1], m[2], settings.limits), differenceLimits(m[0], m[2], settings.limits)};
    const char* names[4] = {"Cs-All", "Cs-134", "Cs-137", "K-40"};
    // Gives the window whose counts, w and u_rel(w) each row reports; the Cs-137 row borrows
    // window 1's.
    const std::size_t windowOf[4] = {1, 2, 1, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!limits[i]) {
            d.reason = std::string("no limits for ") + names[i] + ": a time, count or mass out of range";
            return false;
        }
        ResultDetailRow& row = d.rows[i];
        const std::size_t w = windowOf[i];
        row.name = names[i];
        // The Cs-137 row gets no window, which the JSON treats as a difference row, writing its
        // counts and w as null.
        if (i != 2)
            row.window = raw[w].channels;
        row.grossCounts = m[w].grossCounts;
        row.backgroundCounts = m[w].backgroundCounts;
        row.grossTime = tg;
        row.backgroundTime = t0;
        row.w = m[w].w;
        row.uRelW = m[w].uRelW;
        row.limits = *limits[i];
    }
    // Only the Cs-All row carries a verdict, and that verdict is the whole set's.
    d.rows[0].verdict = screeningVerdict(d.limitBqPerKg, d.rows[0].limits);
    d.verdict = d.rows[0].verdict;
    return true;
}

} // namespace

ResultDetails resultDetails(const SharedState& s, const ResultDetailsSettings& settings)
{
    ResultDetails d;
    d.massKg = s.SampleMassKg;
    d.container = s.SampleContainer;
    d.limits = settings.limits;
    d.category = settings.category;
    // A category without a usable limit stops before any other check, so its reason wins over a
    // missing calculation.
    const std::optional<double> limit = limitOf(settings);
    if (!limit) {
        d.reason = "no limit for the category \"" + settings.category + "\"";
        return d;
    }
    d.limitBqPerKg = *limit;
    if (std::optional<std::string> why = whyNoDetails(s, d)) {
        d.reason = std::move(*why);
        return d;
    }
    // d.ok is false, with d.reason set, when a row has no limits; the rows before it may already
    // be filled.
    d.ok = detailRows(d, s, settings);
    return d;
}

std::string resultRowsTable(std::span<const ResultDetailRow> rows)
{
    std::string out =
        Format("%-7s%12s%12s%12s%12s%26s  %s\n", "", "activity", "+/-", "y*", "y#", "interval", "detected");
    for (const ResultDetailRow& r : rows) {
        const CharacteristicLimits& l = r.limits;
        // A detection limit that can't be determined is shown as text in its place.
        const std::string yHash = l.detectionLimit ? Format("%12.2f", *l.detectionLimit) : "  not determinable";
        const std::string interval =
            l.interval ? Format("%12.2f ..%12.2f", (*l.interval)[0], (*l.interval)[1]) : Format("%26s", "-");
        out += Format("%-7s%12.2f%12.2f%12.2f%s%s  %s\n", r.name.c_str(), l.activity, l.uncertainty,
                      l.decisionThreshold, yHash.c_str(), interval.c_str(), yesNo(l.detected).c_str());
    }
    return out;
}

std::string resultDetailsTable(const ResultDetails& d)
{
    if (!d.ok)
        return "Result details: " + d.reason + "\n";
    std::string out = Format("Result details: mass %.4g kg, k %.4g/%.4g, limit %s (%.4g Bq/kg)\n", d.massKg,
                             d.limits.kAlpha, d.limits.kBeta, d.category.c_str(), d.limitBqPerKg);
    out += "Calibration: " + calibrationLabel(d.calibration) + "\n";
    out += resultRowsTable(d.rows);
    out += "Verdict (Cs-134 + Cs-137): " + d.verdict + "\n";
    return out;
}

std::string resultDetailRowJson(const ResultDetailRow& r, const std::string& extraMembers)
{
    const CharacteristicLimits& l = r.limits;
    // A row without a window is a difference of two windows, so its counts and w are not its own
    // and are written as null.
    const bool difference = !r.window;
    std::string out = "{\"name\": " + jsonString(r.name);
    out += ", \"window\": " +
           (r.window ? "[" + std::to_string((*r.window)[0]) + ", " + std::to_string((*r.window)[1]) + "]" : "null");
    out += ", \"gross_counts\": " + (difference ? "null" : number(r.grossCounts));
    out += ", \"background_counts\": " + (difference ? "null" : number(r.backgroundCounts));
    out += ", \"gross_time_s\": " + number(r.grossTime);
    out += ", \"background_time_s\": " + number(r.backgroundTime);
    out += ", \"w\": " + (difference ? "null" : number(r.w));
    out += ", \"u_rel_w\": " + number(r.uRelW);
    out += ", \"activity\": " + number(l.activity);
    out += ", \"uncertainty\": " + number(l.uncertainty);
    out += ", \"decision_threshold\": " + number(l.decisionThreshold);
    out += ", \"detection_limit\": " + optionalNumber(l.detectionLimit);
    out += ", \"interval\": " + pair(l.interval);
    out += std::string(", \"detected\": ") + (l.detected ? "true" : "false");
    // extraMembers is inserted verbatim before the closing brace, so it must start with a comma.
    return out + extraMembers + "}";
}

std::string resultDetailsJson(const ResultDetails& d, const SharedState& s, const std::string& extraMembers)
{
    std::string out = "{\n";
    out += "  \"mass_kg\": " + Format("%.7g", d.massKg) + ",\n"; // as typed: a float's digits
    out += "  \"k_alpha\": " + number(d.limits.kAlpha) + ",\n";
    out += "  \"k_beta\": " + number(d.limits.kBeta) + ",\n";
    out += "  \"limit_category\": " + jsonString(d.category) + ",\n";
    out += "  \"limit_bq_per_kg\": " + number(d.limitBqPerKg) + ",\n";
    out += "  \"verdict\": " + jsonString(d.verdict) + ",\n";
    out += "  \"calibration\": " + calibrationJson(d.calibration) + ",\n";
    out += "  \"block_rows\": [";
    // The block's rows, as shown, come from shownActivities regardless of d.ok; the list is empty
    // when the block shows none.
    const ActivityEvaluation e = shownActivities(s);
    if (e.results) {
        const char* sep = "\n";
        for (const ActivityRow& r : *e.results) {
            out += sep;
            out += "    {\"name\": " + jsonString(r.name) + ", \"activity\": " + number(r.activity) +
                   ", \"uncertainty\": " + number(r.uncertainty) + "}";
            sep = ",\n";
        }
        out += "\n  ";
    }
    out += "],\n  \"rows\": [";
    const char* sep = "\n";
    for (const ResultDetailRow& r : d.rows) {
        // Rows are written only when the details succeeded; otherwise the list is written as [].
        if (!d.ok)
            break;
        out += sep;
        out += "    " + resultDetailRowJson(r, {});
        sep = ",\n";
    }
    out += d.ok ? "\n  ]" : "]";
    // extraMembers is again inserted verbatim before the closing brace and must begin with a
    // comma.
    return out + extraMembers + "\n}\n";
}

std::optional<double> countingTimeNeeded(const ResultDetails& d, double target)
{
    if (!d.ok)
        return std::nullopt;
    const ResultDetailRow& r = d.rows[0];
    // The time is worked out for the Cs-All row from its background counts and time, w and
    // u_rel(w), with gross counts and time given as 0.
    return countingTimeFor(target, {0, 0, r.backgroundCounts, r.backgroundTime, r.w, r.uRelW}, d.limits);
}

} // namespace detkit
