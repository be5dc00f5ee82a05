// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "formats/spectrum_header_codec.h"
#include "state/header_state.h"

namespace detkit {
namespace {

// FillHeader copies the channel count, the acquisition times, the region bounds and the maker text
// from the state into WorkingHeader. Header fields the state has no value for, such as the
// comment, the year and the reserved bytes, must keep what they held before the call.
TEST(FillHeader, CopiesCountTimesRoisAndMaker)
{
    SharedState s;
    s.ChannelCount = 4096;
    s.AcquisitionTimes = {.presetTime = 6000, .realTime = 5999, .liveTime = 5900, .deadTime = 17};
    s.RoiTable[0].lowCh = 100;
    s.RoiTable[0].highCh = 70000; // kept to its low 16 bits
    s.RoiTable[15].lowCh = -3;
    setHeaderText(s.WorkingHeader.comment, "kept");
    s.WorkingHeader.acqYear = 2023;
    s.WorkingHeader.reserved720[3] = 9;

    FillHeader(s);

    const SpectrumHeader& h = s.WorkingHeader;
    EXPECT_EQ(h.channels, 4096);
    EXPECT_EQ(headerText(h.maker), "Tessaloran Co., Ltd.");
    // The maker text is 20 characters long, so it fills bytes 0 to 19 and byte 20 must hold the
    // terminating zero.
    EXPECT_EQ(h.maker[20], '\0');
    EXPECT_EQ(h.presetTime, 6000);
    EXPECT_EQ(h.realTime, 5999);
    EXPECT_EQ(h.liveTime, 5900);
    EXPECT_EQ(h.roiLow[0], 100);
    // 70000 in 16 bits is 70000 − 65536 = 4464.
    EXPECT_EQ(h.roiHigh[0], 70000 - 65536);
    EXPECT_EQ(h.roiLow[15], -3);
    // What the state does not describe stays with the header.
    EXPECT_EQ(headerText(h.comment), "kept");
    EXPECT_EQ(h.acqYear, 2023);
    EXPECT_EQ(h.reserved720[3], 9);
}

// With no valid calibration, FillHeader marks the header with 1.0 and a gain of 0 and leaves the
// offset alone. With a valid one, it writes marker 0 and the state's slope and offset.
TEST(FillHeader, CalibrationMarker)
{
    SharedState s;
    s.WorkingHeader.calibOffset = 5.0f;
    FillHeader(s);
    EXPECT_EQ(s.WorkingHeader.calibMarker, 1.0f);
    EXPECT_EQ(s.WorkingHeader.calibGain, 0.0f);
    EXPECT_EQ(s.WorkingHeader.calibOffset, 5.0f); // left as it was

    s.EnergyCalibration.Valid = 1;
    s.EnergyCalibration.Slope = 0.72f;
    s.EnergyCalibration.Offset = -3.5f;
    FillHeader(s);
    EXPECT_EQ(s.WorkingHeader.calibMarker, 0.0f);
    EXPECT_EQ(s.WorkingHeader.calibGain, 0.72f);
    EXPECT_EQ(s.WorkingHeader.calibOffset, -3.5f);
}

struct MarkerCase {
    const char* name;
    float marker, gain, offset;
    bool takesCalibration;
};

// ApplyHeader keeps the state's calibration only when the marker is exactly 1.0. Any other marker
// brings in the header's gain and offset, unless either one is NaN or infinite. Valid stays 1 in
// every case.
TEST(ApplyHeader, CalibrationMarkerRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const MarkerCase cases[] = {
        {"1.0 keeps the calibration in force", 1.0f, 9.0f, 9.0f, false},
        {"0.0 carries one", 0.0f, 0.5f, 2.0f, true},
        {"any other value carries one", 2.0f, 0.5f, 2.0f, true},
        {"a value next to 1.0 carries one", 1.0000001f, 0.5f, 2.0f, true},
        {"a gain that is not a number is no calibration", 0.0f, nan, 2.0f, false},
        {"an infinite offset is no calibration", 0.0f, 0.5f, inf, false},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState s;
        s.EnergyCalibration.Valid = 1;
        s.EnergyCalibration.Slope = 1.5f;
        s.EnergyCalibration.Offset = -1.0f;
        SpectrumHeader h;
        h.calibMarker = c.marker;
        h.calibGain = c.gain;
        h.calibOffset = c.offset;
        ApplyHeader(s, h);
        EXPECT_EQ(s.EnergyCalibration.Valid, 1);
        EXPECT_EQ(s.EnergyCalibration.Slope, c.takesCalibration ? c.gain : 1.5f);
        EXPECT_EQ(s.EnergyCalibration.Offset, c.takesCalibration ? c.offset : -1.0f);
    }

    // A default header must not make an uncalibrated state calibrated.
    SharedState uncalibrated;
    ApplyHeader(uncalibrated, SpectrumHeader{});
    EXPECT_EQ(uncalibrated.EnergyCalibration.Valid, 0);
}

// ApplyHeader takes the times and each region's bounds and colour from the header. The region's
// used flag, on flag and name come only from the state and must survive.
TEST(ApplyHeader, TimesAndRois)
{
    SharedState s;
    s.RoiTable[3].used = 1;
    s.RoiTable[3].on = 1;
    s.RoiTable[3].name = "Cs-137";
    SpectrumHeader h;
    h.presetTime = 100;
    h.realTime = 90;
    h.liveTime = 80;
    h.roiLow[3] = -2;
    h.roiHigh[3] = 4095;
    h.roiColor[3] = static_cast<std::int16_t>(0xFF00);
    h.roiLow[16] = 77; // entries past the 16 regions are not ours

    ApplyHeader(s, h);

    EXPECT_EQ(s.AcquisitionTimes.presetTime, 100);
    EXPECT_EQ(s.AcquisitionTimes.realTime, 90);
    EXPECT_EQ(s.AcquisitionTimes.liveTime, 80);
    EXPECT_EQ(s.RoiTable[3].lowCh, -2);
    EXPECT_EQ(s.RoiTable[3].highCh, 4095);
    // Stored as int16, 0xFF00 reads as −256, so the colour must be read back as an unsigned 16-bit
    // value.
    EXPECT_EQ(s.RoiTable[3].color, 0xFF00); // no blue entry: GGRR alone, never negative
    EXPECT_EQ(s.RoiTable[3].used, 1);
    EXPECT_EQ(s.RoiTable[3].on, 1);
    EXPECT_EQ(s.RoiTable[3].name, "Cs-137");
}

// A 24-bit region colour is split in two. Entry j holds the low 16 bits, GGRR, and entry 16 + j
// holds the blue byte. Encoding and decoding the header must give back the exact colour, for both
// the first region and the last.
TEST(ApplyHeader, RoiColoursComeBackExactly)
{
    struct ColourCase {
        const char* name;
        std::int32_t colour;
    } cases[] = {
        {"pure blue", 0x00FF0000}, {"pure green", 0x0000FF00}, {"pure red", 0x000000FF}, {"yellow", 0x0000FFFF},
        {"fuchsia", 0x00FF00FF},   {"white", 0x00FFFFFF},      {"navy", 0x00800000},     {"black", 0},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState s;
        s.RoiTable[5].color = c.colour;
        s.RoiTable[15].color = c.colour;
        FillHeader(s);
        // Readers that know only the 16-bit entry still find GGRR there.
        EXPECT_EQ(static_cast<std::uint16_t>(s.WorkingHeader.roiColor[5]), c.colour & 0xFFFF);
        // These overwrites prove that ApplyHeader restored the colour, rather than the old value
        // simply being left in place.
        s.RoiTable[5].color = 12345;
        s.RoiTable[15].color = 12345;
        ApplyHeader(s, decodeHeader(encodeHeader(s.WorkingHeader)));
        EXPECT_EQ(s.RoiTable[5].color, c.colour);
        EXPECT_EQ(s.RoiTable[15].color, c.colour);
    }
    // Something else than a blue byte in entry 16 + j is left out.
    SpectrumHeader h;
    h.roiColor[2] = 0x00FF;
    // Entry 18 is 16 + 2. 0x1234 is wider than a byte, so it is not taken as blue, and region 2
    // keeps its 16-bit value alone.
    h.roiColor[18] = 0x1234;
    EXPECT_EQ(RoiColorOf(h, 2), 0x00FF);
}

// Only the six date and time fields of memory 1's header are copied into WorkingHeader. Memory 2's
// date, and memory 1's live time and comment, must not move.
TEST(CopyMem1AcquisitionDate, OnlyTheSixDateFieldsMove)
{
    auto s = std::make_unique<SharedState>();
    SpectrumHeader& sample = s->mem(viewMem1).header;
    sample.acqYear = 2025;
    sample.acqMonth = 11;
    sample.acqDay = 30;
    sample.acqHour = 23;
    sample.acqMinute = 59;
    sample.acqSecond = 58;
    sample.liveTime = 1;
    setHeaderText(sample.comment, "sample");
    s->mem(2).header.acqYear = 1999; // the background's date is not the sample's
    // The expected header starts as the full working header, so the whole-header comparison also
    // catches changes to fields outside the date.
    SpectrumHeader before = s->WorkingHeader;
    before.liveTime = 3600;
    setHeaderText(before.comment, "net");
    s->WorkingHeader = before;

    CopyMem1AcquisitionDate(*s);

    SpectrumHeader expected = before;
    expected.acqYear = 2025;
    expected.acqMonth = 11;
    expected.acqDay = 30;
    expected.acqHour = 23;
    expected.acqMinute = 59;
    expected.acqSecond = 58;
    EXPECT_EQ(s->WorkingHeader, expected);
}

} // namespace
} // namespace detkit
