// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/ascii_export.h"

#include "display/plot.h"
#include "formats/spectrum_file.h"
#include "platform/format.h"
#include "spectra/file_handlers.h"
#include "state/dialogs.h"

namespace detkit {

std::string asciiExportText(const SpectrumHeader& header, std::span<const std::int32_t> counts, std::string_view name)
{
    const SpectrumHeader& h = header;
    // CR LF on every line, whatever the system: the files go to spreadsheets
    // that have always read them so, and older exports compare byte for byte.
    std::string text = "*** Tessaloran Co., MCA Binary Data to ASCII Data Dump ***\r\n\r\n";
    text += "Data File Name, ";
    text += name;
    text += "\r\n";
    text += "Data Comment, " + headerText(h.comment) + "\r\n";
    text += "Sample ID, " + headerText(h.sampleId) + "\r\n";
    text += Format("Acq. Date, %4d/%2d/%2d, %2d:%2d:%2d\r\n", int{h.acqYear}, int{h.acqMonth}, int{h.acqDay},
                   int{h.acqHour}, int{h.acqMinute}, int{h.acqSecond});
    text += Format("Live Time, %8.1f\r\n", h.liveTime * 0.1);
    text += Format("Real Time, %8.1f\r\n", h.realTime * 0.1);
    text += Format("Mca Ch Size, %4d\r\n\r\n", static_cast<int>(counts.size()));
    text += "ch  ,  data\r\n";
    text.reserve(text.size() + counts.size() * 15);
    for (std::size_t c = 0; c < counts.size(); ++c)
        text += Format("%4d,%8d\r\n", static_cast<int>(c), counts[c]);
    return text;
}

ReplaceResult writeAsciiExport(const std::string& path, const SpectrumHeader& header,
                               std::span<const std::int32_t> counts)
{
    const std::string text = asciiExportText(header, counts, fileNameOf(path));
    return replaceFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void Write2Click(SharedState& s, Form& f)
{
    const auto path = s.io.dialogs->saveFileName({kAsciiFilter, kAsciiExtension});
    if (!path)
        return;
    s.FilePath = *path;

    // The times shown are the ones exported; the rest of the header stays as read or stamped.
    s.WorkingHeader.liveTime = s.AcquisitionTimes.liveTime;
    s.WorkingHeader.realTime = s.AcquisitionTimes.realTime;
    s.WorkingHeader.presetTime = s.AcquisitionTimes.presetTime;

    // A channel count no spectrum has (from a damaged slot header) is refused
    // rather than read past LiveSpectrum, as the binary save does.
    if (s.ChannelCount < 0 || s.ChannelCount > kMaxChannels)
        f.Edit1.text = kFileWriteError;
    else if (!writeAsciiExport(s.FilePath, s.WorkingHeader, spectrumInUse(s)).ok)
        f.Edit1.text = kFileWriteError;
    else
        s.DataFileName = fileNameOf(*path); // only a file that holds the spectrum is named
    PaintBox1Paint(s, f);
}

AsciiExportResult exportSpectrumFileAsAscii(const std::string& in, const std::string& out)
{
    const ReadResult r = readSpectrumFile(in);
    if (!r.ok)
        return {false, in + ": refused: " + r.reason};
    const auto counts = std::span<const std::int32_t>(r.counts).first(static_cast<std::size_t>(r.n));
    const ReplaceResult w = writeAsciiExport(out, r.header, counts);
    if (!w.ok)
        return {false, out + ": " + w.reason};
    return {true, {}};
}

} // namespace detkit
