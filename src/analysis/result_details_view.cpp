// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/result_details_view.h"

#include <cmath>

#include "analysis/activity_evaluation.h"
#include "analysis/container_calibration.h"
#include "analysis/quality_checks.h"
#include "analysis/result_marks.h"
#include "analysis/shown_activities.h"
#include "platform/format.h"

namespace detkit {

namespace {

// Rounds up to whole seconds so a stated time is never short of the one computed. Below 120 s it
// gives seconds only, below two hours it adds minutes, and from two hours on it adds hours: 4000
// gives "4000 s (66.7 min)" and 7200 gives "7200 s (2.0 h)".
std::string seconds(double t)
{
    if (t < 120)
        return Format("%.0f s", std::ceil(t));
    if (t < 2 * 3600)
        return Format("%.0f s (%.1f min)", std::ceil(t), t / 60);
    return Format("%.0f s (%.1f h)", std::ceil(t), t / 3600);
}

// Cells follow kDetailsColumns. "Block" is the result block's own activity ± uncertainty with one
// decimal, or "-" when the block has no row. A missing y# reads "not determinable" and a missing
// interval reads "-".
std::vector<std::string> limitsRow(const ResultDetailRow& r, const std::optional<ActivityRow>& block)
{
    const CharacteristicLimits& l = r.limits;
    return {r.name,
            block ? Format("%.1f ± %.1f", block->activity, block->uncertainty) : "-",
            detailsNumber(l.activity),
            detailsNumber(l.uncertainty),
            detailsNumber(l.decisionThreshold),
            l.detectionLimit ? detailsNumber(*l.detectionLimit) : "not determinable",
            l.interval ? detailsNumber((*l.interval)[0]) + " – " + detailsNumber((*l.interval)[1]) : "-",
            l.detected ? "yes" : "no"};
}

} // namespace

std::string detailsNumber(double x)
{
    // NaN and infinities show as "-" instead of the "nan" or "inf" that %.2f would print.
    return std::isfinite(x) ? Format("%.2f", x) : "-";
}

std::string countingTimeText(const ResultDetails& d, double target)
{
    // Details that are not ok give an empty answer rather than a message.
    if (!d.ok)
        return {};
    const std::string goal = "y# ≤ " + Format("%.4g", target) + " Bq/kg for Cs-134 + Cs-137";
    // The negated comparison also rejects NaN, which fails every comparison; zero, negatives and
    // infinity are refused as well.
    if (!(target > 0) || !std::isfinite(target))
        return "The target must be a number of Bq/kg above 0.";
    const std::optional<double> t = countingTimeNeeded(d, target);
    if (!t)
        return "No counting time reaches " + goal + " with this background and mass.";
    // The comparison time is the Cs-All row's gross time, the sample real time the figures were
    // computed with.
    return "For " + goal + ", count the sample " + seconds(*t) + "; this one was counted " +
           seconds(d.rows[0].grossTime) + ".";
}

ResultDetailsView resultDetailsView(const SharedState& s, const ResultDetailsSettings& settings,
                                    std::optional<double> targetBqPerKg)
{
    ResultDetailsView v;
    // The sample and settings lines below are filled even when the details fail, so the window
    // still shows what was asked.
    v.details = resultDetails(s, settings);
    const ResultDetails& d = v.details;
    v.sample = "Sample " + Format("%.7g", static_cast<double>(s.SampleMassKg)) + " kg";
    if (!s.SampleContainer.empty())
        v.sample += ", container: " + s.SampleContainer;
    // An unknown category name gives no limit, and the settings line then carries no Bq/kg figure.
    const std::optional<double> limit = limitOf(settings);
    v.settings = Format("k = %.4g, coefficient uncertainty %.4g %%, limit: %s", settings.limits.kAlpha,
                        settings.limits.coefficientUrel * 100, settings.category.c_str());
    if (limit)
        v.settings += Format(" (%.4g Bq/kg)", *limit);
    // When there are no details, only message, sample and settings are set; sections stay empty
    // and ok stays false.
    if (!d.ok) {
        v.message = "No result details: " + d.reason + ".";
        return v;
    }
    // The block is evaluated again so the Block column matches the result block; without results
    // every Block cell reads "-".
    const ActivityEvaluation block = shownActivities(s);
    DetailsSection limits;
    limits.id = "limits";
    limits.title = "Characteristic limits (Bq/kg; Block: the result block as shown)";
    limits.columns.assign(std::begin(kDetailsColumns), std::end(kDetailsColumns));
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        std::optional<ActivityRow> row;
        if (block.results)
            row = (*block.results)[i];
        limits.rows.push_back(limitsRow(d.rows[i], row));
    }
    limits.notes.push_back(Format("Counts: sample %.0f s, background %.0f s, unprocessed spectra.", d.rows[0].grossTime,
                                  d.rows[0].backgroundTime));
    // Which coefficients gave the figures, and their own u_rel(w) when calibrated.
    std::string calibration = "Calibration: " + calibrationLabel(d.calibration);
    // u_rel(w) is listed only for a calibration in use, in the order K-40 (row 3), Cs-All (row 0),
    // Cs-134 (row 1).
    if (d.calibration.active)
        calibration += Format("; u_rel(w) K-40 %.2f %%, Cs-All %.2f %%, Cs-134 %.2f %%", d.rows[3].uRelW * 100,
                              d.rows[0].uRelW * 100, d.rows[1].uRelW * 100);
    limits.notes.push_back(calibration + ".");
    // Each warning about the container, memory 1's acquisition date or the calibration's age
    // becomes a note of its own.
    for (const std::string& w : calibrationWarnings(d.calibration, s.SampleContainer,
                                                    acquisitionDateOf(s.mem(1).header), d.calibration.maxAgeDays))
        limits.notes.push_back("Warning: " + w + ".");
    v.sections.push_back(std::move(limits));
    v.verdict = verdictLine(d);
    // Without a typed target, a quarter of the limit is used: a 100 Bq/kg limit gives 25 Bq/kg.
    v.countingTime = countingTimeText(d, targetBqPerKg.value_or(d.limitBqPerKg / 4));
    // ok is set last, once the sections, verdict and counting time are all filled.
    v.ok = true;
    return v;
}

} // namespace detkit
