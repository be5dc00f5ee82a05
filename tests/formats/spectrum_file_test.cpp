// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "formats/spectrum_file.h"
#include "spectra/spectra_test_support.h"
#include "support/limited_child.h"

namespace detkit {
namespace {

using test::fileBytes;
using test::pathIn;
using test::rampCounts;

// Each channel count is one of the power-of-two sizes from 256 to 4096, and each must come back
// unchanged from a write and a read.
TEST(SpectrumFile, EveryChannelCountRoundTrips)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int channels : {256, 512, 1024, 2048, 4096}) {
        SCOPED_TRACE(channels);
        SpectrumHeader h;
        h.channels = static_cast<std::int16_t>(channels);
        setHeaderText(h.maker, kMakerText);
        setHeaderText(h.comment, "round trip");
        // A set byte deep in a reserved area and a zero calibMarker check that fields the reader
        // does not interpret are kept, and that the marker is not put back to its default of 1.0f.
        h.reserved838[100] = 0x5A;
        h.calibMarker = 0.0f;
        h.calibGain = 0.71f;
        const auto counts = rampCounts(static_cast<std::size_t>(channels), channels);
        const std::string path = pathIn(dir, "rt.dat");

        const WriteResult w = writeSpectrumFile(path, h, counts);
        ASSERT_TRUE(w.ok) << w.reason;
        // The file is the 1024-byte header and then four bytes per channel, so 2048 channels give
        // 1024 + 4 * 2048 = 9216 bytes.
        EXPECT_EQ(test::readRaw(path).size(), 1024 + 4 * std::size_t(channels));

        const ReadResult r = readSpectrumFile(path);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.n, channels);
        // The whole header is compared, so every field, reserved bytes and texts included, must
        // survive the write and the read.
        EXPECT_EQ(r.header, h);
        EXPECT_EQ(r.counts, counts);
    }
}

// One row: the channel count put in the header, how many whole counts follow it, how many stray
// bytes trail them, and the status and n the parser must report.
struct AcceptCase {
    const char* name;
    int headerChannels;
    std::size_t counts;
    std::size_t extraBytes;
    FileReadStatus status;
    std::int32_t n;
};

TEST(SpectrumFile, AcceptanceAndRefusalTable)
{
    // Counts are taken in blocks of 512, a partial block is dropped, and the block total must
    // equal the header's channels. For example, 2048 + 511 counts give 4 blocks, or 2048, and are
    // accepted, while 2048 + 512 give 5 blocks, or 2560, a mismatch. 256 is accepted only when
    // header and counts are both exactly 256, and counting stops at 16 blocks, or 8192.
    const AcceptCase cases[] = {
        {"exact 2048", 2048, 2048, 0, FileReadStatus::accepted, 2048},
        {"511 surplus counts are ignored", 2048, 2048 + 511, 0, FileReadStatus::accepted, 2048},
        {"a trailing partial count is ignored", 2048, 2048, 3, FileReadStatus::accepted, 2048},
        {"512 surplus counts make a block too many", 2048, 2048 + 512, 0, FileReadStatus::channelMismatch, 2560},
        {"exact 4096", 4096, 4096, 0, FileReadStatus::accepted, 4096},
        {"more than 4096 counts", 4096, 4096 + 512, 0, FileReadStatus::tooManyCounts, 4608},
        {"counting stops after 16 blocks", 4096, 20000, 0, FileReadStatus::tooManyCounts, 8192},
        {"1536 is whole blocks and agrees", 1536, 1536, 0, FileReadStatus::accepted, 1536},
        {"header says fewer than the file holds", 1024, 2048, 0, FileReadStatus::channelMismatch, 2048},
        {"header says more than the file holds", 4096, 2048, 0, FileReadStatus::channelMismatch, 2048},
        {"negative channels", -2048, 2048, 0, FileReadStatus::channelMismatch, 2048},
        {"fewer than 512 counts", 512, 511, 0, FileReadStatus::noWholeBlock, 0},
        {"no counts at all", 1024, 0, 0, FileReadStatus::noWholeBlock, 0},
        {"256 channels holding exactly 256 counts", 256, 256, 0, FileReadStatus::accepted, 256},
        {"256 channels and a partial count", 256, 256, 2, FileReadStatus::accepted, 256},
        {"256 channels holding 255 counts", 256, 255, 0, FileReadStatus::noWholeBlock, 0},
        {"256 channels holding 257 counts", 256, 257, 0, FileReadStatus::noWholeBlock, 0},
        {"256 channels holding 512 counts", 256, 512, 0, FileReadStatus::channelMismatch, 512},
        {"256 counts under a 512-channel header", 512, 256, 0, FileReadStatus::noWholeBlock, 0},
    };
    for (const AcceptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = parseSpectrumBytes(fileBytes(c.headerChannels, c.counts, c.extraBytes));
        EXPECT_EQ(r.status, c.status) << r.reason;
        // ok holds exactly when the status is accepted, and reason is empty exactly when ok is
        // set, so every refusal carries a reason.
        EXPECT_EQ(r.ok, c.status == FileReadStatus::accepted);
        EXPECT_EQ(r.n, c.n);
        EXPECT_EQ(r.reason.empty(), r.ok);
        // A reason must fit on one line, since a refusal is described as a single line.
        EXPECT_EQ(r.reason.find('\n'), std::string::npos);
        // Whole counts are kept whatever the verdict, up to 16 blocks.
        EXPECT_EQ(r.counts.size(), std::min<std::size_t>(c.counts, 8192));
    }
}

