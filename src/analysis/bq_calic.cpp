// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/bq_calic.h"

#include <algorithm>

#include "analysis/activity_evaluation.h"
#include "analysis/calic_menu.h"
#include "analysis/shown_activities.h"
#include "display/plot.h"
#include "display/x_axis.h"
#include "formats/analysis_input.h"
#include "spectra/display_keep.h"
#include "spectra/file_handlers.h"
#include "spectra/memory_view.h"
#include "state/header_state.h"

namespace detkit {

namespace {

constexpr int kCompressedChannels = kAnalysisChannels / 2;

void selectView(Form& f, MemoryView v)
{
    f.McaMem.checked = v == viewMca;
    f.Mem1Spec.checked = v == viewMem1;
    f.Mem2Spec.checked = v == viewMem2;
    f.Mem3Spec.checked = v == viewMem3;
}

bool sameSlot(const MemorySlot& a, const MemorySlot& b)
{
    return a.counts == b.counts && a.header == b.header && a.name == b.name;
}

// A memory the last calculation processed goes back to the spectrum it was
// loaded with; anything else put there since (a new file, a smoothing by hand)
// is taken as it stands.
void takeBackLoadedSpectra(SharedState& s)
{
    for (int k = 1; k <= 2; ++k) {
        const AnalysisSource& src = s.AnalysisSources[static_cast<std::size_t>(k - 1)];
        if (src.valid == 1 && sameSlot(s.mem(k), src.processed))
            s.mem(k) = src.loaded;
    }
}

void rememberSource(SharedState& s, int k, const MemorySlot& loaded)
{
    AnalysisSource& src = s.AnalysisSources[static_cast<std::size_t>(k - 1)];
    src.valid = 1;
    src.loaded = loaded;
    src.processed = s.mem(k);
}

// "Loading memory k inline": on display without a repaint.
void loadInline(SharedState& s, int k)
{
    const MemorySlot& m = s.mem(k);
    s.WorkingHeader = m.header;
    s.ChannelCount = std::clamp<std::int32_t>(m.header.channels, 0, kMaxChannels);
    std::copy_n(m.counts.begin(), s.ChannelCount, s.LiveSpectrum.begin());
    ApplyHeader(s, s.WorkingHeader);
}

BqCalicOutcome refusal(std::string message, std::string reason)
{
    return {false, std::move(message), std::move(reason)};
}

// Step 4 with a background chosen: the file read again from its path into
// memory 2, in any format the analysis reads.
BqCalicOutcome readChosenBackground(SharedState& s, Form& f)
{
    const SpectrumFileRead file = readAnySpectrumFile(s.BackgroundPath);
    const AnalysisSpectra a = analysisSpectraOf(file);
    const DatSpectrum* bg = a.background ? &*a.background : a.sample ? &*a.sample : nullptr;
    if (!a.ok || !bg) {
        // Going on with whatever memory 2 held would subtract another background.
        const bool counted = file.dat && file.dat->status != FileReadStatus::cannotOpen;
        return refusal(counted ? "BG File Error ! " + std::to_string(file.dat->n) : "BG File Read Error !",
                       s.BackgroundPath + ": " + (a.reason.empty() ? "no spectrum" : a.reason));
    }
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(bg->counts.size(), kMaxChannels));
    std::copy_n(bg->counts.begin(), n, s.LiveSpectrum.begin());
    s.WorkingHeader = bg->header;
    ApplyHeader(s, s.WorkingHeader);
    s.ChannelCount = n;
    s.DisplayWindow = {0, n - 1};
    s.CursorChannel = n / 2;
    f.Label1.text = "0ch";
    f.Label2.text = std::to_string(n - 1) + "ch";
    f.Label3.text = std::to_string(n / 2);
    selectView(f, viewMem2);
    MemorySlot& m = s.mem(2);
    std::copy_n(s.LiveSpectrum.begin(), n, m.counts.begin());
    m.header = s.WorkingHeader;
    return {true, {}, {}};
}

// Sample and background must be spectra the windows fit: 2048 channels and a
// real time to scale by; anything else would give the activities of other lines.
BqCalicOutcome checkInputs(const SharedState& s)
{
    const SpectrumHeader& sample = s.mem(1).header;
    const SpectrumHeader& bg = s.mem(2).header;
    if (sample.channels == 0)
        return refusal("Error ! No Sample", "no sample spectrum in memory 1");
    if (sample.channels != kAnalysisChannels)
        return refusal("Error ! Sample not 2048ch", "the sample has " + std::to_string(sample.channels) +
                                                        " channels; the analysis windows need 2048");
    if (bg.channels == 0)
        return refusal("Error ! No BG", "no background spectrum in memory 2");
    if (bg.channels != kAnalysisChannels)
        return refusal("Error ! BG not 2048ch", "the background has " + std::to_string(bg.channels) +
                                                    " channels; the analysis windows need 2048");
    if (sample.realTime <= 0)
        return refusal("Error ! Sample RealTime 0", "the sample has no real time");
    if (bg.realTime <= 0)
        return refusal(kBgRealTimeZero, "the background has no real time");
    return {true, {}, {}};
}

// Step 14: memory 3 on display as a 1024-channel spectrum; its times and
// calibration, but not its ROIs, are taken.
void showNetSpectrum(SharedState& s)
{
    s.DataFileName = s.mem(1).name;
    s.mem(3).header.channels = kCompressedChannels;
    s.WorkingHeader = s.mem(3).header;
    s.WorkingHeader.channels = kCompressedChannels;
    s.ChannelCount = kCompressedChannels;
    std::copy_n(s.mem(3).counts.begin(), kCompressedChannels, s.LiveSpectrum.begin());
    ApplyTimesAndCalibration(s, s.WorkingHeader);
}

// Step 15: the windows into entries 0 to 2; the other entries take the
// limits stored with the sample.
void placeAnalysisWindows(SharedState& s)
{
    for (std::size_t w = 0; w < AnalysisWindows.size(); ++w) {
        s.WorkingHeader.roiLow[w] = static_cast<std::int16_t>(AnalysisWindows[w].lowCh);
        s.WorkingHeader.roiHigh[w] = static_cast<std::int16_t>(AnalysisWindows[w].highCh);
        RoiEntry& e = s.RoiTable[w];
        e.used = 1;
        e.on = 1;
        e.color = AnalysisWindows[w].color;
    }
    for (std::size_t k = 0; k < s.RoiTable.size(); ++k) {
        s.RoiTable[k].lowCh = s.WorkingHeader.roiLow[k];
        s.RoiTable[k].highCh = s.WorkingHeader.roiHigh[k];
    }
}

// The calculation proper, once both spectra passed the checks: each
// compressed and smoothed, the background subtracted, the windows summed;
// what the memories held before is kept for the next calculation.
void calculateNet(SharedState& s, Form& f)
{
    const MemorySlot loadedSample = s.mem(1);
    const MemorySlot loadedBackground = s.mem(2);

    loadInline(s, 2);
    selectView(f, viewMem2);
    DataComp1Click(s, f);
    DataSmmth(s, f);

    s.DataFileName = s.mem(1).name;
    loadInline(s, 1);
    selectView(f, viewMem1);
    Mem1SpecClick(s, f);
    DataComp1Click(s, f);
    DataSmmth(s, f);

    s.WorkingHeader.channels = kCompressedChannels;
    s.ChannelCount = kCompressedChannels;
    BGSubtruct1Click(s, f); // both real times were checked before
    showNetSpectrum(s);
    placeAnalysisWindows(s);

    for (const std::size_t w : {1u, 2u, 0u}) {
        const WindowSum sum =
            windowSum(s.mem(1).counts, s.LiveSpectrum, s.ChannelCount, s.RoiTable[w].lowCh, s.RoiTable[w].highCh);
        s.ActivityCounts[w] = {sum.gross, sum.net};
    }
    rememberSource(s, 1, loadedSample);
    rememberSource(s, 2, loadedBackground);
    recordCalculatedSample(s, loadedSample);
}

} // namespace

