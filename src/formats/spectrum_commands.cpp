// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/spectrum_commands.h"

#include "formats/spectrum_info.h"
#include "platform/format.h"

namespace detkit {

namespace {

// The coefficients are read as c[0] offset, c[1] gain, then higher powers. For example, {0.5, 2}
// gives "2 keV/ch, offset 0.5 keV". A lone {0.5} shows a gain of 0. {1, 2, 0.001} gives "offset 1
// keV, 2 keV/ch, 0.001 keV/ch^2".
std::string calibrationText(const std::vector<double>& c)
{
    if (c.empty())
        return "none";
    if (c.size() <= 2)
        return Format("%g keV/ch, offset %g keV", c.size() > 1 ? c[1] : 0.0, c[0]);
    std::string out = Format("offset %g keV, %g keV/ch", c[0], c[1]);
    for (std::size_t k = 2; k < c.size(); ++k)
        out += Format(", %g keV/ch^%zu", c[k], k);
    return out;
}

// Prints the fields every format shares, so a spectrum from any reader reads alike. Preset time
// appears only when positive. The total is cast to long long to match %lld.
std::string describeRecord(const SpectrumRecord& r)
{
    std::string out;
    out += Format("channels:    %zu\n", r.channels());
    out += "calibration: " + calibrationText(r.calibration) + "\n";
    // An unknown start time prints "unknown" rather than a zero date.
    if (r.start)
        out += Format("acquired:    %04d-%02d-%02d %02d:%02d:%02d\n", r.start->year, r.start->month, r.start->day,
                      r.start->hour, r.start->minute, r.start->second);
    else
        out += "acquired:    unknown\n";
    out += Format("live time:   %.1f s\n", r.liveTime);
    out += Format("real time:   %.1f s\n", r.realTime);
    if (r.presetTime > 0)
        out += Format("preset time: %.1f s\n", r.presetTime);
    out += "comment:     " + r.title + "\n";
    out += "sample ID:   " + r.sampleId + "\n";
    out += Format("total count: %lld\n", static_cast<long long>(totalCount(r.counts)));
    return out;
}

std::string notesText(const std::vector<std::string>& notes)
{
    std::string out;
    for (const std::string& n : notes)
        out += "detkit: note: " + n + "\n";
    return out;
}

CommandOutput failure(int code, std::string message)
{
    return {code, {}, "detkit: " + message + "\n"};
}

} // namespace

std::string describeSpectra(const SpectrumFileRead& file, const std::string& path)
{
    // A .dat read is checked before ok, so even a refused .dat gets its own reader's text
    // (describeSpectrumFile prints the refusal itself). An accepted one shows its header, ROIs and
    // preset time, which records do not carry.
    if (file.dat)
        return describeSpectrumFile(*file.dat);
    if (!file.ok)
        return (path.empty() ? std::string() : path + ": ") + "refused: " + file.reason + "\n";
    std::string out;
    if (!path.empty())
        out += "file:        " + path + "\n";
    out += std::string("format:      ") + formatName(file.format) + "\n";
    for (const SpectrumRecord& r : file.spectra) {
        // The measurement class is printed only when there are several blocks, to tell the
        // foreground from the background.
        if (file.spectra.size() > 1)
            out += std::string("measurement: ") + measurementClassName(r.measurementClass) + "\n";
        out += describeRecord(r);
    }
    for (const std::string& n : file.notes)
        out += "note:        " + n + "\n";
    return out;
}

CommandOutput spectrumInfoCommand(const std::string& path)
{
    const SpectrumFileRead file = readAnySpectrumFile(path);
    const std::string text = describeSpectra(file, path);
    // A description goes to stdout with exit 0; a refusal line goes to stderr with exit 1.
    return file.ok ? CommandOutput{0, text, {}} : CommandOutput{1, {}, text};
}

CommandOutput convertCommand(const std::string& in, const std::string& out, std::optional<SpectrumFormat> to)
{
    // An explicit `to` wins over the extension. Without it an unknown extension yields nullopt,
    // and the command stops with exit 2 before IN is even read.
    const auto format = to ? to : formatForWriting(out);
    if (!format)
        return failure(2, out + ": cannot tell the format from the extension: use .dat, .n42, .xml, .spe or .csv");
    const SpectrumFileRead file = readAnySpectrumFile(in);
    if (!file.ok)
        return failure(1, in + ": refused: " + file.reason);

    if (*format == SpectrumFormat::dat && file.dat) {
        // Our own file stays our own: header, ROIs and preset time unchanged.
        const ReadResult& r = *file.dat;
        // r.counts can hold surplus counts past the whole blocks. Trimming to r.n makes their
        // number equal header.channels, which writeSpectrumFile requires.
        const auto counts = std::span<const std::int32_t>(r.counts).first(static_cast<std::size_t>(r.n));
        const WriteResult w = writeSpectrumFile(out, r.header, counts);
        return w.ok ? CommandOutput{} : failure(1, out + ": " + w.reason);
    }
    // A .dat source is credited to this analyser; spectra from other files get an unknown
    // instrument.
    const N42Instrument instrument = file.dat ? thisAnalyser() : unknownInstrument();
    const SpectrumWrite w = writeSpectra(out, *format, file.spectra, instrument);
    // Reader notes come first, then writer notes. They are printed only on success, because every
    // failure path returns without them.
    std::vector<std::string> notes = file.notes;
    notes.insert(notes.end(), w.notes.begin(), w.notes.end());
    if (!w.encoded) // the spectrum does not fit the format: about the input, not the output
        return failure(1, in + ": cannot be written as " + formatName(*format) + ": " + w.reason);
    if (!w.ok)
        return failure(1, out + ": " + w.reason);
    return {0, {}, notesText(notes)};
}

} // namespace detkit
