// SPDX-License-Identifier: GPL-3.0-or-later
// `detkit --report-pdf`, run as the operator runs it: the real program, its
// exit code, what it prints and the page it writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "formats/spectrum_file.h"
#include "program_run.h"

namespace detkit {
namespace {

using test::contentsOf;
using test::ProgramRun;

class ReportPdfCommand : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SpectrumHeader h;
        h.channels = 1024;
        h.realTime = 6000;
        std::vector<std::int32_t> counts(1024, 30);
        ASSERT_TRUE(writeSpectrumFile(dat.toStdString(), h, counts).ok);
    }

    QTemporaryDir dir;
    QString dat = dir.filePath("rice.dat");
    QString pdf = dir.filePath("rice.pdf");
};

TEST_F(ReportPdfCommand, SilentSuccessWithOnePage)
{
    const ProgramRun r = test::runDetkit({"--report-pdf", dat, pdf});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QByteArray bytes = contentsOf(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1) << "one page";
}

TEST_F(ReportPdfCommand, FailuresSayWhyOnOneLine)
{
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QFile bad(dir.filePath("bad.dat"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(600, 'x'));
    bad.close();

    struct Case {
        const char* name;
        QStringList args;
        rlim_t limit;
        const char* says;
    } cases[] = {
        {"refused file", {"--report-pdf", dir.filePath("bad.dat"), pdf}, RLIM_INFINITY, "refused"},
        {"no such folder", {"--report-pdf", dat, dir.filePath("gone/x.pdf")}, RLIM_INFINITY, "cannot create"},
        {"file-size limit", {"--report-pdf", dat, pdf}, 4096, "file too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = test::runDetkit(c.args, c.limit);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("detkit: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(contentsOf(pdf), "old");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporary file left
}

} // namespace
} // namespace detkit