TEST(SpectrumFile, ShorterThanTheHeaderIsRefusedWithZero)
{
    // Sizes 0, 1 and 1023 are the empty file, a single byte, and one byte short of the 1024-byte
    // header.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1023}}) {
        std::vector<std::uint8_t> b = fileBytes(2048, 0);
        b.resize(size);
        const ReadResult r = parseSpectrumBytes(b);
        EXPECT_EQ(r.status, FileReadStatus::shorterThanHeader);
        EXPECT_EQ(r.n, 0);
        // offset is where reading stopped, which for a file too short for its header is the file's
        // own length.
        EXPECT_EQ(r.offset, size);
    }
}

TEST(SpectrumFile, RefusalKeepsWhereAndWhy)
{
    // 2560 counts under a 2048-channel header, and the reason must name both numbers.
    const ReadResult r = parseSpectrumBytes(fileBytes(2048, 2560));
    EXPECT_EQ(r.offset, 54u); // the channels field disagrees
    EXPECT_NE(r.reason.find("2048"), std::string::npos);
    EXPECT_NE(r.reason.find("2560"), std::string::npos);
}

TEST(SpectrumFile, UnterminatedTextsAreCutTo31Characters)
{
    std::vector<std::uint8_t> b = fileBytes(512, 512);
    // Bytes 774 to 837 are the two 32-byte texts, comment and then sampleId, here filled with no
    // NUL in either.
    std::fill(b.begin() + 774, b.begin() + 838, std::uint8_t{'k'});
    const ReadResult r = parseSpectrumBytes(b);
    ASSERT_TRUE(r.ok);
    // Only 31 characters are kept, the 32nd byte being taken for the terminator.
    EXPECT_EQ(headerText(r.header.comment), std::string(31, 'k'));
    EXPECT_EQ(headerText(r.header.sampleId), std::string(31, 'k'));
}

TEST(SpectrumFile, AnyMakerTextIsRead)
{
    std::vector<std::uint8_t> b = fileBytes(512, 512);
    // The maker text takes the first 21 bytes, and filling them with 0xFF shows the maker is not
    // checked against any expected value.
    std::fill(b.begin(), b.begin() + 21, std::uint8_t{0xFF});
    EXPECT_TRUE(parseSpectrumBytes(b).ok);
}

TEST(SpectrumFile, ReadsOnlyWhatCanMatterOfAHugeFile)
{
    QTemporaryDir dir;
    const std::string path = pathIn(dir, "huge.dat");
    // 256 * 1024 counts are 512 blocks, far beyond the 16 blocks the parser counts.
    test::writeRaw(path, fileBytes(4096, 256 * 1024));
    const ReadResult r = readSpectrumFile(path);
    EXPECT_EQ(r.status, FileReadStatus::tooManyCounts);
    // n stops at 16 blocks, or 8192, and only that many counts are kept, though the file holds
    // 262144.
    EXPECT_EQ(r.n, 8192);
    EXPECT_EQ(r.counts.size(), 8192u);
}

TEST(SpectrumFile, MissingFileIsRefusedWithAReason)
{
    QTemporaryDir dir;
    const ReadResult r = readSpectrumFile(pathIn(dir, "absent.dat"));
    EXPECT_EQ(r.status, FileReadStatus::cannotOpen);
    EXPECT_FALSE(r.reason.empty());
    // A folder path is also refused as cannotOpen, not reported as a file shorter than its header.
    EXPECT_EQ(readSpectrumFile(dir.path().toStdString()).status, FileReadStatus::cannotOpen); // a folder
}

// --- A failed save never harms the file already there. ---

class FailedSave : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Every test starts from the bytes of a valid 1024-channel file as the old content, and a
        // 2048-channel header that agrees with the 2048 ramp counts.
        ASSERT_TRUE(dir.isValid());
        old = fileBytes(1024, 1024);
        header.channels = 2048;
    }
    // The file must still hold, byte for byte, what was there before the failed save.
    void expectOldFileIntact(const std::string& path) { EXPECT_EQ(test::readRaw(path), old); }

    QTemporaryDir dir;
    std::vector<std::uint8_t> old;
    SpectrumHeader header;
    std::vector<std::int32_t> counts = rampCounts(2048, 3);
};

