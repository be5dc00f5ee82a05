// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/format.h"

namespace detkit {

Q_LOGGING_CATEGORY(lcFiles, "detkit.files", QtWarningMsg)

namespace {

// Follows symbolic links so that the file a link names is replaced, not the
// link; also a link whose file does not exist yet. ELOOP past 40 links.
bool resolveTarget(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer - 1);
        if (n < 0)
            return true; // not a link (or not there): this is the file
        const std::string next(buffer, static_cast<std::size_t>(n));
        const auto cut = target.find_last_of('/');
        target = next.starts_with('/') || cut == std::string::npos ? next : target.substr(0, cut + 1) + next;
    }
    errno = ELOOP;
    return false;
}

std::string folderOf(const std::string& path)
{
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

// A new, empty file beside the target, created exclusively so that two saves
// never share one; -1 with errno set when the folder does not take it. The
// name keeps within the 255 bytes a folder entry may have, however long the
// target's name is.
int createTemporary(const std::string& target, std::string& name)
{
    constexpr std::size_t kNameMax = 255;
    constexpr std::size_t kAdded = std::char_traits<char>::length("..123456.tmp");
    const std::string folder = folderOf(target);
    const std::string base = target.substr(target.find_last_of('/') + 1).substr(0, kNameMax - kAdded);
    unsigned long seed =
        static_cast<unsigned long>(::getpid()) * 2654435761ul ^ static_cast<unsigned long>(::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ul + 1442695040888963407ul;
        name = folder + "/." + base + Format(".%06lx.tmp", (seed >> 20) & 0xFFFFFFul);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// An existing target must be a regular file we may write: a file protected
// with chmod a-w is refused as an ordinary open would refuse it, and a device
// or pipe is never renamed over. 0 when it may be replaced (or is not there).
int refuseTarget(const std::string& target, struct stat& old, bool& exists)
{
    exists = ::stat(target.c_str(), &old) == 0;
    if (!exists)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(old.st_mode))
        return EISDIR;
    if (!S_ISREG(old.st_mode))
        return EINVAL;
    return ::access(target.c_str(), W_OK) == 0 ? 0 : errno;
}

// write(2) until every byte is taken; false with errno set otherwise.
bool writeAll(int fd, std::span<const std::uint8_t> bytes, std::int64_t& written)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += n;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// The chunks in order through the test's writer, on the same descriptor.
bool writeThrough(int fd, std::span<const std::uint8_t> bytes, const ReplaceOptions& o, std::int64_t& written,
                  std::string& qtError)
{
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        qtError = file.errorString().toStdString();
        return false;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t want = at == 0 && o.firstChunk != 0 ? o.firstChunk : (o.chunk != 0 ? o.chunk : bytes.size());
        const std::size_t size = std::min(bytes.size() - at, want);
        const std::int64_t done = o.writeChunk(file, bytes.subspan(at, size));
        if (done > 0)
            written += done;
        if (done != static_cast<std::int64_t>(size)) {
            if (file.error() != QFileDevice::NoError)
                qtError = file.errorString().toStdString();
            return false;
        }
        at += size;
    }
    return true;
}

// The target as a save finds it before writing anything.
struct Target {
    std::string path; // after following links
    struct stat old {};
    bool exists = false;
    int error = 0; // why it may not be replaced; 0 when it may
    std::string reason;
};

Target examineTarget(const std::string& path)
{
    Target t;
    if (!resolveTarget(path, t.path)) {
        t.error = errno;
        t.reason = "cannot follow the link: " + fileErrorText(t.error);
    } else if (t.error = refuseTarget(t.path, t.old, t.exists); t.error != 0) {
        t.reason = "cannot replace the file: " +
                   (t.error == EINVAL ? std::string("not a regular file") : fileErrorText(t.error));
    }
    return t;
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qCWarning(lcFiles, "cannot sync the folder %s: %s", folder.c_str(), std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
}

} // namespace

std::string fileErrorText(int error)
{
    switch (error) {
    case ENOSPC:
        return "disk full";
    case EDQUOT:
        return "disk quota exceeded";
    case EFBIG:
        return "file too large for this system's limit";
    case EROFS:
        return "read-only file system";
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOENT:
        return "no such folder";
    case EISDIR:
        return "a folder has that name";
    case ENAMETOOLONG:
        return "file name too long";
    case EIO:
        return "input/output error";
    default:
        return std::strerror(error);
    }
}

// Long on purpose: one sequence of system calls, each with its own error, kept
// together so the order that makes the replacement atomic reads top to bottom.
ReplaceResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, const ReplaceOptions& options)
{
    ReplaceResult r;
    auto fail = [&](int error, std::string what) {
        r.error = error;
        r.reason = std::move(what);
        qCWarning(lcFiles, "%s: %s", path.c_str(), r.reason.c_str());
        return r;
    };

    const Target t = examineTarget(path);
    if (t.error != 0)
        return fail(t.error, t.reason);
    const std::string& target = t.path;
    const struct stat& old = t.old;
    const bool exists = t.exists;

    std::string temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) {
        const int e = errno;
        return fail(e, "cannot create the file: " + fileErrorText(e));
    }
    // From here on a failure removes the temporary file; the target is untouched.
    auto discard = [&](int error, std::string what) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(error, std::move(what));
    };

    // The new file takes the old one's owner (when we may give it) and mode.
    if (exists) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            qCDebug(lcFiles, "%s: keeps our own owner: %s", path.c_str(), std::strerror(errno));
        ::fchmod(fd, old.st_mode & 07777);
    }

    std::string qtError;
    errno = 0;
    const bool written = options.writeChunk ? writeThrough(fd, bytes, options, r.bytesWritten, qtError)
                                            : writeAll(fd, bytes, r.bytesWritten);
    if (!written) {
        const int e = errno;
        std::string why =
            Format("write failed at byte %lld of %zu", static_cast<long long>(r.bytesWritten), bytes.size());
        if (!qtError.empty())
            why += ": " + qtError;
        else if (e != 0)
            why += ": " + fileErrorText(e);
        return discard(e, why);
    }
    // The data must be on the disk before the name points at it: a file system
    // that allocates late reports a full disk only here. One that cannot sync
    // at all says so with EINVAL or ENOTSUP; its writes already succeeded.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS) {
        const int e = errno;
        return discard(e, "cannot write the file to disk: " + fileErrorText(e));
    }
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        return fail(e, "cannot write the file to disk: " + fileErrorText(e));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        return fail(e, "cannot replace the file: " + fileErrorText(e));
    }
    syncFolder(folderOf(target));
    r.ok = true;
    return r;
}

ReplaceResult checkReplaceable(const std::string& path)
{
    ReplaceResult r;
    Target t = examineTarget(path);
    if (t.error == 0 && ::access(folderOf(t.path).c_str(), W_OK | X_OK) != 0) {
        t.error = errno;
        t.reason = "cannot create the file: " + fileErrorText(t.error);
    }
    r.ok = t.error == 0;
    r.error = t.error;
    r.reason = t.reason;
    return r;
}

} // namespace detkit
