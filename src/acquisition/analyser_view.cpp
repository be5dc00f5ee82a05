// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/analyser_view.h"

#include <algorithm>

#include "acquisition/acquisition_control.h"
#include "acquisition/poll_arithmetic.h"
#include "device/protocol.h"
#include "display/plot.h"
#include "display/x_axis.h"
#include "state/header_state.h"

namespace detkit {

namespace {

struct ViewRead {
    TransferResult spectrum = TransferResult::driverFailure;
    Spectrum counts{};
    TransferResult status = TransferResult::driverFailure;
    detkit::StatusBlock statusBlock;
};

int takeView(SharedState& s, Form& f, const ViewRead& read)
{
    // The spectrum's total would land in CountRate for the next tick to turn
    // into a rate; between ticks it must keep showing the rate.
    if (read.spectrum == TransferResult::ok) {
        const float rate = s.CountRate;
        TakeSpectrumCounts(s, read.counts);
        s.CountRate = rate;
    }
    if (read.status != TransferResult::ok)
        return 0;
    s.StatusBlock = read.statusBlock;
    mirrorAnalyserView(s, f, true);
    const std::int32_t elapsed = s.StatusBlock.elapsed();
    AcquisitionTimes& t = s.AcquisitionTimes;
    t.realTime = RealTimeOf(elapsed);
    // Both times are what the analyser counted, past its preset or not.
    t.liveTime = LiveTimeOf(t.realTime, s.StatusBlock.totalCounts(), s.McaSettings.deadTimePerEvent);
    return 1;
}

} // namespace

LinkRequest ReadAnalyserViewRequest(SharedState& s, Form& f, std::function<void(int)> then)
{
    return MakeLinkRequest<ViewRead>(
        [port = PortOf(s), channels = std::clamp(s.ChannelCount, 0, kMaxChannels)] {
            ViewRead read;
            read.spectrum = ReadSpectrumCounts(port, channels, read.counts);
            read.status = ReadStatusBlock(port, read.statusBlock);
            return read;
        },
        [&s, &f, then = std::move(then)](const ViewRead& read) {
            const int r = takeView(s, f, read);
            if (then)
                then(r);
        });
}

int ReadAnalyserView(SharedState& s, Form& f)
{
    int result = 0;
    RunInline(ReadAnalyserViewRequest(s, f, [&result](int r) { result = r; }));
    return result;
}

LinkRequest McaMemRequest(SharedState& s, Form& f)
{
    s.WorkingHeader = s.McaHeader;
    s.DataFileName = "MCA";
    s.ChannelCount = s.WorkingHeader.channels;
    ApplyHeader(s, s.WorkingHeader);
    // The window kept from another view, or the analyser's, may have lost the
    // cursor: it comes back inside what is shown.
    if (s.DeviceOpen == 1)
        return ReadAnalyserViewRequest(s, f, [&s, &f](int) {
            KeepCursorInWindow(s, f);
            PaintBox1Paint(s, f);
        });
    KeepCursorInWindow(s, f);
    PaintBox1Paint(s, f);
    return {};
}

void McaMemClick(SharedState& s, Form& f)
{
    RunInline(McaMemRequest(s, f));
}

} // namespace detkit