// A seam test: the failure is made inside a fake writer, at every byte; the
// kernel's own failures (a full tmpfs, a file-size limit) are tested through
// the handlers.
TEST_F(FailedSave, SeamAWriterFailingHalfWayLeavesTheOldFile)
{
    const std::string path = pathIn(dir, "keep.dat");
    test::writeRaw(path, old);
    // The disk takes the first failAt bytes, then refuses.
    for (std::int64_t failAt : {0, 1, 1024, 1024 + 2048, 1024 + 4000, 1024 + 8192 - 1}) {
        SCOPED_TRACE(failAt);
        std::int64_t written = 0;
        // Across all calls the fake writer passes on at most failAt bytes, writing part of a chunk
        // if the limit falls inside it.
        const ChunkWriter failing = [&](QIODevice& file, std::span<const std::uint8_t> chunk) -> std::int64_t {
            const auto take = std::min<std::int64_t>(std::max<std::int64_t>(0, failAt - written),
                                                     static_cast<std::int64_t>(chunk.size()));
            if (take > 0)
                file.write(reinterpret_cast<const char*>(chunk.data()), take);
            written += take;
            // A short count is returned first and -1 only on the next call, so both a short write
            // and an error reach the writer under test.
            return take == 0 ? -1 : take;
        };
        const WriteResult w = writeSpectrumFile(path, header, counts, failing);
        EXPECT_FALSE(w.ok);
        EXPECT_FALSE(w.reason.empty());
        expectOldFileIntact(path);
        EXPECT_EQ(test::entriesOf(dir), QStringList{"keep.dat"}); // no temporary file left behind
    }
}

TEST_F(FailedSave, TemporaryFileThatCannotBeCreated)
{
    // No descriptor is free for the temporary file, whoever runs the test.
    const std::string path = pathIn(dir, "keep.dat");
    test::writeRaw(path, old);
    const auto run = test::runWithoutFreeDescriptors([&] {
        const WriteResult w = writeSpectrumFile(path, header, counts);
        return (w.ok ? "ok: " : "failed: ") + w.reason;
    });
    // The test stops if the limited run gave back no result.
    ASSERT_TRUE(run.has_value());
    // The reason must name the creation step, the step that needs a new descriptor.
    EXPECT_TRUE(run->starts_with("failed: cannot create the file")) << *run;
    expectOldFileIntact(path);
    EXPECT_EQ(test::entriesOf(dir).size(), 1);
}

TEST_F(FailedSave, ReadOnlyFolder)
{
    // As "nobody" when run as root, whom file permissions do not bind.
    const std::string path = pathIn(dir, "keep.dat");
    test::writeRaw(path, old);
    // The old file stays writable, so the refusal can only come from the folder's 0555 mode
    // forbidding a new entry beside it.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0); // the file itself may be written
    ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0555), 0);
    const auto run = test::runWithoutPrivileges([&] { return writeSpectrumFile(path, header, counts).reason; });
    // The mode is restored before any check, so the temporary folder can still be removed at the
    // end.
    chmod(dir.path().toLocal8Bit().constData(), 0700);
    EXPECT_EQ(run, "cannot create the file: permission denied");
    expectOldFileIntact(path);
    EXPECT_EQ(test::entriesOf(dir).size(), 1);
}

TEST_F(FailedSave, FolderThatDoesNotExistOrTargetThatIsAFolder)
{
    // Both a parent folder that does not exist and a target name already taken by a folder must
    // refuse the save.
    EXPECT_FALSE(writeSpectrumFile(pathIn(dir, "no/such/folder.dat"), header, counts).ok);
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.dat"));
    EXPECT_FALSE(writeSpectrumFile(pathIn(dir, "taken.dat"), header, counts).ok);
    // The folder in the way is untouched, and nothing else is left beside it.
    EXPECT_EQ(test::entriesOf(dir), QStringList{"taken.dat"});
}

TEST_F(FailedSave, CountsThatDisagreeWithTheHeaderAreNotWritten)
{
    const std::string path = pathIn(dir, "keep.dat");
    test::writeRaw(path, old);
    // Only 100 counts are given under a 2048-channel header.
    EXPECT_FALSE(writeSpectrumFile(path, header, std::span(counts).first(100)).ok);
    std::vector<std::int32_t> tooMany(5000);
    // Now counts and channels agree at 5000, which is still above 4096, and the save is refused
    // too.
    header.channels = 5000;
    EXPECT_FALSE(writeSpectrumFile(path, header, tooMany).ok);
    expectOldFileIntact(path);
}

TEST(SpectrumFile, SaveReplacesAnOlderFileWhole)
{
    QTemporaryDir dir;
    const std::string path = pathIn(dir, "over.dat");
    // The old 4096-channel file is longer than the new one, so the saved file must equal exactly
    // the 512-channel encoding, with no tail left of the old bytes.
    test::writeRaw(path, fileBytes(4096, 4096));
    SpectrumHeader h;
    h.channels = 512;
    const auto counts = rampCounts(512);
    ASSERT_TRUE(writeSpectrumFile(path, h, counts).ok);
    EXPECT_EQ(test::readRaw(path), encodeSpectrumFile(h, counts));
}

} // namespace
} // namespace detkit