void BGfileClick(SharedState& s, Form& f)
{
    const DisplayKeep kept(s, f);
    Mem2SpecClick(s, f);
    selectView(f, viewMem2);
    if (Read1Click(s, f)) {
        s.BackgroundPath = s.FilePath;
        s.BackgroundChosen = 1;
    } else {
        // Cancelled or refused: the spectrum shown before stays, not an empty memory 2.
        kept.restore(s, f);
    }
}

BqCalicOutcome BqCalic1Click(SharedState& s, Form& f)
{
    const DisplayKeep kept(s, f);
    s.CoefficientSet = 0;
    takeBackLoadedSpectra(s);
    s.DataFileName = s.mem(1).name;
    Mem2SpecClick(s, f);
    selectView(f, viewMem2);

    const bool asked = s.BackgroundChosen != 1;
    if (!asked) {
        if (BqCalicOutcome read = readChosenBackground(s, f); !read.ok) {
            s.ResultsShown = 0;
            f.Edit1.text = read.message;
            PaintBox1Paint(s, f);
            return read;
        }
    } else if (readChosenFile(s, f) == ReadOutcome::refused) {
        // The operator's file was not read: calculating with whatever memory 2
        // held would subtract another background.
        const std::string why = f.Edit1.text;
        kept.restore(s, f);
        f.Edit1.text = why;
        return refusal(why, "the background file was refused: " + why);
    }
    if (BqCalicOutcome check = checkInputs(s); !check.ok) {
        if (asked) {
            // A cancelled dialog calculated nothing: the display goes back to what it showed.
            kept.restore(s, f);
        } else {
            s.ResultsShown = 0;
            PaintBox1Paint(s, f);
        }
        f.Edit1.text = check.message;
        return check;
    }
    calculateNet(s, f);

    PaintBox1Paint(s, f);
    s.ResultsShown = 1;
    PaintBox1Paint(s, f);
    return {true, {}, {}};
}

void BqCalicClick(SharedState& s, Form& f)
{
    // A calculation that did not happen leaves the window as it was.
    if (BqCalic1Click(s, f).ok)
        ExpandClick(s, f);
    PaintBox1Paint(s, f);
}

} // namespace detkit
