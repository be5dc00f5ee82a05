// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "formats/csv_format.h"
#include "formats/n42_format.h"
#include "formats/result_data_format.h"
#include "formats/spe_format.h"
#include "formats_test_support.h"
#include "n42_schema.h"

namespace detkit {
namespace {

using test::bytesOf;
using test::smallRecord;
using test::textOf;

// Pairs a format's writer and reader so that the round-trip tests can loop over all formats.
// `holdsBackground` tells whether one file keeps a sample together with its background.
struct Codec {
    const char* name;
    // encodeN42 also takes the analyser, so the N42 entry wraps it in a lambda to fit this
    // one-argument signature.
    std::function<EncodeResult(std::span<const SpectrumRecord>)> encode;
    std::function<FormatReadResult(std::span<const std::uint8_t>)> read;
    bool holdsBackground;
};

std::vector<Codec> codecs()
{
    // N42 and ResultDataFile hold a background; SPE and CSV do not.
    return {
        {"N42", [](auto r) { return encodeN42(r, thisAnalyser()); }, readN42, true},
        {"SPE", encodeSpe, readSpe, false},
        {"CSV", encodeCsv, readCsv, false},
        {"ResultDataFile", encodeResultData, readResultData, true},
    };
}

// Empty notes mean the writer dropped nothing. The read-back record must equal the original in
// every field. The N42 output is also passed through xmllint and must validate with exit code 0.
TEST(RoundTrip, EveryWriterAndReaderKeepTheWholeRecord)
{
    const SpectrumRecord original = smallRecord();
    for (const Codec& c : codecs()) {
        SCOPED_TRACE(c.name);
        const EncodeResult e = c.encode(std::span(&original, 1));
        ASSERT_TRUE(e.ok) << e.reason;
        EXPECT_TRUE(e.notes.empty());
        const FormatReadResult r = c.read(e.bytes);
        ASSERT_TRUE(r.ok) << r.reason << "\n" << textOf(e.bytes);
        ASSERT_EQ(r.spectra.size(), 1u);
        EXPECT_EQ(r.spectra[0], original) << textOf(e.bytes);
        // Only the N42 output is checked against a schema.
        if (std::string(c.name) == "N42") {
            const auto [code, messages] = test::validateN42(e.bytes);
            EXPECT_EQ(code, 0) << messages;
        }
    }
}

// Formats that hold a background must give back both records in order. The others must give back
// the sample alone, with exactly one note saying that the background was left out.
TEST(RoundTrip, SampleAndBackgroundShareOneFileWhereTheFormatHoldsBoth)
{
    SpectrumRecord sample = smallRecord();
    SpectrumRecord background = smallRecord();
    background.measurementClass = MeasurementClass::background;
    background.counts = {1, 1, 2, 3, 5, 8, 13, 21};
    // Differs from the sample in counts, calibration, title, sample id and times, so that a writer
    // mixing up the two records fails the equality.
    background.calibration = {0, 1.25};
    background.title = "empty beaker";
    background.sampleId.clear();
    background.start.reset(); // only the sample's start is kept by every format
    background.realTime = background.liveTime = 7200;
    const std::vector<SpectrumRecord> both{sample, background};
    for (const Codec& c : codecs()) {
        SCOPED_TRACE(c.name);
        auto records = both;
        if (std::string(c.name) == "N42")
            records[1].start = DateTime{2024, 4, 30, 8, 0, 0}; // N42 needs a start for each
        const EncodeResult e = c.encode(records);
        ASSERT_TRUE(e.ok) << e.reason;
        const FormatReadResult r = c.read(e.bytes);
        ASSERT_TRUE(r.ok) << r.reason;
        if (c.holdsBackground) {
            EXPECT_EQ(r.spectra, records);
        } else {
            EXPECT_EQ(r.spectra, std::vector<SpectrumRecord>{sample});
            ASSERT_EQ(e.notes.size(), 1u);
            EXPECT_NE(e.notes[0].find("background was left out"), std::string::npos);
        }
    }
}

TEST(RoundTrip, AnUncalibratedSpectrumWithoutTextsStaysSo)
{
    // Has counts, a start and times, but no calibration, title or sample id. Each format must read
    // back none of them rather than filling in defaults.
    SpectrumRecord bare;
    bare.counts = {7, 0, 0, 9};
    bare.start = DateTime{2023, 12, 31, 23, 59, 59};
    bare.realTime = bare.liveTime = 1; // N42 needs a real time
    for (const Codec& c : codecs()) {
        SCOPED_TRACE(c.name);
        const EncodeResult e = c.encode(std::span(&bare, 1));
        ASSERT_TRUE(e.ok) << e.reason;
        const FormatReadResult r = c.read(e.bytes);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.spectra.at(0), bare) << textOf(e.bytes);
    }
}

TEST(CsvOutput, EnergiesPastTheRangeOfNumbersLeaveOutTheEnergyColumnNotTheCalibration)
{
    SpectrumRecord r = smallRecord();
    // The cubic term makes channel energies too large for a double. The CSV writer then leaves out
    // the Energy column yet still keeps the calibration, as the read-back equality shows.
    r.calibration = {0, 1, 0, 1e306}; // energies overflow from channel 1 on
    const EncodeResult e = encodeCsv(std::span(&r, 1));
    // The CRLF before the header shows that other lines precede it.
    EXPECT_NE(textOf(e.bytes).find("\r\nChannel,Counts\r\n"), std::string::npos);
    const FormatReadResult back = readCsv(e.bytes);
    ASSERT_TRUE(back.ok) << back.reason;
    EXPECT_EQ(back.spectra[0], r);
}

TEST(SpeOutput, ATitleBeginningWithADollarStaysATitle)
{
    // Found by the SPE fuzzer: "$..." in $SPEC_ID was read back as a block.
    SpectrumRecord r = smallRecord();
    // A title that merely starts with $ must survive unchanged.
    r.title = "$5 bag of rice";
    const FormatReadResult back = readSpe(encodeSpe(std::span(&r, 1)).bytes);
    ASSERT_TRUE(back.ok) << back.reason;
    EXPECT_EQ(back.spectra[0], r);

    r.title = "$DATA:"; // a title that is a block header cannot be written as it is
    const FormatReadResult odd = readSpe(encodeSpe(std::span(&r, 1)).bytes);
    ASSERT_TRUE(odd.ok) << odd.reason;
    // The title reads back as "DATA:" without its leading $, and the counts are unharmed.
    EXPECT_EQ(odd.spectra[0].title, "DATA:");
    EXPECT_EQ(odd.spectra[0].counts, r.counts);
}

TEST(N42Output, WithoutAStartDateOrARealTimeIsRefusedRatherThanMadeUp)
{
    // The N42 writer refuses a missing start or a zero real time with a reason; it writes no
    // default value in their place.
    SpectrumRecord r = smallRecord();
    r.start.reset();
    const EncodeResult e = encodeN42(std::span(&r, 1), thisAnalyser());
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.reason, "no start date and time: an N42 file needs one");

