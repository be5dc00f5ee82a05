// SPDX-License-Identifier: GPL-3.0-or-later
// `detkit --export-ascii`, run as the operator runs it: the real program, its
// exit code and what it prints.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "formats/spectrum_file.h"
#include "program_run.h"
#include "spectra/ascii_export.h"
#include "support/command_refusals.h"
#include "support/header_builder.h"

namespace detkit {
namespace {

using test::contentsOf;
using test::ProgramRun;

// Each test starts from a 1024-channel spectrum written in a temporary folder, with channel c
// holding c × c counts. For example, channel 3 holds 9 and channel 1023 holds 1046529.
class ExportAsciiCommand : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        header = test::HeaderBuilder().channels(1024).liveTime(5803).comment("soil");
        for (std::size_t c = 0; c < counts.size(); ++c)
            counts[c] = static_cast<std::int32_t>(c * c);
        ASSERT_TRUE(writeSpectrumFile(dat.toStdString(), header, counts).ok);
    }

    QTemporaryDir dir;
    // These initializers depend on `dir` being declared first, because members are constructed in
    // declaration order.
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
    // The command's file must equal asciiExportText for the same header and counts, given the
    // output's file name "soil.txt".
    const std::string expected = asciiExportText(header, counts, "soil.txt");
    EXPECT_EQ(contentsOf(txt).toStdString(), expected);
}

TEST_F(ExportAsciiCommand, FailuresSayWhyOnOneLine)
{
    test::writeFile(dir.filePath("bad.dat"), QByteArray(600, 'x')); // shorter than a header
    // The last case also passes 2048 to its run and expects "file too large".
    const test::Refusal refusals[] = {
        {"refused file", {"--export-ascii", dir.filePath("bad.dat"), txt}, "refused"},
        {"missing file", {"--export-ascii", dir.filePath("none.dat"), txt}, "cannot open"},
        {"no such folder", {"--export-ascii", dat, dir.filePath("gone/x.txt")}, "cannot create"},
        {"file-size limit", {"--export-ascii", dat, txt}, "file too large", 2048},
    };
    // Each refusal runs against txt holding "old\r\n", and test::expectRefusals gets that text and
    // the folder to check against.
    test::expectRefusals(refusals, txt, "old\r\n", dir.path());

    // With a single argument the command exits with 2 and names the two files it needs.
    const ProgramRun usage = test::runDetkit({"--export-ascii", dat});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains("--export-ascii needs a spectrum file and a text file"));
}

} // namespace
} // namespace detkit
