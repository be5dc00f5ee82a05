// SPDX-License-Identifier: GPL-3.0-or-later
// Our own spectra leaving through every writer and coming back, and the N42
// documents we write held against the schema.
#include <gtest/gtest.h>

#include <optional>

#include <QFile>
#include <QTemporaryDir>

#include "formats/dat_conversion.h"
#include "formats/n42_format.h"
#include "formats/spectrum_commands.h"
#include "formats/spectrum_file.h"
#include "formats/spectrum_formats.h"
#include "formats/spectrum_header_codec.h"
#include "formats_test_support.h"
#include "n42_schema.h"
#include "support/header_builder.h"

namespace detkit {
namespace {

using test::textOf;

// .dat -> each writer -> .dat through --convert, as the operator runs it.
class RoundTrips : public ::testing::Test {
  protected:
    // Turns a bare file name into a path inside the test's temporary directory.
    std::string at(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    QTemporaryDir dir;
};

// Builds a header as this analyser writes it: a fixed date and time, a preset of 36000, real and
// live times of 36007 and 35901 tenths of a second, and texts that need escaping. Only a
// calibrated header gets a gain and an offset.
SpectrumHeader ourHeader(int channels, bool calibrated)
{
    test::HeaderBuilder h;
    h.maker(kMakerText)
        .channels(channels)
        .date(2024, 5, 1)
        .time(10, 20, 30)
        .presetTime(36000)
        .times(36007, 35901)
        .comment("Rice, field 7 \"east\" & <more>")
        .sampleId("S-0042");
    // The gain scales with 2048 / channels, so every channel count covers the same range: 1.0123
    // keV per channel at 2048, 0.50615 at 4096 and 8.0984 at 256.
    if (calibrated) // an operator's own two-point calibration, not the nominal scale
        h.calibration(1.0123f * 2048.0f / static_cast<float>(channels), -3.2f);
    return h;
}

// Loops over each writer, each channel count, and calibrated or not. Each run writes a .dat,
// converts it out, converts it back to .dat, and requires the counts and header to match, adjusted
// only for what the writer cannot keep.
TEST_F(RoundTrips, OurSpectraComeBackAsTheyLeftThroughEveryWriter)
{
    struct Writer {
        const char* ext;
        bool tenths; // keeps times to 0.1 s (ResultDataFile keeps whole seconds)
        bool preset; // keeps the preset time
    };
    // ResultDataFile (.xml) keeps neither tenths of a second nor the preset time; the other
    // writers keep both.
    const Writer writers[] = {{"n42", true, true}, {"spe", true, true}, {"csv", true, true}, {"xml", false, false}};
    for (const Writer& w : writers) {
        for (const int channels : {256, 2048, 4096}) {
            for (const bool calibrated : {true, false}) {
                SCOPED_TRACE(std::string(w.ext) + " " + std::to_string(channels) + (calibrated ? " calibrated" : ""));
                const SpectrumHeader h = ourHeader(channels, calibrated);
                std::vector<std::int32_t> counts(static_cast<std::size_t>(channels));
                for (std::size_t i = 0; i < counts.size(); ++i)
                    counts[i] = static_cast<std::int32_t>((i * 7919) % 1000 + (i == 5 ? 2000000000 : 0));
                const std::string dat = at("our.dat"), out = at(std::string("out.") + w.ext), back = at("back.dat");
                ASSERT_TRUE(writeSpectrumFile(dat, h, counts).ok);

                // Only .xml names ResultDataFile explicitly; the other formats are chosen by
                // extension.
                const std::optional<SpectrumFormat> to =
                    w.ext == std::string("xml") ? std::optional(SpectrumFormat::resultData) : std::nullopt;
                const CommandOutput there = convertCommand(dat, out, to);
                ASSERT_EQ(there.exitCode, 0) << there.err;
                // Only a writer that drops tenths may emit a note; any other note fails the test.
                EXPECT_EQ(there.err, w.tenths ? ""
                                              : "detkit: note: times rounded to whole seconds, as this format "
                                                "keeps them\n");
                QFile written(QString::fromStdString(out));
                ASSERT_TRUE(written.open(QIODevice::ReadOnly));
                const QByteArray bytes = written.readAll();
                if (w.ext == std::string("n42")) {
                    const auto [code, messages] = test::validateN42({bytes.begin(), bytes.end()});
                    EXPECT_EQ(code, 0) << messages;
                }
                // Another program sees an energy scale even when the operator set none.
                if (w.ext != std::string("xml")) {
                    // The output contains 'Nominal calibration' exactly when the header had no
                    // calibration; ResultDataFile output is not checked for it.
                    EXPECT_EQ(bytes.contains("Nominal calibration"), !calibrated);
                }

                // The conversion back to .dat must emit no notes at all.
                const CommandOutput home = convertCommand(out, back, std::nullopt);
                ASSERT_EQ(home.exitCode, 0) << home.err;
                EXPECT_EQ(home.err, "");
                const ReadResult r = readSpectrumFile(back);
                ASSERT_TRUE(r.ok) << r.reason;
                // Only the first r.n counts belong to the spectrum.
                EXPECT_EQ(std::vector(r.counts.begin(), r.counts.begin() + r.n), counts);
                SpectrumHeader expected = h;
                // Rounding to whole seconds turns 36007 tenths into 36010 and 35901 into 35900.
                if (!w.tenths) {
                    expected.liveTime = 35900;
                    expected.realTime = 36010;
                }
                // A writer that does not keep the preset time reads back with 0.
                if (!w.preset)
                    expected.presetTime = 0;
                EXPECT_EQ(r.header, expected);
            }
        }
    }
}

TEST_F(RoundTrips, AForeignScaleIsStillRebinnedAndSaysSo)
{
    // 1024 channels of 3 keV: kept as they are, the fixed windows would misread them.
    SpectrumRecord foreign;
    foreign.counts.assign(1024, 2);
    foreign.calibration = {0, 3};
    // Viewing a 3 keV-per-channel scale rebins it; the note names the new channel count and the
    // gain to six significant digits.
    const DatConversion c = datFromRecord(foreign, DatPurpose::view);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.spectrum.header.channels, 2048);
    EXPECT_EQ(c.spectrum.notes.front(), "rebinned from 1024 channels onto 2048 channels of 1.01562 keV");

