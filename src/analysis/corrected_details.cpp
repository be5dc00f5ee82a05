// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/corrected_details.h"

#include <vector>

#include "platform/format.h"

namespace detkit {

namespace {

WindowMeasurement measurementOf(const ResultDetailRow& r)
{
    // The braced order must follow the declaration order of WindowMeasurement's members: gross
    // counts and time, background counts and time, then w and uRelW.
    return {r.grossCounts, r.grossTime, r.backgroundCounts, r.backgroundTime, r.w, r.uRelW};
}

std::string windowText(ChannelWindow w)
{
    // Formats a window as first and last channel joined by a hyphen; for example {120, 140} gives
    // "120-140".
    return std::to_string(w[0]) + "-" + std::to_string(w[1]);
}

// The reference's windows against those the analysis summed; ratios taken
// over other windows do not describe these sums.
void checkWindows(const InterferenceReference& ref, const ResultDetails& d, std::vector<std::string>& warnings)
{
    // Rows 0, 1 and 3 are Cs-All, Cs-134 and K-40, so Cs-137 (row 2) has no window to compare.
    // find() is dereferenced without a check, which relies on correctedDetails having returned
    // earlier when the set has no K-40 entry.
    const struct {
        const char* name;
        ChannelWindow reference;
        std::optional<std::array<int, 2>> analysis;
    } pairs[] = {
        {"Cs-All", ref.csAllWindow, d.rows[0].window},
        {"Cs-134", ref.cs134Window, d.rows[1].window},
        {"K-40", ref.find(kK40Interferer)->window, d.rows[3].window},
    };
    // A row with no window of its own, or with a window equal to the reference's, adds no warning.
    for (const auto& p : pairs)
        if (p.analysis && *p.analysis != p.reference)
            warnings.push_back(Format("The reference set's %s window (channels %s) is not the analysis window (%s): "
                                      "its ratios may not fit",
                                      p.name, windowText(p.reference).c_str(), windowText(*p.analysis).c_str()));
}

std::string ratioJson(const char* key, const std::optional<SpillRatio>& r)
{
    // Emits two members, each starting with a comma, so the result can be appended after a row's
    // other members. When there is no ratio, both are null, for example `, "u_series_ratio": null,
    // "u_series_ratio_uncertainty": null`.
    return std::string(", \"") + key + "\": " + (r ? jsonNumber(r->k) : "null") + ", \"" + key +
           "_uncertainty\": " + (r ? jsonNumber(r->u) : "null");
}

// The sample's counts in each interferer's window, in the set's order.
std::vector<WindowCounts> interfererWindows(const InterferenceReference& reference, const ResultDetails& details,
                                            const AnalysisSource& sample, const AnalysisSource& background)
{
    // solveStripping pairs sampleWindows[i] with references[i], so the order here must be the
    // set's interferer order. K-40 reuses the analysis's own K-40 row sums instead of summing the
    // spectra again.
    std::vector<WindowCounts> windows;
    for (const InterfererRatios& i : reference.interferers)
        windows.push_back(i.name == kK40Interferer
                              ? WindowCounts{details.rows[3].grossCounts, details.rows[3].backgroundCounts}
                              : WindowCounts{windowSum(sample.loaded.counts, i.window),
                                             windowSum(background.loaded.counts, i.window)});
    return windows;
}

// The interferers stripped from the caesium windows: the corrected rows, their
// ratios and the screening verdict into `c`. False, with c.reason, when a
// count or ratio leaves no correction.
bool applyCorrection(CorrectedDetails& c, const ResultDetails& details, const InterferenceReference& reference,
                     const std::vector<WindowCounts>& windows, double tg, double t0)
{
    const WindowMeasurement all = measurementOf(details.rows[0]);
    const WindowMeasurement part = measurementOf(details.rows[1]);
    // If either caesium row is unusable, solveStripping is never called, and the result is treated
    // the same as a stripping that has no solution.
    const std::optional<Stripping> stripping =
        usable(all) && usable(part) ? solveStripping(strippingRatios(reference), windows, tg, t0) : std::nullopt;
    if (!stripping) {
        c.reason = "a count or ratio out of range, or ratios that leave the stripping with no solution";
        return false;
    }
    const CorrectedCaesium corrected = correctedCaesium(all, part, *stripping);
    const LimitSettings& k = details.limits;
    // Indexed like rows 0 to 2: Cs-All, Cs-134, and their difference Cs-137. This is why row 3
    // (K-40) is skipped in the loop.
    const std::optional<CharacteristicLimits> limits[3] = {
        limitsOfRow(corrected.all, k), limitsOfRow(corrected.part, k), limitsOfRow(corrected.difference, k)};
    const InterfererRatios* k40 = reference.find(kK40Interferer);
    const InterfererRatios* u = reference.find(kUSeriesInterferer);
    const InterfererRatios* th = reference.find(kThSeriesInterferer);
    const auto into = [](const InterfererRatios* i, std::size_t row) {
        // Row 0 takes an interferer's ratio into Cs-All; any other row takes its ratio into
        // Cs-134. An interferer missing from the set gives no ratio.
        return i ? std::optional(row == 0 ? i->csAll : i->cs134) : std::nullopt;
    };
    // Every row is first copied from the uncorrected details with its verdict cleared. As a
    // result, only row 0 carries a verdict afterwards, and row 3 keeps its uncorrected limits.
    for (std::size_t i = 0; i < 4; ++i) {
        CorrectedRow& row = c.rows[i];
        row.row = details.rows[i];
        row.row.verdict.clear();
        if (i == 3)
            continue; // K-40 itself is not corrected
        // An early return leaves c.rows partly overwritten, but applied stays false, so every
        // caller ignores the rows.
        if (!limits[i]) {
            c.reason = "no corrected limits for " + row.row.name + ": a count or ratio out of range";
            return false;
        }
        row.row.limits = *limits[i];
        // Only rows 0 and 1 get ratios. Cs-137 is a difference and has none, which makes the table
        // and view show "-" for it.
        if (i < 2) {
            row.k40Ratio = into(k40, i);
            row.uSeriesRatio = into(u, i);
            row.thSeriesRatio = into(th, i);
        }
    }
    // The screening verdict is taken from the corrected Cs-All row alone, against the details'
    // limit.
    c.rows[0].row.verdict = screeningVerdict(details.limitBqPerKg, c.rows[0].row.limits);
    c.verdict = c.rows[0].row.verdict;
    c.applied = true;
    return true;
}

} // namespace

CorrectedDetails correctedDetails(const SharedState& s, const ResultDetails& details,
                                  const std::optional<InterferenceReference>& reference, const QualitySettings& quality)
{
    CorrectedDetails c;
    // Source 0 is the sample and source 1 is the background.
    const AnalysisSource& sample = s.AnalysisSources[0];
    const AnalysisSource& background = s.AnalysisSources[1];
    // Both real times are scaled by the same factor, so the net rates computed downstream compare
    // like with like.
    const double tg = s.mem(1).header.realTime * 0.1;
    const double t0 = background.loaded.header.realTime * 0.1;
    const std::string sampleDate = acquisitionDateOf(sample.loaded.header);
    c.warnings = qualityWarnings({sample.loaded.counts, tg, sampleDate, background.loaded.counts, t0,
                                  acquisitionDateOf(background.loaded.header), reference.has_value()},
                                 quality);
    // Checked on the figures before and after a correction: either being
    // implausible says something the operator must know.
    const auto plausibility = [&](const ResultDetailRow& cs134, const ResultDetailRow& cs137) {
        return cs134PlausibilityWarning(cs134.limits, cs137.limits, sampleDate, quality);
    };
    std::optional<std::string> implausible;
    // Rows 1 and 2 are Cs-134 and Cs-137. The check is only run when the uncorrected calculation
    // succeeded.
    if (details.ok)
        implausible = plausibility(details.rows[1], details.rows[2]);
    const auto finish = [&] {
        // At most one plausibility warning is appended, and it always comes after the quality and
        // window warnings.
        if (implausible)
            c.warnings.push_back(*implausible);
        return c;
    };
    // With no reference set, the reason stays empty and applied stays false, so the table prints
    // no "none" line.
    if (!reference)
        return finish();
    if (!details.ok) {
        c.reason = details.reason;
        return finish();
    }
    // The K-40 entry must exist here: checkWindows and correctedDetailsTable both dereference it
    // without checking.
    if (!reference->find(kK40Interferer)) {
        c.reason = "the reference set holds no K-40 ratios";
        return finish();
    }
    checkWindows(*reference, details, c.warnings);
    if (crossRatiosMissing(*reference))
        c.warnings.push_back("The reference set holds no ratios between its interferers' windows (a version-1 "
                             "file): the uranium series is stripped twice; compute the set again");
    // The geometry and date are copied before the correction is tried, so they are set even when
    // it fails.
    c.geometry = reference->geometry;
    c.referenceDate = reference->referenceDate;
    if (!applyCorrection(c, details, *reference, interfererWindows(*reference, details, sample, background), tg, t0))
        return finish();
    // The corrected figures are only checked when the uncorrected ones raised nothing, so the
    // uncorrected warning takes precedence.
    if (!implausible)
        implausible = plausibility(c.rows[1].row, c.rows[2].row);
    return finish();
}

std::string correctedDetailsTable(const CorrectedDetails& c)
{
    std::string out;
    if (c.applied) {
        out += "Corrected for interference (reference set \"" + c.geometry + "\"" +
               (c.referenceDate.empty() ? std::string() : ", " + c.referenceDate) + "):\n";
        // Only the two caesium windows carry ratios. k40Ratio is dereferenced without a check
        // because applied implies the set had a K-40 entry.
        for (std::size_t i = 0; i < 2; ++i) {
            const CorrectedRow& r = c.rows[i];
            out += Format("  ratio into %-7s K-40 %.4f +/- %.4f", r.row.name.c_str(), r.k40Ratio->k, r.k40Ratio->u);
            if (r.uSeriesRatio)
                out += Format(", U-series %.4f +/- %.4f", r.uSeriesRatio->k, r.uSeriesRatio->u);
            if (r.thSeriesRatio)
                out += Format(", Th-series %.4f +/- %.4f", r.thSeriesRatio->k, r.thSeriesRatio->u);
            out += "\n";
        }
        std::vector<ResultDetailRow> rows;
        for (const CorrectedRow& r : c.rows)
            rows.push_back(r.row);
        out += resultRowsTable(rows);
        out += "Corrected verdict (Cs-134 + Cs-137): " + c.verdict + "\n";
    } else if (!c.reason.empty()) {
        out += "Corrected for interference: none, " + c.reason + "\n";
    }
    for (const std::string& w : c.warnings)
        out += "Warning: " + w + "\n";
    return out;
}

std::string correctedDetailsJsonMembers(const CorrectedDetails& c)
{
    // Starts with a comma and newline so it can continue an already opened JSON object. When
    // nothing was applied, the member is null rather than an empty list.
    std::string out = ",\n  \"corrected_rows\": ";
    if (c.applied) {
        out += "[";
        const char* sep = "\n";
        for (const CorrectedRow& r : c.rows) {
            out += sep;
            out += "    " + resultDetailRowJson(r.row, ratioJson("interference_ratio", r.k40Ratio) +
                                                           ratioJson("u_series_ratio", r.uSeriesRatio) +
                                                           ratioJson("th_series_ratio", r.thSeriesRatio));
            sep = ",\n";
        }
        out += "\n  ]";
    } else {
        out += "null";
    }
    out += ",\n  \"corrected_verdict\": " + (c.applied ? jsonString(c.verdict) : std::string("null"));
    out += ",\n  \"warnings\": [";
    // The separator is empty before the first warning, so an empty list prints as "[]".
    const char* sep = "";
    for (const std::string& w : c.warnings) {
        out += sep + jsonString(w);
        sep = ", ";
    }
    return out + "]";
}

void addInterferenceSections(ResultDetailsView& v, const SharedState& s,
                             const std::optional<InterferenceReference>& reference, const QualitySettings& quality)
{
    // Nothing is added without a calculation or without a first section, because the notes go into
    // the front section.
    if (!v.ok || v.sections.empty())
        return;
    const CorrectedDetails c = correctedDetails(s, v.details, reference, quality);
    // The notes go under the limits; the corrected section is added after
    // them, since adding a section moves the others.
    std::vector<std::string>& limitsNotes = v.sections.front().notes;
    if (!c.applied && !c.reason.empty())
        limitsNotes.push_back("No correction for interference: " + c.reason + ".");
    for (const std::string& w : c.warnings)
        limitsNotes.push_back("Warning: " + w + ".");
    if (c.applied) {
        DetailsSection corrected;
        corrected.id = "corrected";
        corrected.title = "Corrected for interference (Bq/kg; reference set \"" + c.geometry + "\"" +
                          (c.referenceDate.empty() ? std::string() : " of " + c.referenceDate) +
                          "), beside the figures above";
        corrected.columns = {"Nuclide", "k (K-40)", "y (Bq/kg)", "u(y)", "y*", "y#", "Interval (95 %)", "Detected"};
        for (const CorrectedRow& r : c.rows) {
            const CharacteristicLimits& l = r.row.limits;
            // Rows without a K-40 ratio (Cs-137 and K-40) show "-". The U-series and Th-series
            // parts are appended only when present.
            std::string k = r.k40Ratio ? Format("%.4f ± %.4f", r.k40Ratio->k, r.k40Ratio->u) : "-";
            if (r.uSeriesRatio)
                k += Format("; U %.4f ± %.4f", r.uSeriesRatio->k, r.uSeriesRatio->u);
            if (r.thSeriesRatio)
                k += Format("; Th %.4f ± %.4f", r.thSeriesRatio->k, r.thSeriesRatio->u);
            corrected.rows.push_back(
                {r.row.name, k, detailsNumber(l.activity), detailsNumber(l.uncertainty),
                 detailsNumber(l.decisionThreshold),
                 l.detectionLimit ? detailsNumber(*l.detectionLimit) : "not determinable",
                 l.interval ? detailsNumber((*l.interval)[0]) + " – " + detailsNumber((*l.interval)[1]) : "-",
                 l.detected ? "yes" : "no"});
        }
        corrected.notes.push_back("K-40 itself is not corrected; Cs-137 = Cs-All − Cs-134, both corrected, with "
                                  "their covariance through the shared stripping.");
        corrected.notes.push_back("Corrected verdict, Cs-134 + Cs-137 (" + v.details.category + "): " + c.verdict);
        v.sections.push_back(std::move(corrected));
    }
}

std::vector<std::string> reportResultLines(const ResultDetails& d, const CorrectedDetails& c)
{
    if (!d.ok || !c.applied)
        return {};
    const CharacteristicLimits& before = d.rows[0].limits;
    const CharacteristicLimits& after = c.rows[0].row.limits;
    // One decimal each. " n.d." is appended to the corrected line when the corrected Cs-All is not
    // detected.
    return {Format("Details Cs-All: %.1f +/- %.1f Bq/Kg", before.activity, before.uncertainty),
            Format("Corrected Cs-All: %.1f +/- %.1f Bq/Kg%s", after.activity, after.uncertainty,
                   after.detected ? "" : " n.d.")};
}

} // namespace detkit

