#include "scan/scan_control.h"

#include <string>

#include "device/link.h"
#include "device/protocol.h"
#include "display/plot.h"
#include "display/vertical_scale.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

void VireStartClick(SharedState& s, Form& f)
{
    const bool opened = s.DeviceCount == 0 && OpenDevice(s, 0) == 1;
    // The analyser keeps one preset for both modes, and an MCA set-up since
    // the scan set-up has replaced it: without this the passes would run the
    // MCA preset while the header and the pass rate assume scanPreset.
    SendPreset(s, f, s.ScanSettings.scanPreset);
    if (opened)
        f.Edit1.text = std::to_string(s.DeviceCount);
    StartScan(s, f);
    BuildLogBackground(s);
}

void VireStopClick(SharedState& s, Form& f)
{
    if (s.Acquiring == 1)
        StopAcquisition(s, f);
}

void VireClearClick(SharedState& s, Form& f)
{
    ClearScan(s);
    f.Edit4.text = std::to_string(s.ScanCount);
    PaintBox1Paint(s, f);
}

} // namespace detkit
