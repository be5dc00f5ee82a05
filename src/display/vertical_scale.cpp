// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/vertical_scale.h"

#include <algorithm>

#include "device/commands.h"
#include "device/protocol.h"
#include "display/plot.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

bool AnalyserDrivesDisplay(const SharedState& s)
{
    // The analyser drives the display only when the device is open and an acquisition runs; either
    // flag at 0 keeps every control local.
    return s.DeviceOpen != 0 && s.Acquiring != 0;
}

std::int32_t fullScaleOf(std::int32_t fullScaleIndex)
{
    // A reported step of 0, the log step, reads as step 1 (100), and one of 30 reads as step 22
    // (1,000,000,000).
    return FullScaleTable[static_cast<std::size_t>(std::clamp(fullScaleIndex, 1, kFullScaleSteps))];
}

int autoScaleStep(std::int32_t maxCount)
{
    // Starts one past the ladder, so a count that no entry exceeds still ends at the cap below.
    // Example: maxCount 100 gives step 2 (250, strictly greater), 300 gives step 3 (500), and
    // 999,999,999 gives 22, capped to 20.
    int step = kFullScaleSteps + 1;
    for (int i = 1; i <= kFullScaleSteps; ++i) {
        if (FullScaleTable[static_cast<std::size_t>(i)] > maxCount) {
            step = i;
            break;
        }
    }
    return std::min(step, kAutoScaleMaxStep);
}

LinkRequest LogDispRequest(SharedState& s, Form& form)
{
    s.LogScale = 1;
    // LogScale is already 1 when the command goes out, whether or not it is acknowledged.
    if (AnalyserDrivesDisplay(s)) {
        // The next tick redraws with what the analyser then reports.
        return CommandRequest(s, std::string(kLogDisplayCommand), [&s](ExchangeResult r) {
            if (r == ExchangeResult::acknowledged)
                BuildLogBackground(s);
        });
    }
    // Locally the background comes first and PaintBox1Paint then draws the trace over it.
    BuildLogBackground(s);
    PaintBox1Paint(s, form);
    return {};
}

void LogDispClick(SharedState& s, Form& form)
{
    RunInline(LogDispRequest(s, form));
}

LinkRequest AutoVfsRequest(SharedState& s, Form& form)
{
    s.LogScale = 0;
    const bool remote = AnalyserDrivesDisplay(s);
    // While acquiring, MaxCount is the one the poll loop left from its last read-out.
    if (!remote)
        s.MaxCount = windowMaxCount(spectrumInUse(s), s.DisplayWindow.first, s.DisplayWindow.last);
    // With the analyser driving, the step comes from the poll loop's MaxCount, otherwise from the
    // window's largest count just computed.
    const int step = autoScaleStep(s.MaxCount);
    if (remote) {
        std::string command = FullScaleCommand(step);
        form.Edit1.text = command;
        return CommandRequest(s, std::move(command), [&s, step](ExchangeResult r) {
            if (r == ExchangeResult::acknowledged) {
                // Remotely the step is stored only after an acknowledgement; locally it is stored
                // at once.
                s.FullScaleIndex = step;
                BuildLinearBackground(s);
            }
        });
    }
    s.FullScaleIndex = step;
    BuildLinearBackground(s);
    PaintBox1Paint(s, form);
    return {};
}

void AutoVfsClick(SharedState& s, Form& form)
{
    RunInline(AutoVfsRequest(s, form));
}

namespace {

void stepFullScale(SharedState& s, bool up)
{
    // Up lowers the index, which lowers the full scale; the clamp holds it in 1..22.
    s.FullScaleIndex = std::clamp(s.FullScaleIndex + (up ? -1 : 1), 1, kFullScaleSteps);
    BuildLinearBackground(s);
}

} // namespace

LinkRequest UpDown1Request(SharedState& s, Form& form, UpDownButton button)
{
    // Any press leaves the display linear, even one that changes no step.
    s.LogScale = 0;
    const bool up = button == UpDownButton::btNext;
    // At either end the press returns an empty request with no command and no redraw.
    if (up ? s.FullScaleIndex <= 1 : s.FullScaleIndex >= kFullScaleSteps)
        return {};
    if (AnalyserDrivesDisplay(s)) {
        // The next tick redraws with the analyser's step.
        return CommandRequest(s, std::string(up ? kFullScaleLowerCommand : kFullScaleHigherCommand),
                              [&s, up](ExchangeResult r) {
                                  if (r == ExchangeResult::acknowledged)
                                      stepFullScale(s, up);
                              });
    }
    stepFullScale(s, up);
    PaintBox1Paint(s, form);
    return {};
}

void UpDown1Click(SharedState& s, Form& form, UpDownButton button)
{
    RunInline(UpDown1Request(s, form, button));
}

} // namespace detkit
