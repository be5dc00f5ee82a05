#include "platform/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/format.h"

namespace detkit {

Q_LOGGING_CATEGORY(lcFiles, "detkit.files", QtWarningMsg)

namespace {

// Follows a symbolic link so that the file it names is replaced, not the link.
std::string resolvedTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

std::string folderOf(const std::string& path)
{
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

// A new, empty file beside the target, created exclusively so that two saves
// never share one; -1 with errno set when the folder does not take it.
int createTemporary(const std::string& target, std::string& name)
{
    const std::string folder = folderOf(target);
    const std::string base = target.substr(target.find_last_of('/') + 1);
    static_assert(sizeof(unsigned long) >= 4);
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

ReplaceResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, const ReplaceOptions& options)
{
    ReplaceResult r;
    const std::string target = resolvedTarget(path);
    auto fail = [&](int error, std::string what) {
        r.error = error;
        r.reason = std::move(what);
        qCWarning(lcFiles, "%s: %s", path.c_str(), r.reason.c_str());
        return r;
    };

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

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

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
    // that allocates late reports a full disk only here.
    if (::fsync(fd) != 0) {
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

} // namespace detkit
