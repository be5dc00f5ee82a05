// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/calic_menu.h"

#include <algorithm>

#include "analysis/spectrum_arithmetic.h"
#include "display/plot.h"
#include "spectra/memory_view.h"

namespace detkit {

namespace {

// Channels 0 to 9 are left to the caller: smoothing starts at channel 10, and the store back into
// a memory also starts there, so a memory's first ten channels keep what they held.
constexpr int kFirstStored = 10; // channels below are never smoothed nor stored back

// The count used for smoothing, compressing, copying and subtracting, held between 0 and
// kMaxChannels whatever ChannelCount says.
int channelsInUse(const SharedState& s)
{
    return std::clamp<std::int32_t>(s.ChannelCount, 0, kMaxChannels);
}

// Channels 10 .. N-1 of LiveSpectrum into the memory whose view is selected.
void storeIntoSelectedMemory(SharedState& s, const Form& f)
{
    // The selected view's value doubles as the memory number given to mem(); with the MCA view
    // selected nothing is stored back.
    const int slot = selectedView(f);
    if (slot == viewMca)
        return;
    const int n = channelsInUse(s);
    // With ten channels or fewer in use there is nothing past channel 9 to copy, and the memory is
    // left untouched.
    if (n > kFirstStored)
        std::copy(s.LiveSpectrum.begin() + kFirstStored, s.LiveSpectrum.begin() + n,
                  s.mem(slot).counts.begin() + kFirstStored);
}

} // namespace

void DataSmmth(SharedState& s, Form& f)
{
    smoothSpectrum(s.LiveSpectrum, s.SmoothScratch, channelsInUse(s));
    storeIntoSelectedMemory(s, f);
    PaintBox1Paint(s, f);
}

void DataComp1Click(SharedState& s, Form& f)
{
    compressSpectrum(s.LiveSpectrum, channelsInUse(s));
    storeIntoSelectedMemory(s, f);
    PaintBox1Paint(s, f);
}

bool BGSubtruct1Click(SharedState& s, Form& f)
{
    // backgroundScale gives nothing when the background has no real time; then neither memory 2
    // nor memory 3 is touched.
    const auto r = backgroundScale(s.mem(1).header.realTime, s.mem(2).header.realTime);
    if (!r) {
        f.Edit1.text = kBgRealTimeZero;
        return false;
    }
    subtractBackground(s.mem(1).counts, s.mem(2).counts, s.mem(3).counts, *r, channelsInUse(s));
    // Memory 3 takes whatever header is on display. In the calculation this is the header already
    // set to the compressed channel count.
    s.mem(3).header = s.WorkingHeader;
    // Read before the checks change. Mem3SpecClick runs only when memory 3 was not already on
    // display, so a selected memory 3 keeps the live spectrum as it stands.
    const bool wasSelected = f.Mem3Spec.checked;
    f.McaMem.checked = false;
    f.Mem1Spec.checked = false;
    f.Mem2Spec.checked = false;
    f.Mem3Spec.checked = true;
    if (!wasSelected)
        Mem3SpecClick(s, f);
    return true;
}

void PeakFund(SharedState& s, Form&)
{
    // Always 1024 channels, whatever ChannelCount says, landing at offset 26 of memory 2.
    std::copy_n(s.LiveSpectrum.begin(), 1024, s.mem(2).counts.begin() + 26);
}

} // namespace detkit
