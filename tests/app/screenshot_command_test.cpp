// SPDX-License-Identifier: GPL-3.0-or-later
// `detkit --screenshot` writes its picture the way every file is written:
// on a full disk (a file-size limit in the kernel) the picture already there
// stays whole, and a pipe as target is refused at once instead of blocking.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "program_run.h"

namespace detkit {
namespace {

QProcessEnvironment headless(const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

TEST(ScreenshotCommand, AFullDiskLeavesTheOldPictureWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QProcessEnvironment env = headless(dir);
    const QString shot = dir.filePath("shot.png");
    const test::ProgramRun first =
        test::runDetkit({"--simulate", "--screenshot", shot, "--after-ms", "0"}, RLIM_INFINITY, &env);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QByteArray good = test::contentsOf(shot);
    ASSERT_GT(good.size(), 4096);
    EXPECT_FALSE(QImage(shot).isNull());

    const test::ProgramRun full = test::runDetkit({"--simulate", "--screenshot", shot, "--after-ms", "0"}, 4096, &env);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.contains("detkit: cannot write")) << full.err.toStdString();
    EXPECT_EQ(test::contentsOf(shot), good);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"shot.png"}); // no temporary left
}

TEST(ScreenshotCommand, APipeIsRefusedAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QProcessEnvironment env = headless(dir);
    const QString fifo = dir.filePath("shot.png");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // runDetkit gives up after 60 s: a program blocked on the pipe fails here.
    const test::ProgramRun r =
        test::runDetkit({"--simulate", "--screenshot", fifo, "--after-ms", "0"}, RLIM_INFINITY, &env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("detkit: cannot write")) << r.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(fifo.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
} // namespace detkit
