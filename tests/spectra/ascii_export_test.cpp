// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <string>

#include "display/plot.h"
#include "spectra/ascii_export.h"
#include "spectra/file_handlers.h"
#include "spectra_test_support.h"
#include "support/header_builder.h"
#include "support/limited_child.h"
#include "support/scripted_dialogs.h"
#include "support/small_tmpfs.h"

namespace detkit {
namespace {

using test::pathIn;

// Checks the ASCII dump of a spectrum: first the exact text asciiExportText builds from a header
// and counts, then the menu handler Write2Click and the command-line exportSpectrumFileAsAscii
// that write it to disk. The text tests compare whole golden strings with CRLF line ends.
// AsciiWrite gives each test a SharedState, a Form and a scripted save dialog, and exportTo queues
// the answer path before each click. The failure tests expect the status line's error, the old
// file intact and no stray file. textOf reads a file's raw bytes as one string.
std::string textOf(const std::string& path)
{
    const auto bytes = test::readRaw(path);
    return std::string(bytes.begin(), bytes.end());
}

// A header as an acquisition on 9 February 2015 at 14:05:07 leaves it.
SpectrumHeader knownHeader()
{
    // Times are held in tenths of a second, so 6000 is printed as 600.0 and 5803 as 580.3.
    return test::HeaderBuilder()
        .date(2015, 2, 9)
        .time(14, 5, 7)
        .times(6000, 5803)
        .presetTime(6000)
        .comment("wheat, lot 7")
        .sampleId("S-9");
}

TEST(AsciiExportText, GoldenTextOfASmallSpectrum)
{
    // The data column is eight wide and right-aligned. -1234567 fills it exactly, while the nine
    // digits of 123456789 run past it with no blank.
    const std::int32_t counts[] = {0, 7, 1234, 123456789, -1234567};
    const std::string expected = "*** Tessaloran Co., MCA Binary Data to ASCII Data Dump ***\r\n"
                                 "\r\n"
                                 "Data File Name, rice.txt\r\n"
                                 "Data Comment, wheat, lot 7\r\n"
                                 "Sample ID, S-9\r\n"
                                 "Acq. Date, 2015/ 2/ 9, 14: 5: 7\r\n"
                                 "Live Time,    580.3\r\n"
                                 "Real Time,    600.0\r\n"
                                 "Mca Ch Size,    5\r\n"
                                 "\r\n"
                                 "ch  ,  data\r\n"
                                 "   0,       0\r\n"
                                 "   1,       7\r\n"
                                 "   2,    1234\r\n"
                                 "   3,123456789\r\n"
                                 "   4,-1234567\r\n";
    // "Mca Ch Size" is the number of counts passed in, here 5.
    EXPECT_EQ(asciiExportText(knownHeader(), counts, "rice.txt"), expected);
}

TEST(AsciiExportText, NeverAcquiredSpectrumHasTheZeroDateAndEmptyTexts)
{
    const std::int32_t counts[] = {3};
    // A default header gives zero date, time and times and empty comment and sample ID.
    const std::string text = asciiExportText(SpectrumHeader{}, counts, "empty.txt");
    const std::string expected = "*** Tessaloran Co., MCA Binary Data to ASCII Data Dump ***\r\n"
                                 "\r\n"
                                 "Data File Name, empty.txt\r\n"
                                 "Data Comment, \r\n"
                                 "Sample ID, \r\n"
                                 "Acq. Date,    0/ 0/ 0,  0: 0: 0\r\n"
                                 "Live Time,      0.0\r\n"
                                 "Real Time,      0.0\r\n"
                                 "Mca Ch Size,    1\r\n"
                                 "\r\n"
                                 "ch  ,  data\r\n"
                                 "   0,       3\r\n";
    EXPECT_EQ(text, expected);
}

TEST(AsciiExportText, FullSpectrumHasOneLinePerChannelAndNoBareLineFeed)
{
    std::vector<std::int32_t> counts(2048, 5);
    counts.back() = 2147483647;
    const std::string text = asciiExportText(knownHeader(), counts, "big.txt");
    // 11 header lines plus one per channel, each ending in CR LF: 2059 of each character.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11 + 2048);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 11 + 2048);
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        ASSERT_EQ(text[i - 1], '\r') << "bare line feed at " << i;
    EXPECT_TRUE(text.ends_with("\r\n2046,       5\r\n2047,2147483647\r\n"));
    EXPECT_NE(text.find("Mca Ch Size, 2048\r\n\r\nch  ,  data\r\n   0,       5\r\n"), std::string::npos);
}

class AsciiWrite : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        s.io.dialogs = &dialogs;
        s.ChannelCount = 2048;
        s.WorkingHeader = knownHeader();
        // These times differ from the header's, to show that the export copies them into it.
        s.AcquisitionTimes = {.presetTime = 36000, .realTime = 1234, .liveTime = 1200, .deadTime = 0};
        f.Edit1.text = "before";
    }
    std::string path(const char* name) { return pathIn(dir, name); }
    // Save answers are consumed in order, so the path is queued before the click.
    void exportTo(const std::string& p)
    {
        dialogs.saveAnswers.push_back(p);
        Write2Click(s, f);
    }
    std::string expectedText(const char* name) const
    {
        // Uses the current header, so it must be called after an export has copied the shown times
        // into it.
        return asciiExportText(s.WorkingHeader, std::span(s.LiveSpectrum).first(2048), name);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    SharedState s;
    Form f;
};

TEST_F(AsciiWrite, MenuWritesTheSpectrumOnDisplayUnderItsNewName)
{
    s.DataFileName = "rice.dat";
    Write2Click(s, f); // cancelled: nothing changes
    EXPECT_EQ(s.DataFileName, "rice.dat");
    EXPECT_TRUE(test::entriesOf(dir).isEmpty());

    exportTo(path("rice.txt"));
    // Two save calls: the cancelled one and this one.
    ASSERT_EQ(dialogs.saveCalls.size(), 2u);
    // The filter and default extension are compared exactly as the handler passes them.
    EXPECT_EQ(dialogs.saveCalls[1].filter, "Spectrumn(*.txt)|*.txt");
    EXPECT_EQ(dialogs.saveCalls[1].defaultExtension, "txt");
    EXPECT_EQ(f.Edit1.text, "before"); // success says nothing
    EXPECT_EQ(s.FilePath, path("rice.txt"));
    EXPECT_EQ(s.DataFileName, "rice.txt");
    // The times shown go into the header, and into the file.
    EXPECT_EQ(s.WorkingHeader.liveTime, 1200);
    EXPECT_EQ(s.WorkingHeader.realTime, 1234);
    EXPECT_EQ(s.WorkingHeader.presetTime, 36000);
    const std::string text = textOf(path("rice.txt"));
    EXPECT_EQ(text, expectedText("rice.txt"));
    // Real time 1234 tenths is printed as 123.4.
    EXPECT_NE(text.find("Live Time,    120.0\r\nReal Time,    123.4\r\n"), std::string::npos);

    // The plot already names the text file: redrawing now changes no pixel.
    const Canvas shown = s.surfaces.PaintBox;
    PaintBox1Paint(s, f);
    EXPECT_TRUE(s.surfaces.PaintBox.image() == shown.image());
}

TEST_F(AsciiWrite, AFileSizeLimitKeepsTheOldFileAndSaysSo)
{
    const std::string target = path("keep.txt");
    test::writeRaw(target, {'o', 'l', 'd', '\r', '\n'});
    PaintBox1Paint(s, f); // fonts loaded before the fork
    // 2048 channel lines are some 30 000 bytes; the child may write 4096.
    const int code = test::exitCodeUnderFileSizeLimit(4096, [&] {
        exportTo(target);
        return f.Edit1.text == "File Write Error !" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    // The old contents survive a write that failed partway.
    EXPECT_EQ(textOf(target), "old\r\n");
    EXPECT_EQ(test::entriesOf(dir), QStringList{"keep.txt"}); // no temporary file left
}

// A really full disk: a tmpfs of two pages (8 KiB), one taken by the old
// file; the 2048 channel lines (some 30 000 bytes) run into ENOSPC.
TEST_F(AsciiWrite, AFullDiskKeepsTheOldFileAndSaysSo)
{
    const std::string target = path("keep.txt");
    PaintBox1Paint(s, f); // fonts loaded before the fork
    // Mounts an 8 KiB tmpfs over the directory, runs the export there, and returns the status, the
    // file's text and the directory listing joined by '|'.
    const test::TmpfsRun run = test::runOnSmallTmpfs(dir.path().toStdString(), 8 * 1024, [&] {
        test::writeRaw(target, {'o', 'l', 'd', '\r', '\n'});
        exportTo(target);
        return f.Edit1.text + "|" + textOf(target) + "|" + test::entriesOf(dir).join(",").toStdString();
    });
    if (!run.mounted)
        GTEST_SKIP() << "no small tmpfs to fill: " << run.answer;
    EXPECT_EQ(run.answer, "File Write Error !|old\r\n|keep.txt");
}

TEST_F(AsciiWrite, OtherFailuresSaySoAndWriteNothing)
{
    const std::string named = s.DataFileName;
    // The parent directory does not exist, so the file cannot be created.
    exportTo(path("missing/new.txt")); // the file cannot even be created
    EXPECT_EQ(f.Edit1.text, "File Write Error !");
    EXPECT_EQ(s.DataFileName, named); // no file holds the spectrum under the new name

    // A slot header with more channels than a spectrum holds.
    f.Edit1.text = "";
    s.ChannelCount = 30000;
    exportTo(path("wide.txt"));
    EXPECT_EQ(f.Edit1.text, "File Write Error !");
    // Nothing is created for the oversized count, not even a temporary file.
    EXPECT_TRUE(test::entriesOf(dir).isEmpty());
}

TEST_F(AsciiWrite, CommandLineWritesTheSameBytesAsTheMenu)
{
    // A measurement on file, read into the window and exported from the menu.
    QTemporaryDir menuDir;
    QTemporaryDir lineDir;
    const std::string dat = path("sample.dat");
    SpectrumHeader h = knownHeader();
    h.channels = 512;
    ASSERT_TRUE(writeSpectrumFile(dat, h, test::rampCounts(512)).ok);
    dialogs.openAnswers.push_back(dat);
    // The file is loaded through the open dialog, as an operator would load it.
    Read1Click(s, f);
    ASSERT_EQ(s.ChannelCount, 512);
    const std::string menuOut = pathIn(menuDir, "out.txt");
    exportTo(menuOut);

    const std::string lineOut = pathIn(lineDir, "out.txt");
    const AsciiExportResult r = exportSpectrumFileAsAscii(dat, lineOut);
    EXPECT_TRUE(r.ok) << r.reason;
    // Menu and command line must agree byte for byte.
    EXPECT_EQ(test::readRaw(lineOut), test::readRaw(menuOut));
    EXPECT_NE(textOf(lineOut).find("Data File Name, out.txt\r\n"), std::string::npos);
}

TEST_F(AsciiWrite, CommandLineRefusesWhatTheReaderRefuses)
{
    const std::string bad = path("bad.dat");
    // Header bytes that the spectrum reader refuses.
    test::writeRaw(bad, test::fileBytes(2048, 2560));
    const std::string out = path("out.txt");
    const AsciiExportResult r = exportSpectrumFileAsAscii(bad, out);
    EXPECT_FALSE(r.ok);
    // The reason stays on one line, with the file name and "refused:" in it.
    EXPECT_EQ(r.reason.find('\n'), std::string::npos);
    EXPECT_NE(r.reason.find("bad.dat: refused:"), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));

    const AsciiExportResult missing = exportSpectrumFileAsAscii(path("absent.dat"), out);
    EXPECT_FALSE(missing.ok);
    // An input that cannot be opened gives a different reason from a refused one.
    EXPECT_NE(missing.reason.find("cannot open"), std::string::npos);
}

} // namespace
} // namespace detkit
