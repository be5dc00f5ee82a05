// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "formats/spectrum_commands.h"
#include "formats/spectrum_header_codec.h"
#include "formats_test_support.h"
#include "n42_schema.h"
#include "support/header_builder.h"

namespace detkit {
namespace {

using test::smallRecord;

// Fixture giving each test a fresh temporary directory. at() turns a bare file name into a path
// inside it, so every file a test writes goes away with the fixture.
class Commands : public ::testing::Test {
  protected:
    std::string at(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    QTemporaryDir dir;
};

// Writes smallRecord once in each format and checks that spectrumInfoCommand prints the same block
// for each, apart from the file and format lines. The comment line shows the record's title. The
// total count 1396 is 0+3+17+250+1024+96+5+1, the sum of its eight channels.
TEST_F(Commands, InfoPrintsTheSameFieldsForEveryFormat)
{
    const SpectrumRecord r = smallRecord();
    for (const char* ext : {"n42", "spe", "csv", "xml"}) {
        SCOPED_TRACE(ext);
        const std::string path = at(std::string("s.") + ext);
        // Only .xml is given SpectrumFormat::resultData explicitly; for the others the extension
        // alone picks the format. formatName of the chosen format is what the format line must
        // show.
        const auto format = *formatForWriting(
            path, ext == std::string("xml") ? std::optional(SpectrumFormat::resultData) : std::nullopt);
        ASSERT_TRUE(writeSpectra(path, format, std::span(&r, 1), thisAnalyser()).ok);
        const CommandOutput out = spectrumInfoCommand(path);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(out.out, "file:        " + path + "\n" + "format:      " + formatName(format) + "\n" +
                               "channels:    8\n"
                               "calibration: offset 0.5 keV, 1.25 keV/ch, 0.001 keV/ch^2\n"
                               "acquired:    2024-05-01 10:20:30\n"
                               "live time:   3590.0 s\n"
                               "real time:   3600.0 s\n"
                               "comment:     Rice, field 7 \"<east>\" & more\n"
                               "sample ID:   S-0042\n"
                               "total count: 1396\n");
    }
}

// A file holding a foreground and a background gets one block per measurement, each starting with
// its measurement line. The background's linear calibration {0, 2} is printed gain first, then
// offset.
TEST_F(Commands, InfoOfAFileWithABackgroundDescribesBothAndARefusalGivesItsReason)
{
    SpectrumRecord bg = smallRecord();
    bg.measurementClass = MeasurementClass::background;
    bg.calibration = {0, 2};
    const std::vector<SpectrumRecord> both{smallRecord(), bg};
    ASSERT_TRUE(writeSpectra(at("both.n42"), SpectrumFormat::n42, both, thisAnalyser()).ok);
    // The two-measurement N42 file must pass the schema check before its info text is inspected.
    const auto [code, messages] = test::validateN42File(at("both.n42"));
    EXPECT_EQ(code, 0) << messages;
    const std::string text = spectrumInfoCommand(at("both.n42")).out;
    EXPECT_NE(text.find("measurement: Foreground\nchannels:    8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("measurement: Background\nchannels:    8\ncalibration: 2 keV/ch, offset 0 keV\n"),
              std::string::npos)
        << text;

    // An .spe file with only a $SPEC_ID block is refused: info prints nothing on stdout, exits
    // with 1 and writes the file name and the reason on stderr.
    QFile bad(QString::fromStdString(at("bad.spe")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("$SPEC_ID:\nx\n");
    bad.close();
    const CommandOutput refused = spectrumInfoCommand(at("bad.spe"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, at("bad.spe") + ": refused: no $DATA block\n");
}

TEST_F(Commands, ConvertWorksBetweenEveryPair)
{
    // An uncalibrated 1024-channel spectrum of our own: every format keeps its
    // counts, the .dat keeps its channels (no calibration, nothing to rebin by).
    const SpectrumHeader h =
        test::HeaderBuilder().channels(1024).maker(kMakerText).times(6000, 5990).date(2024, 7, 1).sampleId("pair");
    // Counts follow (i * 31) % 97, so each stays below 97 and they vary across channels: channel 1
    // holds 31 and channel 4 holds 124 % 97 = 27.
    std::vector<std::int32_t> counts(1024);
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = static_cast<std::int32_t>((i * 31) % 97);
    ASSERT_TRUE(writeSpectrumFile(at("origin.dat"), h, counts).ok);
    const SpectrumFileRead origin = readAnySpectrumFile(at("origin.dat"));
    ASSERT_TRUE(origin.ok);

    struct Target {
        const char* ext;
        std::optional<SpectrumFormat> to;
    };
    // Only the .xml entry names its format; the others leave the choice to the extension.
    const std::vector<Target> targets{
        {"dat", {}}, {"n42", {}}, {"spe", {}}, {"csv", {}}, {"xml", SpectrumFormat::resultData}};
    // Each format is first written from origin.dat and then converted into every format, itself
    // included, which makes 25 pairs. Each result must read back as one spectrum equal to the
    // original.
    for (const Target& from : targets) {
        const std::string in = at(std::string("in.") + from.ext);
        ASSERT_EQ(convertCommand(at("origin.dat"), in, from.to).exitCode, 0);
        for (const Target& to : targets) {
            SCOPED_TRACE(std::string(from.ext) + " -> " + to.ext);
            const std::string out = at(std::string("out.") + to.ext);
            const CommandOutput c = convertCommand(in, out, to.to);
            ASSERT_EQ(c.exitCode, 0) << c.err;
            // Only N42 outputs are checked against the schema.
            if (to.ext == std::string("n42")) {
                const auto [code, messages] = test::validateN42File(out);
                EXPECT_EQ(code, 0) << messages;
            }
            const SpectrumFileRead back = readAnySpectrumFile(out);
            ASSERT_TRUE(back.ok) << back.reason;
            ASSERT_EQ(back.spectra.size(), 1u);
            EXPECT_EQ(back.spectra[0], origin.spectra[0]);
        }
    }
}

TEST_F(Commands, ConvertSaysWhatItCannotDo)
{
    // A missing input file fails with exit code 1.
    EXPECT_EQ(convertCommand(at("missing.spe"), at("x.n42"), std::nullopt).exitCode, 1);
    // The input is missing here too, yet the unknown output extension gives exit code 2 and its
    // own message. So the output format is judged before the missing input is reported.
    const CommandOutput unknown = convertCommand(at("missing.spe"), at("x.txt"), std::nullopt);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, "detkit: " + at("x.txt") +
                               ": cannot tell the format from the extension: use .dat, .n42, .xml, .spe or .csv\n");

    SpectrumRecord undated = smallRecord();
    undated.start.reset();
    // Writing the undated record as .spe succeeds; only the conversion to N42 fails.
    ASSERT_TRUE(writeSpectra(at("undated.spe"), SpectrumFormat::spe, std::span(&undated, 1), thisAnalyser()).ok);
    const CommandOutput n42 = convertCommand(at("undated.spe"), at("undated.n42"), std::nullopt);
    EXPECT_EQ(n42.exitCode, 1);
    // What the input lacks is said of the input.
    EXPECT_EQ(n42.err, "detkit: " + at("undated.spe") +
                           ": cannot be written as N42-2012: no start date and time: an N42 file needs one\n");
    // A refused conversion leaves no output file behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(at("undated.n42"))));
}

} // namespace
} // namespace detkit
