// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/scan_control.h"

#include <string>

#include "acquisition/scan_plot.h"
#include "device/commands.h"
#include "device/link.h"
#include "device/link_status.h"
#include "device/protocol.h"
#include "display/plot.h"
#include "display/vertical_scale.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

LinkRequest VireStartRequest(SharedState& s, Form& f)
{
    // The analyser keeps one preset for both modes, and an MCA set-up since
    // the scan set-up has replaced it: without this the passes would run the
    // MCA preset while the header and the pass rate assume scanPreset.
    std::string preset = PresetCommand(s.ScanSettings.scanPreset);
    f.Edit1.text = preset;
    s.AcquisitionMode = 0;
    return MakeLinkRequest<StartOutcome>(
        [driver = s.io.driver, port = PortOf(s), open = s.DeviceCount == 0, preset] {
            return StartOnLink(driver, port, open, kStartScanCommand, preset);
        },
        [&s, &f](const StartOutcome& o) {
            const bool opened = o.open && TakeOpen(s, 0, *o.open) == 1;
            TakeStartScan(s, f, o.start);
            ShowCommandOutcome(f, o.start, kStartErrorMessage, kAcquiringMessage);
            if (opened && o.start == ExchangeResult::acknowledged)
                f.Edit1.text = std::to_string(s.DeviceCount);
            // The passes have no preset of the MCA's to count down.
            if (s.Acquiring == 1)
                f.PresetProgress.text.clear();
            BuildLogBackground(s);
        });
}

void VireStartClick(SharedState& s, Form& f)
{
    RunInline(VireStartRequest(s, f));
}

LinkRequest VireStopRequest(SharedState& s, Form& f)
{
    if (s.Acquiring != 1)
        return {};
    return CommandRequest(s, std::string(kStopCommand), [&s, &f](ExchangeResult r) {
        TakeStop(s, f, r);
        ShowCommandOutcome(f, r, kStopErrorMessage, kStoppedMessage);
        if (s.Acquiring == 0)
            DrawScanProfile(s); // without the acquiring mark
    });
}

void VireStopClick(SharedState& s, Form& f)
{
    RunInline(VireStopRequest(s, f));
}

LinkRequest VireClearRequest(SharedState& s, Form& f)
{
    s.ScanCount = 0;
    return CommandRequest(s, std::string(kClearScanCommand), [&s, &f](ExchangeResult r) {
        TakeClear(s, r);
        ShowCommandOutcome(f, r, kClearErrorMessage, kClearedMessage);
        f.Edit4.text = std::to_string(s.ScanCount);
        PaintBox1Paint(s, f);
    });
}

void VireClearClick(SharedState& s, Form& f)
{
    RunInline(VireClearRequest(s, f));
}

} // namespace detkit
