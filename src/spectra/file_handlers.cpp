// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/file_handlers.h"

#include <algorithm>
#include <string>

#include "display/plot.h"
#include "display/roi.h"
#include "display/vertical_scale.h"
#include "spectra/memory_view.h"
#include "spectra/sample_record.h"
#include "state/dialogs.h"
#include "state/header_state.h"

namespace detkit {

namespace {

FileDialogOptions spectrumDialog()
{
    return {kSpectrumFilter, kSpectrumExtension};
}

} // namespace

std::string fileNameOf(std::string_view path)
{
    const auto cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

WriteResult writeSpectrumOnDisplay(const SharedState& s, const SpectrumHeader& header, const std::string& path,
                                   const ChunkWriter& writeChunk)
{
    // A channel count outside 0..4096 cannot come from the analyser; refuse it
    // rather than read past LiveSpectrum.
    if (s.ChannelCount < 0 || s.ChannelCount > kMaxChannels) {
        WriteResult w;
        w.reason = "no spectrum has " + std::to_string(s.ChannelCount) + " channels";
        return w;
    }
    const auto counts = std::span<const std::int32_t>(s.LiveSpectrum).first(static_cast<std::size_t>(s.ChannelCount));
    return writeSpectrumFile(path, header, counts, writeChunk);
}

std::optional<WriteResult> saveSpectrum(SharedState& s, Form& f, const ChunkWriter& writeChunk)
{
    const auto path = s.io.dialogs->saveFileName(spectrumDialog());
    if (!path)
        return std::nullopt;
    s.FilePath = *path;

    FillHeader(s);
    const WriteResult w = writeSpectrumOnDisplay(s, s.WorkingHeader, s.FilePath, writeChunk);
    if (!w.ok) {
        // The readout keeps naming the file that still holds what it held.
        f.Edit1.text = kFileWriteError;
        return w;
    }
    s.DataFileName = fileNameOf(*path);
    s.UnsavedAcquisition = 0;
    // The mass and container travel beside the spectrum, never inside it.
    keepSampleRecordWith(s, f, s.FilePath);
    return w;
}

void Write1Click(SharedState& s, Form& f)
{
    saveSpectrum(s, f);
    // The readout names the file just written, not the one before it.
    PaintBox1Paint(s, f);
}

void SaveSpecClick(SharedState& s, Form& f)
{
    saveSpectrum(s, f);
    PaintBox1Paint(s, f);
}

std::string readRefusalText(const ReadResult& r)
{
    if (r.reason.empty())
        return kFileReadError;
    return std::string(kFileReadError) + " " + r.reason;
}

void takeReadResult(SharedState& s, Form& f, const ReadResult& r)
{
    // A refused file changes nothing on display: a partial spectrum under the
    // old title would pass for the one on file.
    if (!r.ok) {
        f.Edit1.text = readRefusalText(r);
        return;
    }
    // A longer file's surplus only served to count the blocks.
    const std::size_t shown = std::min(r.counts.size(), s.LiveSpectrum.size());
    std::copy_n(r.counts.begin(), shown, s.LiveSpectrum.begin());

    const auto below = static_cast<std::size_t>(std::clamp<std::int32_t>(s.SpcLld, 0, kMaxChannels));
    std::fill_n(s.LiveSpectrum.begin(), below, 0);

    const std::int32_t n = r.n;
    s.WorkingHeader = r.header;
    ApplyHeader(s, s.WorkingHeader);
    s.ChannelCount = n;
    s.DisplayWindow.first = 0;
    s.DisplayWindow.last = n - 1;
    s.CursorChannel = n / 2;
    f.Label1.text = "0ch";
    f.Label2.text = std::to_string(n - 1) + "ch";
    f.Label3.text = std::to_string(n / 2);

    // The slot that a read fills: the selected memory view, none for the MCA view.
    if (const int slot = selectedView(f); slot != viewMca) {
        MemorySlot& mem = s.mem(slot);
        std::copy_n(s.LiveSpectrum.begin(), n, mem.counts.begin());
        mem.header = s.WorkingHeader;
        mem.name = s.DataFileName;
        mem.path = r.path;
    }
}

ReadOutcome readChosenFile(SharedState& s, Form& f)
{
    const auto path = s.io.dialogs->openFileName(spectrumDialog());
    if (!path)
        return ReadOutcome::cancelled;
    s.FilePath = *path;

    const ReadResult r = readSpectrumFile(s.FilePath);
    if (!r.ok) {
        // Nothing on display changes, the plot's title neither; the status says why.
        f.Edit1.text = readRefusalText(r);
        return ReadOutcome::refused;
    }
    s.DataFileName = fileNameOf(*path);
    // A file read into memory 1 is the sample: its mass and container come along.
    if (selectedView(f) == viewMem1)
        takeSampleRecord(s, f, s.FilePath);
    showReadResult(s, f, r);
    return ReadOutcome::accepted;
}

bool Read1Click(SharedState& s, Form& f)
{
    return readChosenFile(s, f) == ReadOutcome::accepted;
}

void showReadResult(SharedState& s, Form& f, const ReadResult& r)
{
    takeReadResult(s, f, r);
    // Accepted or refused, the plot goes to the log scale and is redrawn.
    BuildLogBackground(s);
    PaintBox1Paint(s, f);
}

void ReadSpecClick(SharedState& s, Form& f)
{
    prepareSampleRead(s, f);
    Read1Click(s, f);
}

void prepareSampleRead(SharedState& s, Form& f)
{
    s.ResultsShown = 0;
    SwitchOffAnalysisRegions(s);
    Mem1SpecClick(s, f);
    f.McaMem.checked = false;
    f.Mem1Spec.checked = true;
    f.Mem2Spec.checked = false;
    f.Mem3Spec.checked = false;
}

} // namespace detkit
