// SPDX-License-Identifier: GPL-3.0-or-later
// `detkit --convert`, run as the operator runs it: a failed write is said
// once, on the `detkit:` line, and the old file stays.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "formats/spectrum_file.h"
#include "program_run.h"
#include "support/header_builder.h"

namespace detkit {
namespace {

using test::contentsOf;
using test::ProgramRun;

TEST(ConvertCommand, AFailedWriteIsSaidOnceAndTheOldFileStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SpectrumHeader header = test::HeaderBuilder().channels(4096).date(2024, 5, 1).times(6000, 5990);
    const std::vector<std::int32_t> counts(4096, 123456);
    const QString dat = dir.filePath("soil.dat");
    ASSERT_TRUE(writeSpectrumFile(dat.toStdString(), header, counts).ok);
    for (const char* name : {"soil.n42", "soil.spe", "soil.csv"}) {
        SCOPED_TRACE(name);
        const QString out = dir.filePath(name);
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
        old.close();
        const ProgramRun r = test::runDetkit({"--convert", dat, out}, 4096);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("detkit: " + out.toUtf8() + ": ")) << r.err.toStdString();
        EXPECT_EQ(contentsOf(out), "old\r\n");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4); // no temporary file left
}

} // namespace
} // namespace detkit
