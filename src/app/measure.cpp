// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/measure.h"

#include <cstdio>
#include <memory>

#include <QCoreApplication>

#include "acquisition/acquisition_control.h"
#include "acquisition/mca_setup_click.h"
#include "acquisition/mca_setup_fields.h"
#include "acquisition/poll_arithmetic.h"
#include "app/analyser_driver.h"
#include "app/options.h"
#include "device/link.h"
#include "device/protocol.h"
#include "formats/spectrum_info.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/format.h"
#include "platform/replace_file.h"
#include "spectra/file_handlers.h"
#include "state/dialogs.h"

namespace detkit {

namespace {

// Types into the set-up dialog's fields what the command line gives, and
// stores them as OK would. Returns why they do not convert, or "".
std::string storeRequest(McaSettings& settings, const MeasureRequest& r)
{
    McaSetUpFields fields = LoadMcaSetUp(settings);
    fields.PresetRT = r.presetSeconds;
    if (r.channels != 0)
        fields.channels = r.channels;
    if (r.comment)
        fields.SpcLabel1 = *r.comment;
    if (r.sampleId)
        fields.SpcLabel2 = *r.sampleId;
    McaSettings stored = settings;
    try {
        StoreMcaSetUp(fields, stored);
    } catch (const ConversionError& e) {
        return e.what();
    }
    settings = stored;
    return {};
}

// The operator's answers: the set-up from the command line, the output file
// for the save, and no other dialog.
class MeasureDialogs final : public Dialogs {
  public:
    explicit MeasureDialogs(const MeasureRequest& request) : request_(request) {}
    std::optional<std::string> openFileName(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> saveFileName(const FileDialogOptions&) override { return request_.output; }
    void showAbout() override {}
    bool runMcaSetUp(McaSettings& settings) override { return storeRequest(settings, request_).empty(); }
    bool runScanSetUp(ScanSettings&) override { return false; }
    // The measurement is saved to the output before anything closes.
    CloseAnswer askSaveBeforeClose() override { return CloseAnswer::discard; }
    // A measurement without a window offers no recovery.
    bool askRecoverMeasurement(const std::string&) override { return false; }

  private:
    const MeasureRequest& request_;
};

std::string secondsText(std::int32_t tenths)
{
    return Format("%.1f s", tenths * 0.1);
}

// Ticks as Timer1 would, paced by the clock, until the tick itself turns the
// timer off at the preset end. Returns why the measurement was cut short, or
// "" when it ran to its preset; `measured` tells whether any status (and so
// any spectrum before it) was read.
std::string pollUntilPreset(SharedState& s, Form& f, const MeasureRequest& r, bool& measured)
{
    Clock& clock = *s.io.clock;
    std::int64_t next = clock.monotonicMs();
    std::int64_t lastProgress = next;
    std::int32_t lastElapsed = s.StatusBlock.elapsed();
    std::int32_t realTime = 0; // 0.1 s measured so far, from the analyser's elapsed time
    const auto soFar = [&] { return secondsText(realTime) + " of " + secondsText(s.McaSettings.presetTime); };
    while (f.Timer1.enabled) {
        if (r.interrupted != nullptr && *r.interrupted != 0) {
            McaStopClick(s, f);
            return "interrupted after " + soFar();
        }
        next += f.Timer1.interval;
        const std::int64_t now = clock.monotonicMs();
        if (next > now)
            clock.sleepMs(static_cast<int>(next - now));
        else
            next = now; // a slow tick is not made up for with a burst
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents();
        Timer1Timer(s, f);

        if (s.StatusBlock.elapsed() != lastElapsed) {
            lastElapsed = s.StatusBlock.elapsed();
            realTime = RealTimeOf(lastElapsed);
            lastProgress = clock.monotonicMs();
            measured = true;
        } else if (clock.monotonicMs() - lastProgress > kMeasureStallMs) {
            // Replies out of step tick after tick end no polling by themselves.
            McaStopClick(s, f);
            return Format("no usable reply from the analyser for %d s after ", kMeasureStallMs / 1000) + soFar();
        }
    }
    // The tick itself ends polling on a lost link or an analyser that lost
    // its memory, and says so in Edit1.
    if (f.Edit1.text == kNoResponseMessage)
        return "the analyser stopped answering after " + soFar();
    if (f.Edit1.text == kAnalyserResetMessage)
        return "the analyser lost its memory (reset or power cut) after " + soFar();
    if (!PresetReached(s.StatusBlock.elapsed(), s.McaSettings.presetTime))
        return "the acquisition stopped after " + soFar();
    if (f.Edit1.text == kSpectrumReadError)
        return "the spectrum at the preset end could not be read whole";
    return {};
}

MeasureOutcome failed(std::string reason)
{
    MeasureOutcome m;
    m.reason = std::move(reason);
    return m;
}

// Saves through the window's save and reads the file back as --info would.
MeasureOutcome saveAndDescribe(SharedState& s, Form& f, const std::string& output)
{
    const std::optional<WriteResult> w = saveSpectrum(s, f);
    if (!w || !w->ok)
        return failed("cannot save " + output + ": " + (w ? w->reason : std::string("no file name")));
    const ReadResult back = readSpectrumFile(output);
    MeasureOutcome m;
    m.summary = describeSpectrumFile(back);
    m.ok = back.ok;
    if (!back.ok)
        m.reason = "the saved file does not read back: " + back.reason;
    return m;
}

} // namespace

MeasureOutcome runMeasurement(SharedState& s, Form& f, const MeasureRequest& r)
{
    // Refuse a set-up that does not convert before the analyser hears of it.
    McaSettings probe = s.McaSettings;
    if (const std::string why = storeRequest(probe, r); !why.empty())
        return failed(why);

    // Nor measure for an hour into a file that cannot be written.
    if (const ReplaceResult c = checkReplaceable(r.output); !c.ok)
        return failed("cannot save " + r.output + ": " + c.reason);

    MeasureDialogs dialogs(r);
    Dialogs* const before = s.io.dialogs;
    s.io.dialogs = &dialogs;
    struct Restore {
        SharedState& s;
        Dialogs* dialogs;
        ~Restore() { s.io.dialogs = dialogs; }
    } restore{s, before};

    McaOpenClick(s, f);
    if (s.DeviceOpen != 1)
        return failed(s.DeviceCount == 0 ? "no analyser found" : "cannot open the analyser");
    Button10Click(s, f);
    // A new measurement starts from an empty memory, whatever the analyser held.
    if (ClearMca(s) != 1)
        return failed("the analyser does not answer");
    McaStartClick(s, f);
    if (s.Acquiring != 1 || !f.Timer1.enabled)
        return failed("the analyser did not start the acquisition");

    bool measured = false;
    const std::string cut = pollUntilPreset(s, f, r, measured);
    if (!cut.empty() && !measured)
        return failed(cut + "; nothing was measured, nothing saved");

    MeasureOutcome m = saveAndDescribe(s, f, r.output);
    if (!cut.empty()) {
        // What was measured is kept, but the run did not do what was asked.
        m.ok = false;
        m.reason =
            m.reason.empty() ? cut + "; the spectrum measured so far is saved in " + r.output : cut + "; " + m.reason;
    }
    return m;
}

int measureCommand(const Options& options, const volatile std::sig_atomic_t* interrupted)
{
    SystemClock clock;
    const AnalyserLink link = makeAnalyserLink(options, clock);
    const auto s = std::make_unique<SharedState>();
    s->io.clock = &clock;
    s->io.driver = link.driver.get();
    Form f;
    const MeasureRequest request{options.measure, options.output,   options.channels,
                                 options.comment, options.sampleId, interrupted};
    const MeasureOutcome m = runMeasurement(*s, f, request);
    if (!m.summary.empty())
        std::fputs(m.summary.c_str(), stdout);
    if (!m.ok)
        std::fprintf(stderr, "detkit: %s\n", m.reason.c_str());
    return m.ok ? 0 : 1;
}

} // namespace detkit
