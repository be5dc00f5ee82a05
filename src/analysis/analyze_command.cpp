#include "analysis/analyze_command.h"

#include <algorithm>
#include <memory>

#include "analysis/activity_evaluation.h"
#include "analysis/bq_calic.h"
#include "analysis/re_calic.h"
#include "display/result_block.h"
#include "formats/analysis_input.h"
#include "platform/format.h"
#include "spectra/file_handlers.h"

namespace detkit {

namespace {

constexpr const char* kWindowNames[3] = {"K-40", "Cs-All", "Cs-134"};

CommandOutput failure(const std::string& reason)
{
    return {1, {}, "detkit: " + reason + "\n"};
}

} // namespace

std::string readSampleIntoMemory1(SharedState& s, Form& f, const std::string& path)
{
    prepareSampleRead(s, f);
    const SpectrumFileRead file = readAnySpectrumFile(path);
    const AnalysisSpectra a = analysisSpectraOf(file);
    if (!a.ok || !a.sample)
        return path + ": " + (a.reason.empty() ? "no sample spectrum in the file" : a.reason);
    s.FilePath = path;
    s.DataFileName = fileNameOf(path);
    if (file.dat) {
        takeReadResult(s, f, *file.dat); // exactly what "&Read" does with it
    } else {
        ReadResult r;
        r.ok = true;
        r.status = FileReadStatus::accepted;
        r.header = a.sample->header;
        r.counts = a.sample->counts;
        r.n = static_cast<std::int32_t>(std::min<std::size_t>(r.counts.size(), kMaxChannels));
        takeReadResult(s, f, r);
    }
    return {};
}

std::string analysisReport(const SharedState& s)
{
    std::string out;
    const ActivityEvaluation e = evaluateActivities(activityWindowSums(s), s.mem(1).header.realTime, s.CoefficientSet);
    if (e.results)
        for (const ActivityRow& row : *e.results)
            out += activityRowText(row) + "\n";
    out += Format("coefficient set %d\n", s.CoefficientSet == 1 ? 1 : 0);
    for (std::size_t w = 0; w < 3; ++w)
        out += Format("window %zu %-7s%5d-%5d  gross %11d  net %11d\n", w, kWindowNames[w], s.RoiTable[w].lowCh,
                      s.RoiTable[w].highCh, s.ActivityCounts[w].grossCounts, s.ActivityCounts[w].netCounts);
    return out;
}

CommandOutput analyzeCommand(const std::string& sample, const std::string& background, bool recalc)
{
    auto state = std::make_unique<SharedState>(); // large: not on the stack
    SharedState& s = *state;
    Form f;
    if (const std::string refused = readSampleIntoMemory1(s, f, sample); !refused.empty())
        return failure(refused);
    // As "BG File" leaves it once a background was accepted; the calculation reads it.
    s.BackgroundPath = background;
    s.BackgroundChosen = 1;
    const BqCalicOutcome done = BqCalic1Click(s, f);
    if (!done.ok)
        return failure(done.reason);
    if (recalc)
        ExpertModeClick(s, f);
    const ActivityEvaluation e = evaluateActivities(activityWindowSums(s), s.mem(1).header.realTime, s.CoefficientSet);
    if (!e.results)
        return failure(e.reason);
    return {0, analysisReport(s), {}};
}

} // namespace detkit
