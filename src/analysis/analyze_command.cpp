// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/analyze_command.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/activity_evaluation.h"
#include "analysis/bq_calic.h"
#include "analysis/container_calibration.h"
#include "analysis/corrected_details.h"
#include "analysis/interference_reference.h"
#include "analysis/re_calic.h"
#include "analysis/shown_activities.h"
#include "display/result_block.h"
#include "formats/analysis_input.h"
#include "platform/convert.h"
#include "platform/format.h"
#include "spectra/file_handlers.h"
#include "spectra/sample_record.h"

namespace detkit {

namespace {

// Indexed like the windows and the first three RoiTable entries listed by analysisReport.
constexpr const char* kWindowNames[3] = {"K-40", "Cs-All", "Cs-134"};

CommandOutput failure(const std::string& reason)
{
    // Exit status 1 with no regular output; the reason, prefixed with "detkit: " and ended by a
    // newline, goes in the last member.
    return {1, {}, "detkit: " + reason + "\n"};
}

struct CalibrationChoice {
    CalibrationInUse inUse; // inactive: the factory coefficients
    std::string reason;     // a calibration file refused
};

// --calibration's file, else the one stored for the sample's container.
CalibrationChoice chooseCalibration(const AnalyzeRequest& request, const std::string& container)
{
    // An explicit file wins over the folder. A refused explicit file is reported under its option
    // name, while a folder's reason is passed on as is.
    std::string file = request.calibration;
    CalibrationOutcome read;
    if (!file.empty()) {
        read = readContainerCalibration(file);
        if (!read.calibration)
            return {{}, "--calibration: " + read.reason};
    } else if (!request.calibrationFolder.empty()) {
        read = storedContainerCalibration(request.calibrationFolder, container);
        // Any reason refuses the request, even if a calibration was read alongside it.
        if (!read.reason.empty())
            return {{}, read.reason};
        file = referenceSetPath(request.calibrationFolder, container);
    }
    // With neither option, or a folder lookup that found nothing and gave no reason, the factory
    // coefficients stay in use.
    return {read.calibration ? calibrationInUse(*read.calibration, file) : CalibrationInUse{}, {}};
}

} // namespace

std::string readSampleIntoMemory1(SharedState& s, Form& f, const std::string& path)
{
    // prepareSampleRead runs first, so it has already run even when the file is refused below.
    prepareSampleRead(s, f);
    const SpectrumFileRead file = readAnySpectrumFile(path);
    const AnalysisSpectra a = analysisSpectraOf(file);
    if (!a.ok || !a.sample)
        return path + ": " + (a.reason.empty() ? "no sample spectrum in the file" : a.reason);
    s.FilePath = path;
    s.DataFileName = fileNameOf(path);
    // A file with a dat result is taken as read. For any other format, the sample is wrapped into
    // an accepted ReadResult whose channel count is held to kMaxChannels, while the counts keep
    // their full length.
    if (file.dat) {
        takeReadResult(s, f, *file.dat); // exactly what "&Read" does with it
    } else {
        ReadResult r;
        r.ok = true;
        r.status = FileReadStatus::accepted;
        r.path = path;
        r.header = a.sample->header;
        r.counts = a.sample->counts;
        r.n = static_cast<std::int32_t>(std::min<std::size_t>(r.counts.size(), kMaxChannels));
        takeReadResult(s, f, r);
    }
    // An empty string means the sample now sits in memory 1.
    return {};
}

std::string analysisReport(const SharedState& s)
{
    std::string out;
    const ActivityEvaluation e = shownActivities(s);
    // The result rows are left out when the evaluation gives none; the coefficient-set and window
    // lines always follow.
    if (e.results)
        for (const ActivityRow& row : *e.results)
            out += activityRowText(row) + "\n";
    // Shown as the evaluation selects it: any set other than 1 is reported as 0.
    out += Format("coefficient set %d\n", s.CoefficientSet == 1 ? 1 : 0);
    for (std::size_t w = 0; w < 3; ++w)
        out += Format("window %zu %-7s%5d-%5d  gross %11d  net %11d\n", w, kWindowNames[w], s.RoiTable[w].lowCh,
                      s.RoiTable[w].highCh, s.ActivityCounts[w].grossCounts, s.ActivityCounts[w].netCounts);
    return out;
}

std::optional<ResultDetailsSettings> limitSettingsFor(const std::string& text)
{
    ResultDetailsSettings settings;
    // Empty text keeps the default settings without any check.
    if (text.empty())
        return settings;
    if (limitCategoryNamed(text)) {
        settings.category = text;
        return limitOf(settings) ? std::optional(settings) : std::nullopt;
    }
    // Text that is neither a category name nor a number is refused. A number such as "12.5"
    // becomes the user limit of the last category, which limitOf must still accept.
    try {
        settings.userLimit = StrToFloat(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    settings.category = LimitCategories.back().name;
    return limitOf(settings) ? std::optional(settings) : std::nullopt;
}

namespace {

// What the request gives beside the two spectra, each checked before a
// spectrum is read: the limits, the sample's mass and container, the
// calibration and any reference set.
struct AnalysisInputs {
    std::optional<std::string> refused; // why the request is refused
    std::optional<ResultDetailsSettings> settings;
    float massKg = kDefaultSampleMassKg;
    SampleRecordRead kept;
    CalibrationChoice calibration;
    std::optional<InterferenceReference> reference;
};

AnalysisInputs checkInputs(const AnalyzeRequest& request)
{
    // Checks run in this order and stop at the first refusal: limit, mass, side record,
    // calibration, reference set.
    AnalysisInputs in;
    in.settings = limitSettingsFor(request.limitCategory);
    if (!in.settings) {
        in.refused = "--limit: no limit category \"" + request.limitCategory + "\"";
        return in;
    }
    if (request.massKg && (!(*request.massKg > 0.0f) || !std::isfinite(*request.massKg))) {
        in.refused = "--mass needs the sample's mass in kg, above 0";
        return in;
    }
    // The mass belongs to the sample: without --mass, take the one the window
    // kept beside its file, so both give the same figures. A damaged side file
    // is refused rather than silently replaced by the standard beaker's mass.
    in.massKg = request.massKg.value_or(kDefaultSampleMassKg);
    // The record is read even with --mass, since its container selects the stored calibration. Its
    // error matters only when the mass must come from it.
    in.kept = readSampleRecord(request.sample);
    if (!request.massKg) {
        if (!in.kept.error.empty()) {
            in.refused = sampleRecordPath(request.sample) + ": " + in.kept.error + "; give the mass with --mass";
            return in;
        }
        in.massKg = in.kept.record.massKg;
    }
    in.calibration = chooseCalibration(request, in.kept.record.container);
    if (!in.calibration.reason.empty()) {
        in.refused = in.calibration.reason;
        return in;
    }
    if (!request.interference.empty()) {
        ReferenceOutcome read = readInterferenceReference(request.interference);
        if (!read.reference) {
            in.refused = read.reason;
            return in;
        }
        in.reference = std::move(read.reference);
    }
    return in;
}

} // namespace

AnalysisScratch::AnalysisScratch(bool drawn)
{
    // The template state is built once. state_ starts as a copy of it, and fresh() copies the
    // template back before each analysis, so nothing from a previous sample carries over.
    auto asNew = std::make_unique<SharedState>();
    asNew->surfaces.setDrawn(drawn);
    asNew_ = std::move(asNew);
    state_ = std::make_unique<SharedState>(*asNew_);
}

SharedState& AnalysisScratch::fresh()
{
    // The surfaces' pixels are shared with the copy until something draws.
    *state_ = *asNew_;
    return *state_;
}

CommandOutput analyzeCommand(const AnalyzeRequest& request)
{
    // Callers analysing many samples can keep one scratch and call analyzeReusing instead.
    AnalysisScratch scratch;
    return analyzeReusing(request, scratch);
}

CommandOutput analyzeReusing(const AnalyzeRequest& request, AnalysisScratch& scratch)
{
    // Every option is checked before any spectrum is read, so a bad option costs no file read.
    const AnalysisInputs in = checkInputs(request);
    if (in.refused)
        return failure(*in.refused);
    SharedState& s = scratch.fresh();
    Form f;
    s.SampleMassKg = in.massKg;
    if (const std::string refused = readSampleIntoMemory1(s, f, request.sample); !refused.empty())
        return failure(refused);
    // As "BG File" leaves it once a background was accepted; the calculation reads it.
    s.BackgroundPath = request.background;
    s.BackgroundChosen = 1;
    // Form f is local and discarded, so nothing the calculation writes to it is shown. Only its
    // outcome decides whether the run goes on.
    const BqCalicOutcome done = BqCalic1Click(s, f);
    if (!done.ok)
        return failure(done.reason);
    // Container and calibration are set only after the calculation succeeded, and the request's
    // maxAgeDays replaces the value that came with the calibration.
    s.SampleContainer = in.kept.record.container;
    s.Calibration = in.calibration.inUse;
    s.Calibration.maxAgeDays = request.maxCalibrationAgeDays;
    // --recalc runs ExpertModeClick on the same state before the rows are evaluated.
    if (request.recalc)
        ExpertModeClick(s, f);
    const ActivityEvaluation e = shownActivities(s);
    if (!e.results)
        return failure(e.reason);
    const ResultDetails details = resultDetails(s, *in.settings);
    if (!details.ok)
        return failure(details.reason);
    // The warnings go with every analysis, with or without a reference set.
    CorrectedDetails corrected = correctedDetails(s, details, in.reference, request.quality);
    // A reference set that was given but could not be applied fails the run. Without one,
    // corrected still carries the warnings.
    if (in.reference && !corrected.applied)
        return failure("--interference: " + corrected.reason);
    // The calibration's own checks join the others, wherever those are shown.
    for (std::string& w : calibrationWarnings(s.Calibration, s.SampleContainer, acquisitionDateOf(s.mem(1).header),
                                              s.Calibration.maxAgeDays))
        corrected.warnings.push_back(std::move(w));
    // JSON carries the details together with the corrected members. Text is the report, then the
    // details table, then the corrected table.
    if (request.json)
        return {0, resultDetailsJson(details, s, correctedDetailsJsonMembers(corrected)), {}};
    return {0, analysisReport(s) + resultDetailsTable(details) + correctedDetailsTable(corrected), {}};
}

CommandOutput makeReferenceCommand(const MakeReferenceRequest& request)
{
    const ReferenceOutcome made = makeInterferenceReferenceFromFiles(request.k40, request.background, request.uSeries,
                                                                     request.geometry, request.thSeries);
    if (!made.reference)
        return failure(made.reason);
    // The set is written before the summary is built, so a failed write prints nothing but the
    // reason.
    if (const std::string refused = writeInterferenceReference(request.output, *made.reference); !refused.empty())
        return failure(refused);
    const InterferenceReference& r = *made.reference;
    std::string out = "reference set \"" + r.geometry + "\"" +
                      (r.referenceDate.empty() ? std::string() : ", measured " + r.referenceDate) + "\n";
    for (const InterfererRatios& i : r.interferers) {
        // One line per interferer: its window, then each ratio with its uncertainty into Cs-All,
        // Cs-134 and any other interferer named in cross.
        out += Format("%-8s window %4d-%4d  into Cs-All %.4f +/- %.4f  into Cs-134 %.4f +/- %.4f", i.name.c_str(),
                      i.window[0], i.window[1], i.csAll.k, i.csAll.u, i.cs134.k, i.cs134.u);
        for (const auto& [other, ratio] : i.cross)
            out += Format("  into %s %.4f +/- %.4f", other.c_str(), ratio.k, ratio.u);
        out += "\n";
    }
    out += "written to " + request.output + "\n";
    return {0, out, {}};
}

} // namespace detkit
