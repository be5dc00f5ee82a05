// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/acquisition_control.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "acquisition/poll_arithmetic.h"
#include "acquisition/preset_progress.h"
#include "acquisition/scan_plot.h"
#include "device/commands.h"
#include "device/link.h"
#include "device/protocol.h"
#include "device/replies.h"
#include "display/plot.h"
#include "display/roi.h"
#include "display/vertical_scale.h"
#include "display/x_axis.h"
#include "platform/clock.h"

namespace detkit {

// The analyser is master of the view while it acquires: take its window,
// cursor and full-scale step from the status just read.
void mirrorAnalyserView(SharedState& s, Form& f, bool takeCursor)
{
    const detkit::StatusBlock& st = s.StatusBlock;
    s.DisplayWindow = AnalyserWindow(s);
    f.Label1.text = std::to_string(s.DisplayWindow.first) + "ch";
    f.Label2.text = std::to_string(s.DisplayWindow.last) + "ch";
    f.Label3.text = std::to_string(AnalyserCursor(s));
    if (takeCursor)
        s.CursorChannel = AnalyserCursor(s);
    const int vfs = st.vfsIndex();
    if (vfs == 0) {
        s.LogScale = 1;
    } else {
        s.LogScale = 0;
        // A step outside the ladder would index past the full-scale table.
        s.FullScaleIndex = vfs < 1 ? 1 : (vfs > kFullScaleSteps ? kFullScaleSteps : vfs);
    }
}

namespace {

// The host stops asking; what it has read stays on screen and can be saved.
void endPolling(SharedState& s, Form& f, const char* message)
{
    f.Timer1.enabled = false;
    s.Acquiring = 0;
    f.Edit1.text = message;
}

bool analyserWentBack(const detkit::AnalyserProgress& taken, const detkit::StatusBlock& st)
{
    return st.elapsed() < taken.elapsed || st.totalCounts() < taken.totalCounts;
}

// The last read at the preset's end: the spectrum (one more try when it
// fails: it is the measurement that stays), then the stop.
struct FinalRead {
    bool spectrumOk = false;
    Spectrum counts{};
    ExchangeResult stop = ExchangeResult::failed;
};

FinalRead readFinal(const LinkPort& port, int channels)
{
    FinalRead r;
    r.spectrumOk = ReadSpectrumCounts(port, channels, r.counts) == TransferResult::ok ||
                   ReadSpectrumCounts(port, channels, r.counts) == TransferResult::ok;
    r.stop = CommandExchange(port, kStopCommand);
    return r;
}

// The preset is reached: the last spectrum, the stop, the final times.
void finishMca(SharedState& s, Form& f, std::int32_t elapsed, const FinalRead& last)
{
    f.Timer1.enabled = false;
    if (last.spectrumOk) {
        TakeSpectrumCounts(s, last.counts);
        ShowPresetReached(f, s.McaSettings.presetTime);
    } else {
        f.Edit1.text = kSpectrumReadError;
    }
    TakeStop(s, f, last.stop);
    // The spectrum is whole, but an analyser that did not take the stop may count on.
    if (last.spectrumOk && last.stop != ExchangeResult::acknowledged)
        f.Edit1.text = kStopErrorMessage;
    s.Acquiring = 0; // even when the analyser did not acknowledge the stop
    f.Timer1.enabled = false;
    const FinishedTimes t = FinishedTickTimes(elapsed, s.StatusBlock.totalCounts(), s.McaSettings.deadTimePerEvent);
    s.AcquisitionTimes.realTime = t.realTime;
    s.AcquisitionTimes.liveTime = t.liveTime;
    PaintBox1Paint(s, f);
}

// A poll tick's read, and at the preset's end the last read too: all of it
// where the link runs, decided from the status just read.
struct McaTickRead {
    McaPollRead poll;
    std::optional<FinalRead> last;
};

// The rest of an MCA tick once its read is in: a lost link ends polling with
// a message; a read whose elapsed time or total went back without a Clear from
// here is not taken; otherwise spectrum, status, view mirroring, times and rate
// (from the analyser's total) and the redraw. It never ends the run: the end
// is read on the link, by the tick whose read finds the preset reached (`last`).
void takeMcaTick(SharedState& s, Form& f, const McaPollRead& read, const FinalRead* last);

// A scan tick: the status, and after a finished pass the spectrum too.
struct ScanRead {
    TransferResult status = TransferResult::driverFailure;
    detkit::StatusBlock statusBlock;
    bool passDone = false;
    TransferResult spectrum = TransferResult::driverFailure;
    Spectrum counts{};
};

LinkRequest scanTickRequest(SharedState& s, Form& f)
{
    return MakeLinkRequest<ScanRead>(
        [port = PortOf(s), channels = std::clamp(s.ChannelCount, 0, kMaxChannels)] {
            ScanRead read;
            read.status = ReadStatusBlock(port, read.statusBlock);
            read.passDone = read.status == TransferResult::ok && read.statusBlock.passDone() != 0;
            if (read.passDone)
                read.spectrum = ReadSpectrumCounts(port, channels, read.counts);
            return read;
        },
        [&s, &f](const ScanRead& read) {
            if (read.status == TransferResult::ok) {
                s.StatusBlock = read.statusBlock;
                if (read.passDone) {
                    ++s.ScanCount;
                    f.Edit4.text = std::to_string(s.ScanCount);
                    if (read.spectrum == TransferResult::ok)
                        TakeSpectrumCounts(s, read.counts);
                    s.CountRate = ScanPassRate(s.CountRate, s.ScanSettings.scanPreset);
                    f.Timer1.enabled = true;
                }
                mirrorAnalyserView(s, f, false);
                f.Label7.text.assign(1, ' '); // one blank: the count at the cursor means nothing here
            }
            DrawScanProfile(s);
        });
}

// A spectrum counted by the simulator carries "SIM" when no sample ID was typed.
void markSimulatedSample(SharedState& s)
{
    if (!SimulatedAnalyserOpen(s) || !headerText(s.McaHeader.sampleId).empty())
        return;
    setHeaderText(s.McaHeader.sampleId, kSimulatedSampleId);
    setHeaderText(s.WorkingHeader.sampleId, kSimulatedSampleId);
}

} // namespace

LinkRequest McaStartRequest(SharedState& s, Form& f)
{
    s.ResultsShown = 0;
    SwitchOffAnalysisRegions(s);
    // The analyser's header keeps the date too: the "MCA" view puts it back on
    // display after a file was looked at, and a save then still dates the measurement.
    const LocalDateTime now = s.io.clock->now();
    s.McaHeader.acqYear = static_cast<std::int16_t>(now.year);
    s.McaHeader.acqMonth = static_cast<std::int16_t>(now.month);
    s.McaHeader.acqDay = static_cast<std::int16_t>(now.day);
    s.McaHeader.acqHour = static_cast<std::int16_t>(now.hour);
    s.McaHeader.acqMinute = static_cast<std::int16_t>(now.minute);
    s.McaHeader.acqSecond = static_cast<std::int16_t>(now.second);
    s.WorkingHeader = s.McaHeader;
    s.DataFileName = "MCA";
    s.AcquisitionMode = 1;
    return MakeLinkRequest<StartOutcome>(
        [driver = s.io.driver, port = PortOf(s), open = s.DeviceCount == 0] {
            return StartOnLink(driver, port, open, kStartMcaCommand);
        },
        [&s, &f](const StartOutcome& o) {
            const bool opened = o.open && TakeOpen(s, 0, *o.open) == 1;
            markSimulatedSample(s);
            TakeStartMca(s, f, o.start);
            ShowCommandOutcome(f, o.start, kStartErrorMessage, kAcquiringMessage);
            // The count an open at Start found is what Edit1 shows after it.
            if (opened && o.start == ExchangeResult::acknowledged)
                f.Edit1.text = std::to_string(s.DeviceCount);
            if (s.Acquiring != 0) {
                s.UnsavedAcquisition = 1;
                ShowPresetProgress(f, 0, s.McaSettings.presetTime);
            }
            BuildLogBackground(s);
            PaintBox1Paint(s, f);
        });
}

void McaStartClick(SharedState& s, Form& f)
{
    RunInline(McaStartRequest(s, f));
}

void McaStopPress(Form& f)
{
    f.Timer1.enabled = false;
}

LinkRequest McaStopRequest(SharedState& s, Form& f)
{
    return MakeLinkRequest<ExchangeResult>([port = PortOf(s)] { return CommandExchange(port, kStopCommand); },
                                           [&s, &f](ExchangeResult r) {
                                               TakeStop(s, f, r);
                                               // The host stops polling whatever the analyser
                                               // answered: a silent or refusing analyser must
                                               // not keep the program acquiring for ever.
                                               f.Timer1.enabled = false;
                                               s.Acquiring = 0;
                                               ShowCommandOutcome(f, r, kStopErrorMessage, kStoppedMessage);
                                               PaintBox1Paint(s, f);
                                           });
}

void McaStopClick(SharedState& s, Form& f)
{
    McaStopPress(f);
    RunInline(McaStopRequest(s, f));
}

LinkRequest McaClearRequest(SharedState& s, Form& f)
{
    return MakeLinkRequest<ExchangeResult>([port = PortOf(s)] { return CommandExchange(port, kClearMcaCommand); },
                                           [&s, &f](ExchangeResult r) {
                                               // The counts on display go with the analyser's, but only
                                               // when it took the Clear; a running acquisition still
                                               // counts as unsaved through Acquiring.
                                               if (TakeClear(s, r) == 1)
                                                   s.UnsavedAcquisition = 0;
                                               ShowCommandOutcome(f, r, kClearErrorMessage, kClearedMessage);
                                               PaintBox1Paint(s, f);
                                           });
}

void McaClearClick(SharedState& s, Form& f)
{
    RunInline(McaClearRequest(s, f));
}

namespace {

void takeMcaTick(SharedState& s, Form& f, const McaPollRead& read, const FinalRead* last)
{
    if (read.lost()) {
        endPolling(s, f, kNoResponseMessage);
        PaintBox1Paint(s, f);
        return;
    }
    if (!read.ok()) {
        // Replies out of step: nothing of this tick is taken (CountRate still
        // holds the last rate, the spectrum the last whole read); the next tick
        // measures over both.
        PaintBox1Paint(s, f);
        return;
    }
    if (analyserWentBack(s.AnalyserProgress, read.statusBlock)) {
        // Time or counts went backwards with no Clear from here: the analyser
        // lost its memory. Taking its read would wipe the measurement on screen.
        endPolling(s, f, kAnalyserResetMessage);
        PaintBox1Paint(s, f);
        return;
    }

    ClearLinkFault(f, kAcquiringMessage);
    ShiftRateTracker(s.RateTracker);
    const auto n = static_cast<std::size_t>(std::min(read.channels, kMaxChannels));
    std::copy_n(read.counts.begin(), n, s.LiveSpectrum.begin());
    s.UnsavedAcquisition = 1;
    const SpectrumSummary summary = SummariseSpectrum(std::span(s.LiveSpectrum).first(n));
    s.MaxCount = summary.maxCount;
    s.CountRate = summary.total;
    s.StatusBlock = read.statusBlock;
    const std::int32_t elapsed = s.StatusBlock.elapsed();
    const std::int32_t total = s.StatusBlock.totalCounts();
    s.AnalyserProgress = {elapsed, total};

    mirrorAnalyserView(s, f, true);
    ShowPresetProgress(f, elapsed, s.McaSettings.presetTime);
    if (last != nullptr) {
        finishMca(s, f, elapsed, *last);
        return;
    }
    // A preset lowered below the elapsed time while this read was out: this
    // tick is taken as a running one, and the next tick's read, which sees
    // the new preset, reads the end on the link. Never here: this is the
    // window's thread.
    // The rate from the analyser's own total, whatever part of its memory the
    // host reads.
    const TickTimes t =
        RunningTickTimes(s.RateTracker, elapsed, total, static_cast<float>(total), s.McaSettings.deadTimePerEvent);
    s.CountRate = t.countRate;
    s.AcquisitionTimes.realTime = t.realTime;
    s.AcquisitionTimes.liveTime = t.liveTime;
    s.AcquisitionTimes.deadTime = t.deadTime;
    PaintBox1Paint(s, f);
}

} // namespace

LinkRequest Timer1Request(SharedState& s, Form& f)
{
    if (s.AcquisitionMode != 1)
        return scanTickRequest(s, f);
    // No tick may start while the analyser is being read.
    f.Timer1.enabled = false;
    return MakeLinkRequest<McaTickRead>(
        [port = PortOf(s), channels = s.ChannelCount, presetTime = s.McaSettings.presetTime,
         taken = s.AnalyserProgress] {
            McaTickRead read{ReadMcaPoll(port, channels), std::nullopt};
            const detkit::StatusBlock& st = read.poll.statusBlock;
            if (read.poll.ok() && !analyserWentBack(taken, st) && PresetReached(st.elapsed(), presetTime))
                read.last = readFinal(port, read.poll.channels);
            return read;
        },
        [&s, &f](const McaTickRead& read) {
            f.Timer1.enabled = true;
            takeMcaTick(s, f, read.poll, read.last ? &*read.last : nullptr);
        });
}

void Timer1Timer(SharedState& s, Form& f)
{
    RunInline(Timer1Request(s, f));
}

} // namespace detkit
