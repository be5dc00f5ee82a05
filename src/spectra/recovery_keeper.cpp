// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/recovery_keeper.h"

#include <filesystem>
#include <system_error>

#include "platform/clock.h"
#include "platform/format.h"
#include "platform/replace_file.h"
#include "spectra/file_handlers.h"
#include "spectra/spectra_log.h"
#include "state/dialogs.h"
#include "state/header_state.h"

namespace detkit {

// The interval is fixed for the keeper's life; a keeper starts idle, with no write due until it
// sees an acquisition running.
RecoveryKeeper::RecoveryKeeper(std::string path, std::int64_t intervalMs, const Clock& clock)
    : path_(std::move(path)), intervalMs_(intervalMs), clock_(clock)
{
}

void RecoveryKeeper::afterTick(const SharedState& s)
{
    // Scan passes are a profile, not a measurement to keep.
    const bool acquiring = s.Acquiring != 0 && s.AcquisitionMode == 1;
    const std::int64_t now = clock_.monotonicMs();
    if (acquiring) {
        // On the first tick that finds an MCA acquisition running, nothing is written yet. With
        // the default 5 minutes (300000 ms) and that tick at 1000 ms, the first write is due at
        // 301000 ms.
        if (!running_) {
            running_ = true;
            dueMs_ = now + intervalMs_;
        } else if (now >= dueMs_) {
            write(s);
            // The next write is counted from this tick, not from the old due time, so a late tick
            // pushes later writes back instead of bunching them. A failed write also waits a full
            // interval.
            dueMs_ = now + intervalMs_;
        }
        return;
    }
    // Only the first tick after running ends does anything; later idle ticks find running_ false
    // and write nothing.
    if (running_) {
        running_ = false;
        if (s.UnsavedAcquisition != 0)
            write(s);
    }
}

void RecoveryKeeper::afterSaveOrClear(const SharedState& s)
{
    // A Clear the analyser did not take, or a save that failed, leaves the flag set, and the file
    // stays.
    if (s.UnsavedAcquisition == 0)
        remove();
}

void RecoveryKeeper::discard()
{
    remove();
}

bool RecoveryKeeper::write(const SharedState& s)
{
    const std::filesystem::path file(path_);
    std::error_code ec;
    // A folder that cannot be made is not reported here; the write below then fails and is logged.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    // replaceFile has logged why already; this line says what was not kept.
    const WriteResult w = writeSpectrumOnDisplay(s, FilledHeader(s), path_);
    if (!w.ok)
        qCWarning(lcSpectra, "the measurement's recovery copy %s was not written (%s); acquisition goes on",
                  path_.c_str(), w.reason.c_str());
    return w.ok;
}

void RecoveryKeeper::remove()
{
    std::error_code ec;
    // remove() returns false with no error when the file was already gone, which is not worth a
    // warning.
    if (!std::filesystem::remove(path_, ec) && ec)
        qCWarning(lcSpectra, "cannot remove the recovery file %s: %s", path_.c_str(), ec.message().c_str());
}

void RecoveryKeeper::setAside(const std::string& reason)
{
    const std::string aside = path_ + kDamagedSuffix;
    std::error_code ec;
    // The error code form keeps a rename failure from throwing at start; the damaged file then
    // stays under its own name.
    std::filesystem::rename(path_, aside, ec);
    if (ec)
        qCWarning(lcSpectra, "the recovery file %s is damaged (%s) and cannot be set aside: %s", path_.c_str(),
                  reason.c_str(), ec.message().c_str());
    else
        qCWarning(lcSpectra, "the recovery file %s is damaged (%s); not offered, kept as %s", path_.c_str(),
                  reason.c_str(), aside.c_str());
}

bool RecoveryKeeper::offerRecovery(SharedState& s, Form& f)
{
    std::error_code ec;
    // An error while checking counts as no file: nothing is offered and nothing is touched.
    if (!std::filesystem::exists(path_, ec))
        return false;
    const ReadResult r = readSpectrumFile(path_);
    // Left in place so a later start, with the access put right, can still offer it.
    if (r.status == FileReadStatus::cannotOpen) {
        // Perhaps only the permissions are wrong: the counts may still be there.
        qCWarning(lcSpectra, "the recovery file %s cannot be read: %s", path_.c_str(), r.reason.c_str());
        return false;
    }
    if (!r.ok) {
        setAside(r.reason);
        return false;
    }
    if (!s.io.dialogs->askRecoverMeasurement(measurementTimeText(r.header))) {
        // No means the operator gave the measurement up, so a later start will not ask again.
        remove();
        return false;
    }
    // As "ReadSpec" puts a file into Mem1, under the recovery file's name.
    prepareSampleRead(s, f);
    // The file name alone, without its folder, as the display names every spectrum.
    s.DataFileName = fileNameOf(path_);
    showReadResult(s, f, r);
    // Not saved anywhere else yet: closing asks, and a save or Clear lets the file go.
    s.UnsavedAcquisition = 1;
    return true;
}

std::string measurementTimeText(const SpectrumHeader& h)
{
    // Each field goes through int so that it matches the %d conversions whatever width the header
    // stores it in.
    return Format("%04d-%02d-%02d %02d:%02d:%02d", int{h.acqYear}, int{h.acqMonth}, int{h.acqDay}, int{h.acqHour},
                  int{h.acqMinute}, int{h.acqSecond});
}

} // namespace detkit
