#include "scan/scan_setup_click.h"

#include "device/protocol.h"
#include "display/plot.h"
#include "scan/scan_setup_fields.h"
#include "state/dialogs.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

void Button7Click(SharedState& s, Form& f)
{
    if (s.ChannelCount > kScanMaxChannels) {
        s.ChannelCount = kScanMaxChannels;
        s.ScanSettings.channels = kScanMaxChannels;
    }
    ScanSettings& settings = s.ScanSettings;
    if (s.io.dialogs == nullptr || !s.io.dialogs->runScanSetUp(settings))
        return;

    // Sent whether or not an analyser is open: without one they fail and only
    // the host's side below takes effect.
    SendPreset(s, f, settings.scanPreset);
    if (SetMemorySize(s, settings.channels) == 1)
        s.ChannelCount = settings.channels;
    f.Timer1.interval = settings.refreshInterval;
    PaintBox1Paint(s, f);
}

} // namespace detkit
