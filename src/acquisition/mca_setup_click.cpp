// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/mca_setup_click.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "device/commands.h"
#include "device/link_status.h"
#include "device/protocol.h"
#include "display/plot.h"
#include "state/dialogs.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

// The host's side of the set-up, whatever the analyser took.
void applyToHost(SharedState& s, Form& form)
{
    const McaSettings& settings = s.McaSettings;
    s.SpcLld = settings.lowerLevel;
    // The host reads this many channels whether or not the analyser took the size.
    s.ChannelCount = settings.channels;
    s.McaHeader.channels = static_cast<std::int16_t>(s.ChannelCount & 0xFFFF);
    s.McaHeader.presetTime = settings.presetTime;
    // The analyser's header carries the texts too: an acquisition started
    // after this set-up is saved with the comment and sample ID typed here.
    for (SpectrumHeader* h : {&s.WorkingHeader, &s.McaHeader}) {
        setHeaderText(h->comment, settings.comment);
        setHeaderText(h->sampleId, settings.sampleId);
    }
    PaintBox1Paint(s, form);
}

} // namespace

bool AskMcaSetUp(SharedState& s)
{
    McaSettings& settings = s.McaSettings;
    // The dialog shows the texts of the spectrum on display.
    settings.comment = headerText(s.WorkingHeader.comment);
    settings.sampleId = headerText(s.WorkingHeader.sampleId);
    return s.io.dialogs != nullptr && s.io.dialogs->runMcaSetUp(settings);
}

LinkRequest McaSetUpRequest(SharedState& s, Form& form)
{
    if (s.DeviceOpen != 1) {
        applyToHost(s, form);
        return {};
    }
    const McaSettings& settings = s.McaSettings;
    form.Edit1.text = PresetCommand(settings.presetTime);
    // 256 channels run the analyser at 512 and read them in pairs, so they
    // span the full range whatever size the analyser had before.
    // The memory size command empties the analyser's memory: during an
    // acquisition it goes out only for a new channel count, so that a preset
    // changed on the way does not wipe what was counted.
    const bool keepMemory = s.Acquiring == 1 && settings.channels == s.ChannelCount;
    return PresetAndSizeRequest(s, settings.presetTime, keepMemory ? 0 : settings.channels,
                                [&s, &form](const PresetAndSize& r) {
                                    s.AcquisitionTimes.presetTime = s.McaSettings.presetTime;
                                    if (r.memory && TakeMemorySize(s, *r.memory) == 1)
                                        s.ChannelCount = s.McaSettings.channels;
                                    // The command stays shown when taken; a failure says so.
                                    ShowCommandOutcome(form, r.outcome(), kSetUpErrorMessage, nullptr);
                                    applyToHost(s, form);
                                });
}

void Button10Click(SharedState& s, Form& form)
{
    if (AskMcaSetUp(s))
        RunInline(McaSetUpRequest(s, form));
}

} // namespace detkit
