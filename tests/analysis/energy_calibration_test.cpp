// SPDX-License-Identifier: GPL-3.0-or-later
// The two-point calibration: the line, its refusals, the capture boxes and
// the messages of the "Eng.Calib" page.
#include <gtest/gtest.h>

#include <memory>

#include "analysis/energy_calibration.h"
#include "display/x_axis.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {
namespace {

class EngCalib : public ::testing::Test {
  protected:
    // Fills only the five text boxes the calibration reads, and computes nothing. Each enter must
    // be followed by EngCalibClick before any stored value changes. The unit defaults to "keV", so
    // cases that leave it out calibrate in keV.
    void enter(const char* lowCh, const char* hiCh, const char* loEng, const char* hiEng, const char* unit = "keV")
    {
        f.LowCh.text = lowCh;
        f.HiCh.text = hiCh;
        f.LoEng.text = loEng;
        f.HiEng.text = hiEng;
        f.ChKev.text = unit;
    }
    // Members are initialised in the order they are declared, and s is bound to *state. If these
    // two lines were swapped, s would refer to an object not yet created.
    std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
    SharedState& s = *state;
    Form f;
};

// Worked numbers: the points (100, 200) and (300, 600) give slope (600-200)/(300-100) = 2 and
// offset 600 - 2*300 = 0. Channel 150 then reads 2*150 + 0 = 300, shown right-aligned in eight
// characters as "  300.00".
TEST_F(EngCalib, TwoPointsGiveSlopeAndOffset)
{
    enter("100", "300", "200", "600");
    EngCalibClick(s, f);
    EXPECT_EQ(s.EnergyCalibration.Valid, 1);
    EXPECT_FLOAT_EQ(s.EnergyCalibration.Slope, 2.0f);
    EXPECT_FLOAT_EQ(s.EnergyCalibration.Offset, 0.0f);
    EXPECT_EQ(s.EnergyCalibration.UnitName, "keV");
    EXPECT_EQ(EnergyText(s.EnergyCalibration, 150), "  300.00");
    EXPECT_EQ(f.Edit1.text, "Status"); // success says nothing

    enter("300", "100", "600", "200"); // the points the other way round: the same line
    EngCalibClick(s, f);
    EXPECT_FLOAT_EQ(s.EnergyCalibration.Slope, 2.0f);
    EXPECT_FLOAT_EQ(s.EnergyCalibration.Offset, 0.0f);
}

TEST_F(EngCalib, ANewCalibrationShowsTheCursorsEnergyAtOnce)
{
    s.CursorChannel = 452;
    f.Label8.text = "  666.79"; // what an earlier calibration said about this channel
    enter("0", "1000", "0", "1000", "MeV");
    EngCalibClick(s, f);
    EXPECT_EQ(f.Label8.text, "  452.00");
    EXPECT_EQ(f.Label9.text, "MeV");

    enter("0", "1000", "0", "2000");
    EngCalibClick(s, f);
    EXPECT_EQ(f.Label8.text, "  904.00");
    enter("5", "5", "0", "2000"); // refused: the energy of the calibration in force stays
    EngCalibClick(s, f);
    EXPECT_EQ(f.Label8.text, "  904.00");
}

// Channel texts padded with leading spaces, as the capture buttons write them, are accepted.
// Channel 999 is 0.3 above 998.7, and the slope is about 799.17/546.4 ≈ 1.4626. The energy is
// therefore about 1460.83 + 0.3*1.4626 ≈ 1461.27.
TEST_F(EngCalib, CaesiumAndPotassiumPeaks)
{
    // Cs-137 at 661.66 keV on channel 452.3, K-40 at 1460.83 keV on channel 998.7.
    enter("  452.30", "  998.70", "661.66", "1460.83");
    EngCalibClick(s, f);
    const float slope = (1460.83f - 661.66f) / (998.7f - 452.3f);
    EXPECT_FLOAT_EQ(s.EnergyCalibration.Slope, slope);
    EXPECT_FLOAT_EQ(s.EnergyCalibration.Offset, 1460.83f - slope * 998.7f); // anchored on the second point
    EXPECT_EQ(EnergyText(s.EnergyCalibration, 999), " 1461.27");
}

TEST_F(EngCalib, EachBadFieldIsReportedInOrderAndStoresNothing)
{
    enter("100", "300", "200", "600");
    EngCalibClick(s, f);
    // The snapshot is taken after a good calibration, so each refusal can be checked against real
    // stored values. Each case enters "MeV" while "keV" is expected afterwards, which shows that a
    // refused click stores no unit either.
    const EnergyCalibration before = s.EnergyCalibration;
    const struct {
        const char *lowCh, *hiCh, *loEng, *hiEng, *message;
    } cases[] = {
        {"Low Ch", "High Ch", "Low Energy", "Hi Energy", "Error ! Energy Calib LowCh"},
        {"10", "x", "1", "2", "Error ! Energy Calib HighCh"},
        {"10", "20", "", "2", "Error ! Energy Calib LowEng"},
        {"10", "20", "1", "2,5", "Error ! Energy Calib HighEng"},
        {"10", "20", "1", "1e300", "Error ! Energy Calib HighEng"}, // no float holds it
        {"50", "50", "1", "2", "Error ! Energy Calib Same Ch"},
        {"0", "1e-44", "0", "3e38", "Error ! Energy Calib Range"}, // a slope past the floats
    };
    // Only the first bad field in the order LowCh, HighCh, LowEng, HighEng is reported. The first
    // case has all four fields non-numeric and names only LowCh.
    for (const auto& c : cases) {
        enter(c.lowCh, c.hiCh, c.loEng, c.hiEng, "MeV");
        EngCalibClick(s, f);
        EXPECT_EQ(f.Edit1.text, c.message);
        EXPECT_EQ(s.EnergyCalibration.Slope, before.Slope) << c.message;
        EXPECT_EQ(s.EnergyCalibration.Offset, before.Offset);
        EXPECT_EQ(s.EnergyCalibration.LowCh, before.LowCh);
        EXPECT_EQ(s.EnergyCalibration.HiEng, before.HiEng);
        EXPECT_EQ(s.EnergyCalibration.UnitName, "keV");
        EXPECT_EQ(s.EnergyCalibration.Valid, 1);
    }
}

// A refused click does not touch Valid, so before any successful calibration it keeps the 0 of a
// fresh SharedState.
TEST_F(EngCalib, EqualChannelsBeforeAnyCalibrationLeaveItInvalid)
{
    enter("50", "50", "1", "2");
    EngCalibClick(s, f);
    EXPECT_EQ(s.EnergyCalibration.Valid, 0);
}

// The unit is cut by bytes, not letters. "keV/chan" has 8 bytes and keeps its first 7. In the
// second text the two-byte letter plus "Sv/ho" fills exactly the 7 bytes.
TEST_F(EngCalib, UnitNameIsCutToSevenCharacters)
{
    enter("1", "2", "1", "2", "keV/chan");
    EngCalibClick(s, f);
    EXPECT_EQ(s.EnergyCalibration.UnitName, "keV/cha");
    enter("1", "2", "1", "2", "\xC2\xB5Sv/hour"); // a two-byte letter: 8 bytes cut before the split
    EngCalibClick(s, f);
    EXPECT_EQ(s.EnergyCalibration.UnitName, "\xC2\xB5Sv/ho");
}

// A capture click writes one of two forms into the channel box. A centroid is written with two
// decimals in eight characters; the cursor channel is written as a bare integer. A capture click
// also unchecks its capture box.
TEST_F(EngCalib, CaptureTakesTheCentroidOnlyWhileTheCursorStandsOnIt)
{
    s.CursorChannel = 512;
    f.LengCh.checked = true;
    LengChClick(s, f);
    EXPECT_EQ(f.LowCh.text, "512");
    EXPECT_FALSE(f.LengCh.checked);

    // 511.63 lies beside cursor 512, so the centroid's text is taken instead of the cursor's
    // number.
    s.PeakCentroid = 511.63f;
    HengChClick(s, f);
    EXPECT_EQ(f.HiCh.text, "  511.63");

    s.CursorChannel = 700;
    HengChClick(s, f);
    EXPECT_EQ(f.HiCh.text, "700");

    s.CursorChannel = 0;
    s.PeakCentroid = 0;
    LengChClick(s, f);
    EXPECT_EQ(f.LowCh.text, "    0.00");

    s.PeakCentroid = 1e30f; // no channel: the cursor's own number
    LengChClick(s, f);
    EXPECT_EQ(f.LowCh.text, "0");
}

// The change handlers only ever set an error message. The fresh form's "Status" stays while the
// text parses, as "12.5" shows.
TEST_F(EngCalib, TypingChecksTheChannelTexts)
{
    f.LowCh.text = "12.5";
    LowChChange(s, f);
    EXPECT_EQ(f.Edit1.text, "Status");
    f.LowCh.text = "12.5x";
    LowChChange(s, f);
    EXPECT_EQ(f.Edit1.text, "Error ! EngCalib LowCh");
    f.HiCh.text = "";
    HiChChange(s, f);
    EXPECT_EQ(f.Edit1.text, "Error ! EngCalib HiCh");
    f.HiCh.text = "3";
    HiChChange(s, f);
    EXPECT_EQ(f.Edit1.text, "Error ! EngCalib HiCh"); // a later good text does not clear it
}

} // namespace
} // namespace detkit
