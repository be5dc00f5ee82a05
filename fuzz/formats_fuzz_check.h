// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every formats harness checks besides "no crash": a spectrum a reader
// accepts is written again by our writer of the same format and read back
// with the same counts, calibration and start; and it goes through the
// conversions the window and the analysis use (rebinning included).

#include <cstdlib>
#include <functional>
#include <vector>

#include "formats/dat_conversion.h"
#include "formats/encode_result.h"
#include "formats/spectrum_record.h"

namespace detkit {

inline void checkAccepted(const FormatReadResult& r,
                          const std::function<EncodeResult(std::span<const SpectrumRecord>)>& encode,
                          const std::function<FormatReadResult(std::span<const std::uint8_t>)>& read,
                          bool timesExact = true)
{
    if (!r.ok)
        return;
    if (r.spectra.empty())
        std::abort();
    for (const SpectrumRecord& s : r.spectra) {
        (void)datFromRecord(s, DatPurpose::view);
        (void)datFromRecord(s, DatPurpose::analysis);
    }
    const EncodeResult e = encode(r.spectra);
    if (!e.ok)
        return; // e.g. N42 without a start date
    const FormatReadResult again = read(e.bytes);
    if (!again.ok || again.spectra.empty())
        std::abort();
    const SpectrumRecord& a = r.spectra.front();
    const SpectrumRecord& b = again.spectra.front();
    if (a.counts != b.counts || a.calibration != b.calibration || a.start != b.start)
        std::abort();
    if (timesExact && (a.liveTime != b.liveTime || a.realTime != b.realTime))
        std::abort();
}

// The seeds of every formats corpus: what our own writer of that format makes
// of a calibrated sample with its preset, an uncalibrated one (the nominal
// scale and its mark), a sample with its background, and a cubic calibration.
inline std::vector<std::vector<std::uint8_t>>
formatSeeds(const std::function<EncodeResult(std::span<const SpectrumRecord>)>& encode)
{
    SpectrumRecord a;
    a.counts = {0, 3, 17, 250, 1024, 96, 5, 1, 0, 0, 0, 7};
    a.liveTime = 3590;
    a.realTime = 3600.5;
    a.start = DateTime{2024, 5, 1, 10, 20, 30};
    a.calibration = {0.5, 1.25, 0.001};
    a.title = "rice, \"east\" <field>";
    a.sampleId = "S-0042";
    a.presetTime = 3600;
    SpectrumRecord b;
    b.counts = {5, -2, 0, 9};
    b.start = DateTime{2023, 12, 31, 23, 59, 59};
    b.liveTime = 1;
    b.realTime = 2;
    SpectrumRecord background = a;
    background.measurementClass = MeasurementClass::background;
    background.calibration = {0, 2};
    const std::vector<SpectrumRecord> pair{a, background};
    SpectrumRecord cubic = a;
    cubic.calibration = {-1.5, 1.01, 2e-5, 3e-9};

    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& records : {std::vector{a}, std::vector{b}, pair, std::vector{cubic}})
        if (const EncodeResult e = encode(records); e.ok)
            out.push_back(e.bytes);
    return out;
}

} // namespace detkit
