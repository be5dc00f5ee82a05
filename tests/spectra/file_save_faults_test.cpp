// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a spectrum when the write fails: a writer dying half-way, a folder
// that is not there, a file-size limit, a full disk. The old file stays.
#include <gtest/gtest.h>

#include "file_handlers_fixture.h"
#include "spectra/file_handlers.h"
#include "spectra_test_support.h"
#include "state/header_state.h"
#include "support/limited_child.h"
#include "support/small_tmpfs.h"

namespace detkit {
namespace {

using test::fileBytes;
using test::FileHandlers;

// A seam test: a fake writer that dies after the header.
TEST_F(FileHandlers, SeamAWriterDyingAfterTheHeaderKeepsTheOldFile)
{
    const std::vector<std::uint8_t> old = fileBytes(1024, 1024);
    const std::string target = path("keep.dat");
    test::writeRaw(target, old);
    dialogs.saveAnswers.push_back(target);
    saveSpectrum(s, f, [](QIODevice& file, std::span<const std::uint8_t> chunk) -> std::int64_t {
        return chunk.size() == 1024 ? file.write(reinterpret_cast<const char*>(chunk.data()), 1024) : -1;
    });
    EXPECT_EQ(f.Edit1.text, "File Write Error !");
    EXPECT_EQ(test::readRaw(target), old);
    EXPECT_EQ(test::entriesOf(dir), QStringList{"keep.dat"});
}

TEST_F(FileHandlers, FailedSaveKeepsTheOldFileAndSaysSo)
{
    const std::vector<std::uint8_t> old = fileBytes(1024, 1024);
    const std::string target = path("keep.dat");
    test::writeRaw(target, old);

    // A folder that is not there: the file cannot even be created.
    f.Edit1.text = "";
    save(path("missing/new.dat"));
    EXPECT_EQ(f.Edit1.text, "File Write Error !");

    // A channel count no spectrum has.
    f.Edit1.text = "";
    s.ChannelCount = 5000;
    save(target);
    EXPECT_EQ(f.Edit1.text, "File Write Error !");
    EXPECT_EQ(test::readRaw(target), old);
}

// The real save path on the real file system: in a child whose files may not
// grow past 1024 bytes (less than any spectrum file), every write fails in the
// kernel as on a full disk. The operator sees the error, the log says why, and
// the measurement already on disk stays byte for byte.
QString capturedLog;

void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    capturedLog += QString::fromUtf8(context.category) + ": " + message + "\n";
}

TEST_F(FileHandlers, SaveUnderAFileSizeLimitFailsAndKeepsTheOldFile)
{
    const std::string target = path("keep.dat");
    const std::vector<std::uint8_t> old = fileBytes(1024, 1024);
    struct Row {
        int channels;
        rlim_t limit;
        bool fits;
    };
    for (const Row row : {Row{256, 1024, false}, Row{2048, 1024, false}, Row{4096, 1024, false},
                          Row{256, 1 << 20, true}, Row{4096, 1 << 20, true}}) {
        SCOPED_TRACE(testing::Message() << row.channels << " channels, limit " << row.limit);
        test::writeRaw(target, old);
        s.ChannelCount = row.channels;
        f.Edit1.text = "before";
        dialogs.saveAnswers = {target};
        const auto edit1 = test::runUnderFileSizeLimit(row.limit, [&] {
            qInstallMessageHandler(captureLog);
            Write1Click(s, f);
            return f.Edit1.text + "|" + capturedLog.toStdString();
        });
        ASSERT_TRUE(edit1.has_value());
        if (row.fits) {
            EXPECT_EQ(*edit1, "before|");
            FillHeader(s);
            EXPECT_EQ(test::readRaw(target),
                      encodeSpectrumFile(s.WorkingHeader, std::span(s.LiveSpectrum).first(row.channels)));
        } else {
            EXPECT_EQ(*edit1, "File Write Error !|detkit.files: " + target + ": write failed at byte 1024 of " +
                                  std::to_string(1024 + 4 * row.channels) +
                                  ": file too large for this system's limit\n");
            EXPECT_EQ(test::readRaw(target), old);
        }
        // No temporary file left; a spectrum saved has its sample's side file beside it.
        const QStringList expected = row.fits ? QStringList{"keep.dat", "keep.dat.json"} : QStringList{"keep.dat"};
        EXPECT_EQ(test::entriesOf(dir), expected);
    }
}

// A really full disk: a tmpfs of four pages (16 KiB) holding the old file of
// 5120 bytes (two pages). A 256-channel spectrum (2048 bytes) still fits; a
// 2048- or 4096-channel one (9216, 17408 bytes) does not, and the kernel says
// ENOSPC. The old file stays byte for byte and no temporary file is left.
TEST_F(FileHandlers, SaveOnAFullDiskFailsAndKeepsTheOldFile)
{
    const std::string target = path("keep.dat");
    const std::vector<std::uint8_t> old = fileBytes(1024, 1024);
    ASSERT_EQ(old.size(), 5120u);
    struct Row {
        int channels;
        bool fits;
    };
    for (const Row row : {Row{256, true}, Row{2048, false}, Row{4096, false}}) {
        SCOPED_TRACE(testing::Message() << row.channels << " channels");
        s.ChannelCount = row.channels;
        f.Edit1.text = "before";
        dialogs.saveAnswers = {target};
        const test::TmpfsRun run = test::runOnSmallTmpfs(dir.path().toStdString(), 16 * 1024, [&] {
            test::writeRaw(target, old);
            qInstallMessageHandler(captureLog);
            Write1Click(s, f);
            const bool kept = test::readRaw(target) == old;
            return f.Edit1.text + "|" + capturedLog.toStdString() + "|" + (kept ? "old" : "new") + "|" +
                   test::entriesOf(dir).join(",").toStdString();
        });
        if (!run.mounted)
            GTEST_SKIP() << "no small tmpfs to fill: " << run.answer;
        if (row.fits) {
            EXPECT_EQ(run.answer, "before||new|keep.dat,keep.dat.json");
            continue;
        }
        const std::string prefix = "File Write Error !|detkit.files: " + target + ": write failed at byte ";
        const std::string suffix = " of " + std::to_string(1024 + 4 * row.channels) + ": disk full\n|old|keep.dat";
        EXPECT_EQ(run.answer.rfind(prefix, 0), 0u) << run.answer;
        ASSERT_GE(run.answer.size(), suffix.size());
        EXPECT_EQ(run.answer.substr(run.answer.size() - suffix.size()), suffix) << run.answer;
    }
}

} // namespace
} // namespace detkit
