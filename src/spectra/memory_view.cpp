// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/memory_view.h"

#include <algorithm>

#include "acquisition/analyser_view.h"
#include "display/plot.h"
#include "display/x_axis.h"
#include "spectra/header_state.h"

namespace detkit {

MemoryView selectedView(const Form& f)
{
    if (f.Mem1Spec.checked)
        return viewMem1;
    if (f.Mem2Spec.checked)
        return viewMem2;
    if (f.Mem3Spec.checked)
        return viewMem3;
    return viewMca;
}

void MemSpecClick(SharedState& s, Form& f, int slot)
{
    const MemorySlot& mem = s.mem(slot);
    s.DataFileName = mem.name;
    s.WorkingHeader = mem.header;
    s.ChannelCount = mem.header.channels;
    // The analysis writes slot headers too; whatever they say, copy no more than a spectrum holds.
    const auto n = std::clamp<std::int32_t>(s.ChannelCount, 0, kMaxChannels);
    std::copy_n(mem.counts.begin(), n, s.LiveSpectrum.begin());
    ApplyHeader(s, s.WorkingHeader);
    PaintBox1Paint(s, f);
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
