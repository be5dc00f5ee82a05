// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/format_handlers.h"

#include <algorithm>

#include "display/plot.h"
#include "display/vertical_scale.h"
#include "formats/spectrum_formats.h"
#include "spectra/file_handlers.h"
#include "state/dialogs.h"
#include "state/header_state.h"

namespace detkit {

namespace {

// This table is indexed by the save dialog's filter index, so its order must match the entries of
// kExportFilter; an index outside it leaves the choice to the file's extension.
constexpr SpectrumFormat kExportFormats[] = {SpectrumFormat::n42, SpectrumFormat::spe, SpectrumFormat::csv,
                                             SpectrumFormat::resultData};

std::string joined(const std::vector<std::string>& notes)
{
    // Joins the notes with "; ": {"a", "b"} gives "a; b", and an empty list gives an empty string.
    std::string out;
    for (const std::string& n : notes)
        out += (out.empty() ? "" : "; ") + n;
    return out;
}

// Which of the file's spectra the selected view takes: the background for
// Mem2 when there is one, else the sample (or the only spectrum).
const SpectrumRecord& chosenRecord(const std::vector<SpectrumRecord>& spectra, const Form& f,
                                   std::vector<std::string>& notes)
{
    // Mem2 wants the background record; every other view, the MCA view included, wants the
    // foreground.
    const auto wanted = f.Mem2Spec.checked ? MeasurementClass::background : MeasurementClass::foreground;
    const auto found = std::find_if(spectra.begin(), spectra.end(),
                                    [&](const SpectrumRecord& r) { return r.measurementClass == wanted; });
    // The note is added whenever the file holds more than one spectrum, even when no record has
    // the wanted class and the first one is used.
    if (spectra.size() > 1)
        notes.push_back(f.Mem2Spec.checked ? "background taken; the sample goes to another view"
                                           : "sample taken; the background goes to Mem2");
    return found != spectra.end() ? *found : spectra.front();
}

void redraw(SharedState& s, Form& f)
{
    // Every import redraws on the log scale, as showReadResult does after a read.
    BuildLogBackground(s);
    PaintBox1Paint(s, f);
}

} // namespace

void Import1Click(SharedState& s, Form& f)
{
    const auto path = s.io.dialogs->openFileName({kImportFilter, ""});
    if (!path)
        return;
    s.FilePath = *path;

    const SpectrumFileRead file = readAnySpectrumFile(s.FilePath);
    // file.dat is set when the file is one of this program's own spectrum files; a refusal is
    // reported the same way as through "&Read".
    if (file.dat) {
        // Our own file: exactly what "&Read" does with it; a refusal changes nothing.
        if (!file.dat->ok) {
            f.Edit1.text = readRefusalText(*file.dat);
            return;
        }
        // The name is set before takeReadResult so that a memory slot filled there records the new
        // name.
        s.DataFileName = fileNameOf(*path);
        takeReadResult(s, f, *file.dat);
        redraw(s, f);
        return;
    }
    if (!file.ok) {
        f.Edit1.text = "Import: " + file.reason;
        return;
    }
    // This is a copy, because chosenRecord appends its own note.
    std::vector<std::string> notes = file.notes;
    const SpectrumRecord& record = chosenRecord(file.spectra, f, notes);
    DatConversion c = datFromRecord(record, DatPurpose::view);
    if (!c.ok) {
        f.Edit1.text = "Import: " + c.reason;
        return;
    }
    s.DataFileName = fileNameOf(*path);
    // A ReadResult is built here so the foreign spectrum goes through the same state update as a
    // native file; its channel count comes from the converted header.
    ReadResult r;
    r.ok = true;
    r.status = FileReadStatus::accepted;
    r.path = s.FilePath;
    r.header = c.spectrum.header;
    r.n = c.spectrum.header.channels;
    r.counts = std::move(c.spectrum.counts);
    takeReadResult(s, f, r);
    // The conversion notes come first, then the reader's notes and the choice note. Any note
    // replaces the text of Edit1; with none, Edit1 keeps what it showed.
    notes.insert(notes.begin(), c.spectrum.notes.begin(), c.spectrum.notes.end());
    if (!notes.empty())
        f.Edit1.text = joined(notes);
    redraw(s, f);
}

void ExportAs1Click(SharedState& s, Form& f)
{
    const auto choice = s.io.dialogs->saveFileChoice({kExportFilter, "n42"});
    if (!choice)
        return;
    s.FilePath = choice->path;

    // FillHeader runs before the check, so WorkingHeader is refreshed even when the export is
    // refused.
    FillHeader(s);
    // Unlike the plain save, which accepts 0, a count of zero channels is refused here as well as
    // one beyond kMaxChannels.
    if (s.ChannelCount <= 0 || s.ChannelCount > kMaxChannels) {
        f.Edit1.text = kFileWriteError;
        return;
    }
    const auto counts = std::span<const std::int32_t>(s.LiveSpectrum).first(static_cast<std::size_t>(s.ChannelCount));
    const std::optional<SpectrumFormat> filter =
        choice->filterIndex >= 0 && choice->filterIndex < static_cast<int>(std::size(kExportFormats))
            ? std::optional(kExportFormats[choice->filterIndex])
            : std::nullopt;
    // formatForWriting combines the typed path with the chosen filter; when it yields no format,
    // n42 is used.
    const SpectrumFormat format = formatForWriting(s.FilePath, filter).value_or(SpectrumFormat::n42);
    if (format == SpectrumFormat::dat) {
        // A typed .dat name: the spectrum file itself, header and all, as "&Write" saves it.
        if (!writeSpectrumFile(s.FilePath, s.WorkingHeader, counts).ok)
            f.Edit1.text = kFileWriteError;
        else
            s.DataFileName = fileNameOf(choice->path);
        return;
    }
    // The spectrum is wrapped as a single record, and writeSpectra receives it as a span of length
    // one.
    const SpectrumRecord record = recordFromDat(s.WorkingHeader, counts);
    const SpectrumWrite w = writeSpectra(s.FilePath, format, std::span(&record, 1), thisAnalyser());
    if (!w.ok) {
        // When w.encoded is set, the failure shows as the plain write error; otherwise the
        // writer's reason follows "Export: ".
        f.Edit1.text = w.encoded ? kFileWriteError : "Export: " + w.reason;
        return;
    }
    // Only a file that holds the spectrum is named in the readout.
    s.DataFileName = fileNameOf(choice->path);
    // Writer notes replace Edit1 only when there are some.
    if (!w.notes.empty())
        f.Edit1.text = joined(w.notes);
}

} // namespace detkit
