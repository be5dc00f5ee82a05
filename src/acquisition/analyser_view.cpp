#include "acquisition/analyser_view.h"

#include "acquisition/acquisition_control.h"
#include "acquisition/poll_arithmetic.h"
#include "device/protocol.h"

namespace detkit {

int ReadAnalyserView(SharedState& s, Form& f)
{
    // ReadSpectrum leaves the spectrum's total in CountRate for the next tick to
    // turn into a rate; between ticks it must keep showing the rate.
    const float rate = s.CountRate;
    ReadSpectrum(s);
    s.CountRate = rate;

    if (ReadStatus(s) != 1)
        return 0;
    mirrorAnalyserView(s, f, true);
    const std::int32_t elapsed = s.StatusBlock.elapsed();
    AcquisitionTimes& t = s.AcquisitionTimes;
    t.realTime = RealTimeOf(elapsed);
    t.liveTime = LiveTimeOf(t.realTime, s.StatusBlock.totalCounts(), s.McaSettings.deadTimePerEvent);
    if (PresetReached(elapsed, s.McaSettings.presetTime))
        t.realTime = s.McaSettings.presetTime;
    return 1;
}

} // namespace detkit
