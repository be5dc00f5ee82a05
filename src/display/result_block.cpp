#include "display/result_block.h"

#include "analysis/activity_evaluation.h"
#include "display/readout.h"
#include "platform/format.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

constexpr int kRowY[4] = {112, 124, 136, 148};
// Which RoiTable entry lends each row its colour: Cs-137 comes from the Cs-All window.
constexpr std::size_t kColorEntry[4] = {1, 2, 1, 0};

} // namespace

std::array<WindowSum, 3> activityWindowSums(const SharedState& s)
{
    std::array<WindowSum, 3> sums{};
    for (std::size_t w = 0; w < sums.size(); ++w)
        sums[w] = {s.ActivityCounts[w].grossCounts, s.ActivityCounts[w].netCounts};
    return sums;
}

std::array<double, 3> activityCoefficientsOf(const SharedState& s)
{
    const std::size_t set = s.CoefficientSet == 1 ? 1 : 0;
    return s.Calibration.active ? s.Calibration.coefficients[set] : ActivityCoefficients[set];
}

ActivityEvaluation evaluateResultBlock(const SharedState& s)
{
    return evaluateActivities(activityWindowSums(s), s.mem(1).header.realTime, activityCoefficientsOf(s),
                              s.SampleMassKg);
}

void DrawResultBlock(SharedState& s, Form& f)
{
    if (s.ResultsShown != 1)
        return;
    ActivityEvaluation e = evaluateResultBlock(s);
    s.RoiTable[1].name = "Cs-All";
    s.RoiTable[2].name = "Cs-134";
    s.RoiTable[3].name = "Cs-137";
    s.RoiTable[0].name = "K-40";
    // A file read into memory 1 since the calculation ("&Read" leaves the block
    // shown) would put its real time under the old window sums.
    const AnalysisSource& sample = s.AnalysisSources[0];
    if (e.results && sample.valid == 1 && s.mem(1).header.realTime != sample.processed.header.realTime)
        e = {std::nullopt, "Error ! Sample Changed"};
    if (!e.results) {
        f.Edit1.text = e.reason;
        return;
    }
    Canvas& c = s.surfaces.PlotImage;
    for (std::size_t i = 0; i < e.results->size(); ++i) {
        const ActivityRow& row = (*e.results)[i];
        const int y = kRowY[i];
        c.setFontColor(static_cast<Color>(s.RoiTable[kColorEntry[i]].color));
        c.TextOut(250, y, row.name);
        c.setFontColor(clAqua);
        TextOutRight(c, 350, y, Format("%12.1f", static_cast<double>(row.activity)));
        TextOutRight(c, 450, y, Format("%12.1f", static_cast<double>(row.uncertainty)));
        c.TextOut(355, y, "Bq/Kg");
        c.TextOut(455, y, "Bq/Kg");
        c.TextOut(400, y, "+/-");
    }
}

} // namespace detkit
