// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/limited_child.h"

namespace detkit {
namespace {

// Fills n bytes counting up from seed and wrapping past 255, e.g. pattern(4, 254) gives 254, 255,
// 0, 1; different seeds give different contents, so a comparison tells the old file from the new.
std::vector<std::uint8_t> pattern(std::size_t n, std::uint8_t seed)
{
    std::vector<std::uint8_t> b(n);
    std::iota(b.begin(), b.end(), seed);
    return b;
}

// A file that cannot be opened gives an empty vector, which never equals a non-empty pattern.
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
    // Opening with WriteOnly truncates, so put replaces whatever the file held.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

QStringList entries(const QTemporaryDir& dir)
{
    // Hidden and system entries are listed too, so a leftover temporary file, dot-named or not,
    // shows up in the comparisons.
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Each test gets a fresh temporary folder, removed with the fixture; at() names a file inside it.
class ReplaceFile : public ::testing::Test {
  protected:
    std::string at(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(ReplaceFile, WritesTheBytesAndKeepsThePermissionsOfTheOldFile)
{
    const std::string path = at("a.dat");
    put(path, pattern(10, 1));
    // A mode other than the usual default, so keeping the old file's permissions can be told apart
    // from creating a new file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const auto bytes = pattern(9216, 3);
    const ReplaceResult r = replaceFile(path, bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.bytesWritten, 9216);
    EXPECT_EQ(contentsOf(path), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the target remains: no temporary file is left beside it.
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
    // The link itself is still a symbolic link after the save, while its target holds the new
    // bytes.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(contentsOf(real), pattern(7, 9));
}

TEST_F(ReplaceFile, RefusalsLeaveNothingBehind)
{
    const ReplaceResult missing = replaceFile(at("no/such/folder.dat"), pattern(4, 0));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.reason, "cannot create the file: no such folder");

    // A folder at the target's name must be refused, and the listing shows nothing was created
    // beside it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.dat"));
    const ReplaceResult folder = replaceFile(at("taken.dat"), pattern(4, 0));
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(entries(dir), QStringList{"taken.dat"});
}

// In a child process with a file-size limit, as a full disk or a quota would
// refuse the write: the kernel's own write path fails, not a test double.
std::string verdict(const ReplaceResult& r)
{
    // Reduces a result to "ok 0" or "failed <errno>", a string the child-process helpers hand back
    // to the test.
    return (r.ok ? "ok " : "failed ") + std::to_string(r.error);
}

TEST_F(ReplaceFile, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile)
{
    const std::string path = at("keep.dat");
    const auto old = pattern(20000, 5);
    struct Row {
        std::size_t size;
        bool fits;
    };
    // Under a 1024-byte limit 1000 bytes fit while 1025 is one byte over; the 20000-byte old file
    // is written by the parent, outside the limit, so only the new write meets it.
    for (const Row row : {Row{1000, true}, Row{1025, false}, Row{2048, false}, Row{17408, false}}) {
        SCOPED_TRACE(row.size);
        // Rewritten on each row because a row that fits replaces it.
        put(path, old);
        const auto bytes = pattern(row.size, 11);
        const auto run = test::runUnderFileSizeLimit(1024, [&] { return verdict(replaceFile(path, bytes)); });
        EXPECT_EQ(run, row.fits ? "ok 0" : "failed " + std::to_string(EFBIG));
        EXPECT_EQ(contentsOf(path), row.fits ? bytes : old);
        EXPECT_EQ(entries(dir), QStringList{"keep.dat"});
    }
}

TEST_F(ReplaceFile, ATemporaryFileThatCannotBeOpenedKeepsTheOldFile)
{
    const std::string path = at("keep.dat");
    put(path, pattern(100, 1));
    // With no descriptor free the temporary file cannot be opened; the expected error is EMFILE
    // and the old file stays as it was.
    const auto run = test::runWithoutFreeDescriptors([&] { return verdict(replaceFile(path, pattern(50, 2))); });
    EXPECT_EQ(run, "failed " + std::to_string(EMFILE));
    EXPECT_EQ(contentsOf(path), pattern(100, 1));
    EXPECT_EQ(entries(dir), QStringList{"keep.dat"});
}

// chmod a-w protects a file from a save as it protects it from an open for
// writing; a folder without write permission takes no temporary file. Run as
// "nobody" when the test runs as root.
TEST_F(ReplaceFile, PermissionsAreHonouredForEveryUser)
{
    const std::string folder = dir.path().toStdString();
    const std::string path = at("keep.dat");
    put(path, pattern(100, 1));
    struct Row {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
    };
    for (const Row row : {Row{"write-protected file", 0777, 0444}, Row{"read-only folder", 0555, 0666}}) {
        SCOPED_TRACE(row.what);
        // First row: writable folder, read-only file; second row: read-only folder, writable file.
        ASSERT_EQ(::chmod(folder.c_str(), row.folderMode), 0);
        ASSERT_EQ(::chmod(path.c_str(), row.fileMode), 0);
        // Runs in a child without privileges, since root passes permission bits by.
        const auto run = test::runWithoutPrivileges([&] { return verdict(replaceFile(path, pattern(50, 2))); });
        ::chmod(folder.c_str(), 0700);
        EXPECT_EQ(run, "failed " + std::to_string(EACCES));
        EXPECT_EQ(contentsOf(path), pattern(100, 1));
        EXPECT_EQ(entries(dir), QStringList{"keep.dat"});
    }
}

TEST_F(ReplaceFile, APipeIsNeverRenamedOver)
{
    const std::string fifo = at("pipe.dat");
    // A FIFO at the name must be refused rather than having a regular file renamed over it; the
    // checks below show it is still a FIFO and nothing was added.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ReplaceResult r = replaceFile(fifo, pattern(4, 0));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "cannot replace the file: not a regular file");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(entries(dir), QStringList{"pipe.dat"});
}

TEST_F(ReplaceFile, ALinkToAFileNotYetThereCreatesIt)
{
    const std::string link = at("link.dat");
    // The link is made before sub exists, so it dangles until the save creates the file it names.
    ASSERT_EQ(::symlink("sub/new.dat", link.c_str()), 0); // relative to the link's folder
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(replaceFile(link, pattern(6, 4)).ok);
    EXPECT_EQ(contentsOf(at("sub/new.dat")), pattern(6, 4));
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    const std::string loop = at("loop.dat");
    // A link naming itself cannot be resolved, and the result carries ELOOP.
    ASSERT_EQ(::symlink("loop.dat", loop.c_str()), 0);
    EXPECT_EQ(replaceFile(loop, pattern(6, 4)).error, ELOOP);
}

TEST_F(ReplaceFile, ANameAsLongAsAFolderTakesCanBeSaved)
{
    // 251 characters plus ".dat" make 255 bytes; the save must still succeed and leave exactly one
    // entry.
    const std::string path = at((std::string(251, 'n') + ".dat").c_str()); // 255 bytes
    put(path, pattern(10, 1));
    const ReplaceResult r = replaceFile(path, pattern(20, 3));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(contentsOf(path), pattern(20, 3));
    EXPECT_EQ(entries(dir).size(), 1);
}

TEST(FileErrorText, NamesTheCommonFailuresInTheOperatorsWords)
{
    // The operator-facing texts expected for three errno values.
    EXPECT_EQ(fileErrorText(ENOSPC), "disk full");
    EXPECT_EQ(fileErrorText(EFBIG), "file too large for this system's limit");
    EXPECT_EQ(fileErrorText(EACCES), "permission denied");
}

} // namespace
} // namespace detkit
