// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A spectrum header for a test in one expression, naming only what the test
// cares about:
//   const SpectrumHeader h = test::HeaderBuilder().channels(1024).times(36000, 35100).date(2026, 12, 1);
// Times are in tenths of a second, as the header holds them.

#include <cstdint>
#include <string_view>

#include "state/spectrum_header.h"

namespace detkit::test {

class HeaderBuilder {
  public:
    HeaderBuilder& channels(int n)
    {
        h_.channels = static_cast<std::int16_t>(n);
        return *this;
    }
    // Real and live time; the live time is the real time when not given.
    HeaderBuilder& times(std::int32_t realTime, std::int32_t liveTime = -1)
    {
        h_.realTime = realTime;
        h_.liveTime = liveTime < 0 ? realTime : liveTime;
        return *this;
    }
    HeaderBuilder& realTime(std::int32_t t)
    {
        h_.realTime = t;
        return *this;
    }
    HeaderBuilder& liveTime(std::int32_t t)
    {
        h_.liveTime = t;
        return *this;
    }
    HeaderBuilder& presetTime(std::int32_t t)
    {
        h_.presetTime = t;
        return *this;
    }
    // The acquisition start; the time of day stays at 00:00:00 unless given.
    HeaderBuilder& date(int year, int month, int day)
    {
        h_.acqYear = static_cast<std::int16_t>(year);
        h_.acqMonth = static_cast<std::int16_t>(month);
        h_.acqDay = static_cast<std::int16_t>(day);
        return *this;
    }
    HeaderBuilder& time(int hour, int minute, int second = 0)
    {
        h_.acqHour = static_cast<std::int16_t>(hour);
        h_.acqMinute = static_cast<std::int16_t>(minute);
        h_.acqSecond = static_cast<std::int16_t>(second);
        return *this;
    }
    // keV = gain * channel + offset, stored as the header marks a calibration.
    HeaderBuilder& calibration(float gain, float offset, float marker = 0.0f)
    {
        h_.calibMarker = marker;
        h_.calibGain = gain;
        h_.calibOffset = offset;
        return *this;
    }
    HeaderBuilder& comment(std::string_view text)
    {
        setHeaderText(h_.comment, text);
        return *this;
    }
    HeaderBuilder& sampleId(std::string_view text)
    {
        setHeaderText(h_.sampleId, text);
        return *this;
    }
    HeaderBuilder& maker(std::string_view text)
    {
        setHeaderText(h_.maker, text);
        return *this;
    }
    HeaderBuilder& roi(int entry, int low, int high, int color = 0)
    {
        const auto i = static_cast<std::size_t>(entry);
        h_.roiLow[i] = static_cast<std::int16_t>(low);
        h_.roiHigh[i] = static_cast<std::int16_t>(high);
        h_.roiColor[i] = static_cast<std::int16_t>(color);
        return *this;
    }

    SpectrumHeader build() const { return h_; }
    operator SpectrumHeader() const { return h_; } // NOLINT: reads as the header it builds

  private:
    SpectrumHeader h_;
};

} // namespace detkit::test
