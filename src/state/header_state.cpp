// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/header_state.h"

#include <cmath>

namespace detkit {

void FillHeader(SharedState& s)
{
    s.WorkingHeader = FilledHeader(s);
}

SpectrumHeader FilledHeader(const SharedState& s)
{
    SpectrumHeader h = s.WorkingHeader;
    // Narrowed to the header's 16-bit field.
    h.channels = static_cast<std::int16_t>(s.ChannelCount);
    setHeaderText(h.maker, kMakerText);

    const EnergyCalibration& cal = s.EnergyCalibration;
    // Only a Valid of exactly 1 counts as calibrated.
    if (cal.Valid == 1) {
        h.calibMarker = 0.0f;
        h.calibGain = cal.Slope;
        h.calibOffset = cal.Offset;
    } else {
        h.calibMarker = 1.0f;
        // The offset keeps whatever WorkingHeader held; readers go by the marker.
        h.calibGain = 0.0f;
    }

    // One header entry per region of RoiTable, each through SetRoiColor so that its blue is kept
    // too.
    for (std::size_t j = 0; j < s.RoiTable.size(); ++j) {
        h.roiLow[j] = static_cast<std::int16_t>(s.RoiTable[j].lowCh);
        h.roiHigh[j] = static_cast<std::int16_t>(s.RoiTable[j].highCh);
        SetRoiColor(h, j, s.RoiTable[j].color);
    }

    h.liveTime = s.AcquisitionTimes.liveTime;
    h.realTime = s.AcquisitionTimes.realTime;
    h.presetTime = s.AcquisitionTimes.presetTime;
    return h;
}

void ApplyTimesAndCalibration(SharedState& s, const SpectrumHeader& h)
{
    s.AcquisitionTimes.liveTime = h.liveTime;
    s.AcquisitionTimes.realTime = h.realTime;
    s.AcquisitionTimes.presetTime = h.presetTime;

    // When the header carries no usable calibration, Valid is not reset, so the calibration in
    // force stays.
    if (h.calibMarker != 1.0f && std::isfinite(h.calibGain) && std::isfinite(h.calibOffset)) {
        s.EnergyCalibration.Slope = h.calibGain;
        s.EnergyCalibration.Offset = h.calibOffset;
        s.EnergyCalibration.Valid = 1;
    }
}

void ApplyHeader(SharedState& s, const SpectrumHeader& h)
{
    ApplyTimesAndCalibration(s, h);
    for (std::size_t j = 0; j < s.RoiTable.size(); ++j) {
        RoiEntry& r = s.RoiTable[j];
        // Limits are taken as stored, with no check against the channel count.
        r.lowCh = h.roiLow[j];
        r.highCh = h.roiHigh[j];
        r.color = RoiColorOf(h, j);
    }
}

void SetRoiColor(SpectrumHeader& h, std::size_t entry, std::int32_t color)
{
    const auto c = static_cast<std::uint32_t>(color);
    // Example: blue 0x00FF0000 stores 0x0000 here and 0xFF in entry 16 + j; yellow 0x0000FFFF
    // stores 0xFFFF, read as -1 in the signed field, and 0.
    h.roiColor[entry] = static_cast<std::int16_t>(c & 0xFFFF);
    h.roiColor[kRoiBlueEntry + entry] = static_cast<std::int16_t>((c >> 16) & 0xFF);
}

std::int32_t RoiColorOf(const SpectrumHeader& h, std::size_t entry)
{
    // Through uint16 so a stored -1 comes back as 0xFFFF instead of spreading its sign into the
    // colour's upper bits.
    const auto low = static_cast<std::uint16_t>(h.roiColor[entry]);
    const auto blue = static_cast<std::uint16_t>(h.roiColor[kRoiBlueEntry + entry]);
    // Anything above a byte there was not written as a colour's blue: leave it out.
    return static_cast<std::int32_t>(low | (blue <= 0xFF ? std::uint32_t{blue} << 16 : 0u));
}

void CopyMem1AcquisitionDate(SharedState& s)
{
    // Only the six date and time fields are copied; the rest of WorkingHeader stays.
    const SpectrumHeader& sample = s.mem(viewMem1).header;
    SpectrumHeader& h = s.WorkingHeader;
    h.acqYear = sample.acqYear;
    h.acqMonth = sample.acqMonth;
    h.acqDay = sample.acqDay;
    h.acqHour = sample.acqHour;
    h.acqMinute = sample.acqMinute;
    h.acqSecond = sample.acqSecond;
}

} // namespace detkit
