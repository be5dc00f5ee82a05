// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/energy_calibration.h"

#include <cfloat>
#include <cmath>

#include "display/plot.h"
#include "platform/convert.h"
#include "platform/format.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

// The marker position for a capture box: the centroid while the cursor is
// still on it, else the cursor channel.
std::string markerText(const SharedState& s)
{
    const float centroid = s.PeakCentroid;
    if (std::isfinite(centroid) && static_cast<double>(centroid) + 0.5 > -2147483648.0 &&
        static_cast<double>(centroid) + 0.5 < 2147483648.0 &&
        static_cast<std::int32_t>(centroid + 0.5f) == s.CursorChannel)
        return Format("%8.2f", static_cast<double>(centroid));
    return std::to_string(s.CursorChannel);
}

// Converts one field; on failure its message goes to Edit1.
std::optional<float> number(const Control& edit, Form& f, const char* message)
{
    try {
        const double v = StrToFloat(edit.text);
        // A number no float can hold is as unusable as no number.
        if (std::fabs(v) <= FLT_MAX)
            return static_cast<float>(v);
    } catch (const ConversionError&) {
    }
    f.Edit1.text = message;
    return std::nullopt;
}

void checkNumber(const Control& edit, Form& f, const char* message)
{
    number(edit, f, message);
}

} // namespace

std::optional<CalibrationLine> CalibrationLineOf(float lowCh, float hiCh, float loEng, float hiEng)
{
    if (lowCh == hiCh)
        return std::nullopt;
    CalibrationLine line;
    line.slope = (hiEng - loEng) / (hiCh - lowCh);
    line.offset = hiEng - line.slope * hiCh;
    if (!std::isfinite(line.slope) || !std::isfinite(line.offset))
        return std::nullopt;
    return line;
}

std::string UnitNameOf(std::string_view text)
{
    return FitText(text, kUnitNameMax);
}

void LengChClick(SharedState& s, Form& f)
{
    f.LowCh.text = markerText(s);
    f.LengCh.checked = false;
}

void HengChClick(SharedState& s, Form& f)
{
    f.HiCh.text = markerText(s);
    f.HengCh.checked = false;
}

void EngCalibClick(SharedState& s, Form& f)
{
    const auto lowCh = number(f.LowCh, f, "Error ! Energy Calib LowCh");
    if (!lowCh)
        return;
    const auto hiCh = number(f.HiCh, f, "Error ! Energy Calib HighCh");
    if (!hiCh)
        return;
    const auto loEng = number(f.LoEng, f, "Error ! Energy Calib LowEng");
    if (!loEng)
        return;
    const auto hiEng = number(f.HiEng, f, "Error ! Energy Calib HighEng");
    if (!hiEng)
        return;
    const auto line = CalibrationLineOf(*lowCh, *hiCh, *loEng, *hiEng);
    if (!line) {
        // Two points on one channel give no line; the calibration stays as it was.
        f.Edit1.text = *lowCh == *hiCh ? "Error ! Energy Calib Same Ch" : "Error ! Energy Calib Range";
        return;
    }
    EnergyCalibration& cal = s.EnergyCalibration;
    cal.UnitName = UnitNameOf(f.ChKev.text);
    cal.LowCh = *lowCh;
    cal.HiCh = *hiCh;
    cal.LoEng = *loEng;
    cal.HiEng = *hiEng;
    cal.Slope = line->slope;
    cal.Offset = line->offset;
    cal.Valid = 1;
    // The energy under the plot is the new calibration's at once.
    PaintBox1Paint(s, f);
}

void LowChChange(SharedState& /*s*/, Form& f)
{
    checkNumber(f.LowCh, f, "Error ! EngCalib LowCh");
}

void HiChChange(SharedState& /*s*/, Form& f)
{
    checkNumber(f.HiCh, f, "Error ! EngCalib HiCh");
}

} // namespace detkit
