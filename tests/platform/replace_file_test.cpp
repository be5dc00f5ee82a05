#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <numeric>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace detkit {
namespace {

std::vector<std::uint8_t> pattern(std::size_t n, std::uint8_t seed)
{
    std::vector<std::uint8_t> b(n);
    std::iota(b.begin(), b.end(), seed);
    return b;
}

std::vector<std::uint8_t> contentsOf(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray a = f.readAll();
    return {a.begin(), a.end()};
}

void put(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

class ReplaceFile : public ::testing::Test {
  protected:
    std::string at(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(ReplaceFile, WritesTheBytesAndKeepsThePermissionsOfTheOldFile)
{
    const std::string path = at("a.dat");
    put(path, pattern(10, 1));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const auto bytes = pattern(9216, 3);
    const ReplaceResult r = replaceFile(path, bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.bytesWritten, 9216);
    EXPECT_EQ(contentsOf(path), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir), QStringList{"a.dat"});
}

TEST_F(ReplaceFile, ALinkStaysALinkAndTheFileItNamesIsReplaced)
{
    const std::string real = at("real.dat");
    const std::string link = at("link.dat");
    put(real, pattern(5, 0));
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(replaceFile(link, pattern(7, 9)).ok);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(contentsOf(real), pattern(7, 9));
}

TEST_F(ReplaceFile, RefusalsLeaveNothingBehind)
{
    const ReplaceResult missing = replaceFile(at("no/such/folder.dat"), pattern(4, 0));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.reason, "cannot create the file: no such folder");

    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.dat"));
    const ReplaceResult folder = replaceFile(at("taken.dat"), pattern(4, 0));
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(entries(dir), QStringList{"taken.dat"});
}

// In a child process with a file-size limit, as a full disk or a quota would
// refuse the write: the kernel's own write path fails, not a test double.
struct LimitedRun {
    bool ok;
    int error;
};

LimitedRun replaceUnderSizeLimit(const std::string& path, const std::vector<std::uint8_t>& bytes, rlim_t limit)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {false, -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
        const rlimit lim{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        const ReplaceResult r = replaceFile(path, bytes);
        const int out[2] = {r.ok ? 1 : 0, r.error};
        [[maybe_unused]] const auto n = ::write(pipeFds[1], out, sizeof out);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int in[2] = {0, -1};
    const auto got = ::read(pipeFds[0], in, sizeof in);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof in))
        return {false, -1};
    return {in[0] == 1, in[1]};
}

TEST_F(ReplaceFile, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile)
{
    const std::string path = at("keep.dat");
    const auto old = pattern(20000, 5);
    struct Row {
        std::size_t size;
        bool fits;
    };
    for (const Row row : {Row{1000, true}, Row{1025, false}, Row{2048, false}, Row{17408, false}}) {
        SCOPED_TRACE(row.size);
        put(path, old);
        const auto bytes = pattern(row.size, 11);
        const LimitedRun run = replaceUnderSizeLimit(path, bytes, 1024);
        EXPECT_EQ(run.ok, row.fits);
        EXPECT_EQ(contentsOf(path), row.fits ? bytes : old);
        EXPECT_EQ(run.error, row.fits ? 0 : EFBIG);
        EXPECT_EQ(entries(dir), QStringList{"keep.dat"});
    }
}

TEST(FileErrorText, NamesTheCommonFailuresInTheOperatorsWords)
{
    EXPECT_EQ(fileErrorText(ENOSPC), "disk full");
    EXPECT_EQ(fileErrorText(EFBIG), "file too large for this system's limit");
    EXPECT_EQ(fileErrorText(EACCES), "permission denied");
}

} // namespace
} // namespace detkit