    // 1000 channels near this analyser's scale: padded, not rebinned.
    foreign.counts.assign(1000, 2);
    foreign.calibration = {1, 2.08};
    const DatConversion near = datFromRecord(foreign, DatPurpose::view);
    ASSERT_TRUE(near.ok);
    EXPECT_EQ(near.spectrum.header.channels, 1024);
    // The padded view keeps the foreign gain, stored as the float 2.08f.
    EXPECT_EQ(near.spectrum.header.calibGain, 2.08f);
    EXPECT_EQ(near.spectrum.notes, std::vector<std::string>{"padded from 1000 to 1024 channels with empty ones"});
    // The analysis still takes it onto the analyser's scale.
    EXPECT_EQ(datFromRecord(foreign, DatPurpose::analysis).spectrum.header.channels, 2048);
}

// A sparse file of 2^30 = 1073741824 bytes is refused with exit code 1. The message gives the
// file's size and the largest size accepted.
TEST_F(RoundTrips, AGiantDatIsRefusedWithItsSize)
{
    // A sparse 1 GB file named .dat.
    QFile giant(QString::fromStdString(at("giant.dat")));
    ASSERT_TRUE(giant.open(QIODevice::WriteOnly));
    ASSERT_TRUE(giant.resize(qint64{1} << 30));
    giant.close();
    const CommandOutput big = convertCommand(at("giant.dat"), at("x.spe"), std::nullopt);
    EXPECT_EQ(big.exitCode, 1);
    EXPECT_EQ(big.err, "detkit: " + at("giant.dat") +
                           ": refused: file is 1073741824 bytes, too large for a spectrum file (at most 19452)\n");
}

// Encodes a cubic-calibrated record and a bare one (no calibration, a blank title, a preset of
// 600), each for this analyser and for an unknown instrument. Every document must pass the schema
// check.
TEST(N42Output, EveryDocumentWeWriteIsValid)
{
    SpectrumRecord cubic = test::smallRecord();
    cubic.calibration = {0.5, 1.25, 0.001, 1e-6};
    SpectrumRecord bare = test::smallRecord();
    bare.calibration.clear();
    bare.title = "  ";
    bare.presetTime = 600;
    for (const SpectrumRecord& r : {cubic, bare}) {
        for (const N42Instrument& instrument : {thisAnalyser(), unknownInstrument()}) {
            const EncodeResult e = encodeN42(std::span(&r, 1), instrument);
            ASSERT_TRUE(e.ok) << e.reason;
            const auto [code, messages] = test::validateN42(e.bytes);
            EXPECT_EQ(code, 0) << messages << textOf(e.bytes);
        }
    }
    // A cubic does not fit the three CoefficientValues: they hold the nearest
    // parabola for other programs, a remark the whole polynomial for us.
    const EncodeResult e = encodeN42(std::span(&cubic, 1), thisAnalyser());
    EXPECT_NE(textOf(e.bytes).find("<Remark>Calibration (keV): 0.5 1.25 0.001 1e-06</Remark>"), std::string::npos)
        << textOf(e.bytes);
    // Reading back yields the whole cubic, so the reader takes the remark's polynomial over the
    // three CoefficientValues.
    const FormatReadResult back = readN42(e.bytes);
    ASSERT_TRUE(back.ok) << back.reason;
    EXPECT_EQ(back.spectra[0], cubic);
}

// With a cubic term of 1e306, the written CoefficientValues are the first three terms, 0 1 0.
// Reading back still returns the record whole, cubic term included.
TEST(N42Output, ACubicWhoseEnergiesOverflowStillComesBack)
{
    SpectrumRecord r = test::smallRecord();
    r.calibration = {0, 1, 0, 1e306}; // no parabola through numbers this large
    const EncodeResult e = encodeN42(std::span(&r, 1), thisAnalyser());
    ASSERT_TRUE(e.ok) << e.reason;
    EXPECT_NE(textOf(e.bytes).find("<CoefficientValues>0 1 0</CoefficientValues>"), std::string::npos);
    const FormatReadResult back = readN42(e.bytes);
    ASSERT_TRUE(back.ok) << back.reason;
    EXPECT_EQ(back.spectra[0], r);
}

// The manufacturer's full name is kept in a remark, while the schema-restricted element gets it
// with its commas and dots removed. A quadratic calibration is written as its own three
// coefficients.
TEST(N42Output, TheMakersFullNameStaysInARemark)
{
    const SpectrumRecord r = test::smallRecord();
    const std::string text = textOf(encodeN42(std::span(&r, 1), thisAnalyser()).bytes);
    EXPECT_NE(text.find("<Remark>Manufacturer: Tessaloran Co., Ltd.</Remark>"), std::string::npos) << text;
    EXPECT_NE(text.find("<RadInstrumentManufacturerName>Tessaloran Co Ltd</RadInstrumentManufacturerName>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<CoefficientValues>0.5 1.25 0.001</CoefficientValues>"), std::string::npos);
}

// fitsNonBlankPattern says whether a name fits a restricted element as it is; nonBlankText gives
// the text used otherwise. Per the table, commas and dots that end a word fail and are dropped,
// and a tab becomes a space. A blank or empty name becomes 'Unknown'. A dot inside a word and
// non-ASCII letters fit.
TEST(N42Output, NamesInsideTheSchemasPattern)
{
    struct Row {
        std::string text;
        bool fits;
        std::string nearest;
    };
    const std::vector<Row> rows{
        {"Tessaloran Co., Ltd.", false, "Tessaloran Co Ltd"},
        {"detkit 1.2.0", true, "detkit 1.2.0"},
        {"USB MCA", true, "USB MCA"},
        {"a.b c", true, "a.b c"},
        {"a. b.", false, "a b"},
        {"   ", false, "Unknown"},
        {"", false, "Unknown"},
        {"tab\there", false, "tab here"},
        {"Müller GmbH", true, "Müller GmbH"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(fitsNonBlankPattern(row.text), row.fits);
        EXPECT_EQ(nonBlankText(row.text), row.nearest);
    }
}

} // namespace
} // namespace detkit
