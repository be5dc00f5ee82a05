// SPDX-License-Identifier: GPL-3.0-or-later
// `detkit --report-pdf`, run as the operator runs it: the real program, its
// exit code, what it prints and the page it writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "formats/spectrum_file.h"
#include "program_run.h"
#include "support/command_refusals.h"
#include "support/header_builder.h"

namespace detkit {
namespace {

using test::contentsOf;
using test::ProgramRun;

// SetUp writes a 1024-channel spectrum with 30 counts in every channel and a real time of 6000 to
// rice.dat. rice.pdf is the report's target in the same temporary folder.
class ReportPdfCommand : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp stops the test before the program runs.
        ASSERT_TRUE(dir.isValid());
        const SpectrumHeader h = test::HeaderBuilder().channels(1024).realTime(6000);
        std::vector<std::int32_t> counts(1024, 30);
        ASSERT_TRUE(writeSpectrumFile(dat.toStdString(), h, counts).ok);
    }

    QTemporaryDir dir;
    QString dat = dir.filePath("rice.dat");
    QString pdf = dir.filePath("rice.pdf");
};

TEST_F(ReportPdfCommand, SilentSuccessWithOnePage)
{
    // This runs the built program with the PDF command and its two paths, and captures the exit
    // code and both output streams.
    const ProgramRun r = test::runDetkit({"--report-pdf", dat, pdf});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QByteArray bytes = contentsOf(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // Page objects are counted by "/Type /Page" followed by a newline or a space. This leaves out
    // "/Type /Pages", and exactly one match is expected.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1) << "one page";
}

TEST_F(ReportPdfCommand, FailuresSayWhyOnOneLine)
{
    // 600 bytes of 'x' are not a spectrum file, so the program refuses them.
    test::writeFile(dir.filePath("bad.dat"), QByteArray(600, 'x'));
    // Each refusal has a name, arguments and a fragment its one-line message must contain. The
    // file-size case adds 4096.
    const test::Refusal refusals[] = {
        {"refused file", {"--report-pdf", dir.filePath("bad.dat"), pdf}, "refused"},
        {"no such folder", {"--report-pdf", dat, dir.filePath("gone/x.pdf")}, "cannot create"},
        {"file-size limit", {"--report-pdf", dat, pdf}, "file too large", 4096},
    };
    test::expectRefusals(refusals, pdf, "old", dir.path());
}

} // namespace
} // namespace detkit
