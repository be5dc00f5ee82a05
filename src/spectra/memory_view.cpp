// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/memory_view.h"

#include <algorithm>

#include "display/plot.h"
#include "state/header_state.h"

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

} // namespace detkit
