#pragma once
// What every formats harness checks besides "no crash": a spectrum a reader
// accepts is written again by our writer of the same format and read back
// with the same counts, calibration and start; and it goes through the
// conversions the window and the analysis use (rebinning included).

#include <cstdlib>
#include <functional>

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

} // namespace detkit
