// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/scan_setup_click.h"

#include <optional>
#include <string>

#include "device/commands.h"
#include "device/link_status.h"
#include "device/protocol.h"
#include "display/plot.h"
#include "scan/scan_setup_fields.h"
#include "state/dialogs.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

bool AskScanSetUp(SharedState& s)
{
    // ChannelCount and the dialog's bank size are cut together, so the dialog opens on a size it
    // offers and both stay cut even when the dialog is cancelled.
    if (s.ChannelCount > kScanMaxChannels) {
        s.ChannelCount = kScanMaxChannels;
        s.ScanSettings.channels = kScanMaxChannels;
    }
    // With no dialog service installed this returns false, so Button7Click sends nothing.
    return s.io.dialogs != nullptr && s.io.dialogs->runScanSetUp(s.ScanSettings);
}

LinkRequest ScanSetUpRequest(SharedState& s, Form& f)
{
    // Sent whether or not an analyser is open: without one they fail and only
    // the host's side below takes effect.
    const ScanSettings& settings = s.ScanSettings;
    f.Edit1.text = PresetCommand(settings.scanPreset);
    // The callback reaches s and f through references, so both must outlive the request.
    return PresetAndSizeRequest(s, settings.scanPreset, settings.channels, [&s, &f](const PresetAndSize& r) {
        // ChannelCount follows only when a memory answer came back and TakeMemorySize returned 1;
        // otherwise the old count stays.
        if (r.memory && TakeMemorySize(s, *r.memory) == 1)
            s.ChannelCount = s.ScanSettings.channels;
        ShowCommandOutcome(f, r.outcome(), kSetUpErrorMessage, nullptr);
        // Timer1's interval and the redraw apply whatever the outcome, so the host takes the new
        // refresh period even without an analyser.
        f.Timer1.interval = s.ScanSettings.refreshInterval;
        PaintBox1Paint(s, f);
    });
}

void Button7Click(SharedState& s, Form& f)
{
    // The request is built only after OK; a cancelled dialog sends nothing.
    if (AskScanSetUp(s))
        RunInline(ScanSetUpRequest(s, f));
}

} // namespace detkit
