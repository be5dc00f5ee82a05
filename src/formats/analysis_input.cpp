// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/analysis_input.h"

#include <algorithm>

namespace detkit {

// A .dat read is taken as it stands, with no rebinning; every other format goes through
// datFromRecord for each of its spectra.
AnalysisSpectra analysisSpectraOf(const SpectrumFileRead& file)
{
    AnalysisSpectra a;
    a.format = file.format;
    if (!file.ok) {
        a.reason = file.reason;
        return a;
    }
    if (file.dat) {
        const ReadResult& r = *file.dat;
        DatSpectrum d;
        d.header = r.header;
        // Only the first n counts are copied, and never more than the vector holds: with n 1024
        // and 2048 counts, 1024 are kept.
        d.counts.assign(r.counts.begin(), r.counts.begin() + std::min<std::ptrdiff_t>(r.n, std::ssize(r.counts)));
        a.sample = std::move(d);
        a.ok = true;
        return a;
    }
    for (const SpectrumRecord& record : file.spectra) {
        // A record that is not background goes to the sample, and a later record of the same class
        // replaces an earlier one.
        const bool isBackground = record.measurementClass == MeasurementClass::background;
        DatConversion c = datFromRecord(record, DatPurpose::analysis);
        if (!c.ok) {
            // Only when the file holds several spectra does the reason say which one failed.
            a.reason =
                file.spectra.size() > 1 ? std::string(isBackground ? "background: " : "sample: ") + c.reason : c.reason;
            // Both are cleared so that a refused file carries no spectra.
            a.sample.reset();
            a.background.reset();
            return a;
        }
        (isBackground ? a.background : a.sample) = std::move(c.spectrum);
    }
    a.ok = true;
    return a;
}

AnalysisSpectra loadAnalysisSpectra(const std::string& path)
{
    return analysisSpectraOf(readAnySpectrumFile(path));
}

} // namespace detkit