namespace detkit {

std::vector<std::string> reportWarningLines(const SharedState& s, const std::optional<InterferenceReference>& reference,
                                            const QualitySettings& quality)
{
    // Nothing is produced unless exactly one result is shown. The details are recomputed with
    // default settings rather than taken from a view.
    if (s.ResultsShown != 1)
        return {};
    const CorrectedDetails c = correctedDetails(s, resultDetails(s, {}), reference, quality);
    const std::size_t width = kReportWarningWidth;
    std::vector<std::string> lines;
    for (const std::string& w : c.warnings) {
        std::string line = "Warning:";
        std::size_t from = 0;
        // Greedy wrapping at spaces. For example, "Warning: The reference" (22 characters) plus "
        // set's" gives 28, which is at most 48, so the word is appended. A word that would pass 48
        // starts a new line indented by two spaces. A single word longer than the width still
        // takes a line of its own.
        while (from < w.size()) {
            std::size_t to = w.find(' ', from);
            if (to == std::string::npos)
                to = w.size();
            const std::string word = w.substr(from, to - from);
            if (line.size() + 1 + word.size() > width) {
                lines.push_back(line);
                line = "  " + word; // continued lines indented
            } else {
                line += " " + word;
            }
            // Skips the space just consumed. When the last word ends at w.size(), from goes past
            // the end and the loop stops.
            from = to + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace detkit