    r = smallRecord();
    r.realTime = 0; // the schema wants a real time above zero
    EXPECT_EQ(encodeN42(std::span(&r, 1), thisAnalyser()).reason, "no real time: an N42 file needs one above 0 s");
}

TEST(SpeOutput, KeywordsInOrderWithCrLfAndTheFirstLastLine)
{
    const SpectrumRecord r = smallRecord();
    const std::string text = textOf(encodeSpe(std::span(&r, 1)).bytes);
    // Each key is searched from the end of the previous match, so the blocks must appear in this
    // order. $MEAS_TIM holds live time and then real time, "0 7" announces channels 0 to 7, and
    // the "3" under $MCA_CAL counts the coefficients.
    const std::vector<std::string> keys{"$SPEC_ID:\r\n",
                                        "$SPEC_REM:\r\n",
                                        "$DATE_MEA:\r\n05/01/2024 10:20:30\r\n",
                                        "$MEAS_TIM:\r\n3590 3600\r\n",
                                        "$DATA:\r\n0 7\r\n",
                                        "$ENER_FIT:\r\n0.5 1.25 0.001\r\n",
                                        "$MCA_CAL:\r\n3\r\n0.5 1.25 0.001 keV\r\n"};
    std::size_t at = 0;
    for (const std::string& k : keys) {
        const auto found = text.find(k, at);
        ASSERT_NE(found, std::string::npos) << k << " after offset " << at << " in\n" << text;
        at = found + k.size();
    }
    // Every LF must be preceded by CR, so that each line ends in CRLF.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_EQ(text[i - 1], '\r') << "bare LF at " << i;
        }
    }
}

// Our N42 output against the published schema (the subset only without it).
class N42Schema : public ::testing::Test {
  protected:
    // Runs xmllint on the document and returns its exit code and its merged messages.
    std::pair<int, std::string> validate(const std::vector<std::uint8_t>& document)
    {
        return test::validateN42(document);
    }
};

// A sample and an untitled background written together must make a valid document.
TEST_F(N42Schema, OurSampleAndBackgroundDocumentIsValid)
{
    SpectrumRecord background = smallRecord();
    background.measurementClass = MeasurementClass::background;
    background.title.clear();
    const std::vector<SpectrumRecord> records{smallRecord(), background};
    const EncodeResult e = encodeN42(records, thisAnalyser());
    ASSERT_TRUE(e.ok);
    const auto [code, messages] = validate(e.bytes);
    EXPECT_EQ(code, 0) << messages << textOf(e.bytes);
}

TEST_F(N42Schema, TheSchemaCatchesElementsOutOfOrder)
{
    // The schema is only worth something if it refuses what the 2012 schema refuses.
    const SpectrumRecord r = smallRecord();
    // Moves StartDateTime ahead of MeasurementClassCode. The schema must then refuse the document
    // and name StartDateTime in its messages.
    std::string text = textOf(encodeN42(std::span(&r, 1), thisAnalyser()).bytes);
    const auto cls = text.find("<MeasurementClassCode>");
    const auto start = text.find("<StartDateTime>");
    const auto startEnd = text.find("</StartDateTime>") + std::string("</StartDateTime>").size();
    // The erased StartDateTime lies after MeasurementClassCode, so removing it leaves offset `cls`
    // valid for the insertion.
    ASSERT_LT(cls, start);
    const std::string startElement = text.substr(start, startEnd - start);
    text.erase(start, startEnd - start);
    text.insert(cls, startElement);
    const auto [code, messages] = validate({text.begin(), text.end()});
    EXPECT_NE(code, 0);
    EXPECT_NE(messages.find("StartDateTime"), std::string::npos) << messages;
}

} // namespace
} // namespace detkit
