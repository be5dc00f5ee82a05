// SPDX-License-Identifier: GPL-3.0-or-later
// `detkit --export-ascii`, run as the operator runs it: the real program, its
// exit code and what it prints.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "formats/spectrum_file.h"
#include "program_run.h"
#include "spectra/ascii_export.h"

namespace detkit {
namespace {

using test::contentsOf;
using test::ProgramRun;

class ExportAsciiCommand : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        header.channels = 1024;
        header.liveTime = 5803;
        setHeaderText(header.comment, "soil");
        for (std::size_t c = 0; c < counts.size(); ++c)
            counts[c] = static_cast<std::int32_t>(c * c);
        ASSERT_TRUE(writeSpectrumFile(dat.toStdString(), header, counts).ok);
    }

    QTemporaryDir dir;
    QString dat = dir.filePath("soil.dat");
    QString txt = dir.filePath("soil.txt");
    SpectrumHeader header;
    std::vector<std::int32_t> counts = std::vector<std::int32_t>(1024);
};

TEST_F(ExportAsciiCommand, SilentSuccessWithTheMenusText)
{
    const ProgramRun r = test::runDetkit({"--export-ascii", dat, txt});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const std::string expected = asciiExportText(header, counts, "soil.txt");
    EXPECT_EQ(contentsOf(txt).toStdString(), expected);
}

TEST_F(ExportAsciiCommand, FailuresSayWhyOnOneLine)
{
    QFile old(txt);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    QFile bad(dir.filePath("bad.dat"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(600, 'x')); // shorter than a header
    bad.close();

    struct Case {
        const char* name;
        QStringList args;
        rlim_t limit;
        const char* says;
    } cases[] = {
        {"refused file", {"--export-ascii", dir.filePath("bad.dat"), txt}, RLIM_INFINITY, "refused"},
        {"missing file", {"--export-ascii", dir.filePath("none.dat"), txt}, RLIM_INFINITY, "cannot open"},
        {"no such folder", {"--export-ascii", dat, dir.filePath("gone/x.txt")}, RLIM_INFINITY, "cannot create"},
        {"file-size limit", {"--export-ascii", dat, txt}, 2048, "file too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = test::runDetkit(c.args, c.limit);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("detkit: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(contentsOf(txt), "old\r\n");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporary file left

    const ProgramRun usage = test::runDetkit({"--export-ascii", dat});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains("--export-ascii needs a spectrum file and a text file"));
}

} // namespace
} // namespace detkit
