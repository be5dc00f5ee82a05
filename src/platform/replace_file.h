// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way this program replaces a file on disk: the new bytes go into a
// temporary file beside the target, are written unbuffered and fsynced, and
// only then renamed over the target; the folder is fsynced after the rename.
// A full disk, a file-size limit or a vanished folder therefore leaves the old
// file byte for byte as it was, and no temporary file behind.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <QLoggingCategory>

class QIODevice;

namespace detkit {

Q_DECLARE_LOGGING_CATEGORY(lcFiles)

// Writes one chunk into the open (unbuffered) temporary file; returns the bytes
// taken or -1. Tests give one that fails part way; the default writes straight
// through.
using ChunkWriter = std::function<std::int64_t(QIODevice& file, std::span<const std::uint8_t> chunk)>;

struct ReplaceOptions {
    ChunkWriter writeChunk;     // empty: write straight through
    std::size_t firstChunk = 0; // size of the first chunk handed to writeChunk (0: same as chunk)
    std::size_t chunk = 64 * 1024;
};

struct ReplaceResult {
    bool ok = false;
    std::int64_t bytesWritten = 0; // into the temporary file
    int error = 0;                 // errno of the failure, 0 when none is known
    std::string reason;            // one line, empty on success
};

// Replaces `path` with `bytes` as described above. A symbolic link is followed:
// the file it names is replaced (or created) and the link stays. An existing
// target keeps its owner where we may give it, and its permission bits; a new
// one gets 0666 less the umask. A target we may not write (chmod a-w), a
// folder, a device or a pipe is refused, as an ordinary open would refuse it.
// Every failure is also logged under detkit.files in the operator's words.
ReplaceResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                          const ReplaceOptions& options = {});

// Whether replaceFile(path, ...) would find the target and its folder fit to
// be written now, without writing anything: for a caller that is about to
// spend an hour producing the bytes. A full disk only shows when writing.
ReplaceResult checkReplaceable(const std::string& path);

// A short operator's word for an errno ("disk full" for ENOSPC), or strerror.
std::string fileErrorText(int error);

} // namespace detkit
