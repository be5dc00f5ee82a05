// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>

#include "formats/csv_format.h"
#include "formats/n42_format.h"
#include "formats/result_data_format.h"
#include "formats/spe_format.h"
#include "formats/spectrum_formats.h"
#include "formats_test_support.h"

namespace detkit {
namespace {

using test::bytesOf;

std::string n42WithChannelData(const std::string& channelData, const std::string& extra = "")
{
    return "<?xml version=\"1.0\"?>\n"
           "<RadInstrumentData xmlns=\"http://physics.nist.gov/N42/2011/N42\">\n"
           " <EnergyCalibration id=\"ec\"><CoefficientValues>0 3</CoefficientValues></EnergyCalibration>\n"
           " <RadMeasurement id=\"m\"><MeasurementClassCode>Foreground</MeasurementClassCode>\n"
           "  "
           "<StartDateTime>2022-06-18T12:04:06.184+03:00</StartDateTime><RealTimeDuration>PT1H2M3.5S</"
           "RealTimeDuration>\n"
           "  <Spectrum id=\"s\" radDetectorInformationReference=\"d\" energyCalibrationReference=\"ec\">" +
           extra + channelData + "</Spectrum></RadMeasurement>\n</RadInstrumentData>\n";
}

TEST(N42Reader, CountedZeroesStandForRunsOfEmptyChannels)
{
    // CountedZeroes reads each 0 together with the number after it as that many empty channels: "0
    // 1" gives one zero, "0 2" two and "0 8" eight. The 13 numbers thus expand to the 18 channels
    // in `expected`.
    const std::string doc =
        n42WithChannelData("<ChannelData compressionCode=\"CountedZeroes\">22 5 0 1 2 1 0 2 3 4 0 8 1</ChannelData>",
                           "<LiveTimeDuration>PT3600S</LiveTimeDuration>");
    const FormatReadResult r = readN42(bytesOf(doc));
    ASSERT_TRUE(r.ok) << r.reason;
    // 22, 5, one zero, 2, 1, two zeros, 3, 4, eight zeros, 1: that is 2 + 1 + 2 + 2 + 2 + 8 + 1 =
    // 18 channels.
    const std::vector<std::int32_t> expected{22, 5, 0, 2, 1, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(r.spectra[0].counts, expected);
    EXPECT_EQ(r.spectra[0].liveTime, 3600);
    // PT1H2M3.5S is 3600 + 120 + 3.5 = 3723.5 s.
    EXPECT_EQ(r.spectra[0].realTime, 3723.5);
    // The start keeps the written local clock time 12:04:06. The .184 s fraction is dropped, and
    // the +03:00 offset does not shift the hour.
    EXPECT_EQ(r.spectra[0].start, (DateTime{2022, 6, 18, 12, 4, 6}));
    EXPECT_EQ(r.spectra[0].calibration, (std::vector<double>{0, 3}));
}

// The Calibration measurement is skipped. The NotSpecified one is read as the sample and comes
// first, although the Background measurement stands first in the document.
TEST(N42Reader, TakesSampleAndBackgroundAndSkipsOtherMeasurements)
{
    const std::string doc =
        "<RadInstrumentData xmlns=\"http://physics.nist.gov/N42/2011/N42\">"
        "<RadMeasurement id=\"bg\"><MeasurementClassCode>Background</MeasurementClassCode>"
        "<StartDateTime>2024-01-01T00:00:00Z</StartDateTime><RealTimeDuration>P1DT1S</RealTimeDuration>"
        "<Spectrum id=\"b\" radDetectorInformationReference=\"d\"><ChannelData>1 "
        "2</ChannelData></Spectrum></RadMeasurement>"
        "<RadMeasurement id=\"cal\"><MeasurementClassCode>Calibration</MeasurementClassCode>"
        "<StartDateTime>2024-01-01T00:00:00</StartDateTime><RealTimeDuration>PT1S</RealTimeDuration>"
        "<Spectrum id=\"c\" radDetectorInformationReference=\"d\"><ChannelData>9 "
        "9</ChannelData></Spectrum></RadMeasurement>"
        "<RadMeasurement id=\"fg\"><Remark>Title: soil</Remark><Remark>Sample ID: A1</Remark><Remark>other</Remark>"
        "<MeasurementClassCode>NotSpecified</MeasurementClassCode>"
        "<StartDateTime>2024-01-02T00:00:00</StartDateTime><RealTimeDuration>PT10S</RealTimeDuration>"
        "<Spectrum id=\"f\" radDetectorInformationReference=\"d\"><ChannelData>3 "
        "4</ChannelData></Spectrum></RadMeasurement>"
        "</RadInstrumentData>";
    // The remarks "Title: soil" and "Sample ID: A1" fill title and sampleId with their prefixes
    // removed; "other" fills neither of them.
    const FormatReadResult r = readN42(bytesOf(doc));
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_EQ(r.spectra.size(), 2u);
    EXPECT_EQ(r.spectra[0].counts, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(r.spectra[0].title, "soil");
    EXPECT_EQ(r.spectra[0].sampleId, "A1");
    EXPECT_EQ(r.spectra[1].measurementClass, MeasurementClass::background);
    // P1DT1S is 86400 + 1 = 86401 s.
    EXPECT_EQ(r.spectra[1].realTime, 86401);
    // The background spectrum names no energyCalibrationReference, so it is read without a
    // calibration.
    EXPECT_TRUE(r.spectra[1].calibration.empty());
}

// A text a reader accepts, and what it must read from it.
struct AcceptedRow {
    // Names the case in the SCOPED_TRACE output, so that a failure shows which row broke.
    const char* name;
    std::string text;
    std::vector<std::int32_t> counts;
    // Calibration coefficients in keV, lowest order first; an empty vector means no calibration.
    std::vector<double> calibration;
};

TEST(SpeReader, SeveralCountsPerLineEitherCalibrationAndNone)
{
    // "0 5" announces channels 0 through 5, that is six counts, and the reader gathers them across
    // several lines. In the MeV row, 0.001 0.003 0 times 1000 gives 1, 3, 0, and the expected {1,
    // 3} carries no trailing zero. "2 3" as first and last channel leaves channels 0 and 1 empty,
    // and 8E2 is the whole count 800.
    const std::vector<AcceptedRow> rows{
        {"several per line, LF, $ENER_FIT only",
         "$SPEC_ID:\nx\n$DATA:\n0 5\n 1 2 3\n 4 5 6\n$ENER_FIT:\n-1.5 3\n",
         {1, 2, 3, 4, 5, 6},
         {-1.5, 3}},
        {"$MCA_CAL wins over $ENER_FIT, MeV converted",
         "$DATA:\r\n0 1\r\n7\r\n8\r\n$ENER_FIT:\r\n0 1\r\n$MCA_CAL:\r\n3\r\n0.001 0.003 0 MeV\r\n",
         {7, 8},
         {1, 3}},
        {"no calibration; all-zero blocks are none",
         "$DATA:\n0 1\n7 8\n$ENER_FIT:\n0.000000 0.000000\n$MCA_CAL:\n2\n0 0 keV\n",
         {7, 8},
         {}},
        {"first channel above 0: the channels below it are empty; unknown blocks skipped",
         "$ROI:\n0\n$DATA:\n2 3\n7 8\n$PRESETS:\nNone\n",
         {0, 0, 7, 8},
         {}},
        {"whole counts written as decimals", "$DATA:\n0 1\n7.0 8E2\n", {7, 800}, {}},
    };
    for (const AcceptedRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row must read as exactly one spectrum; only the counts and the calibration are
        // compared.
        const FormatReadResult r = readSpe(bytesOf(row.text));
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.spectra[0].counts, row.counts);
        EXPECT_EQ(r.spectra[0].calibration, row.calibration);
    }
}

TEST(CsvReader, TwoOrThreeColumnsWithOrWithoutHeader)
{
    // Energies 1.5, 4.5 and 7.5 give offset 1.5 and 3 keV per channel. Energies 1, 3, 7, 13 and 21
    // over channels 0 to 4 fit E = 1 + c + c², which is {1, 1, 1}. The row "1,5 / 2,6" leaves
    // channel 0 empty.
    const std::vector<AcceptedRow> rows{
        {"channel,counts without header", "0,5\n1,6\n2,7\n", {5, 6, 7}, {}},
        {"channel,counts from 1: channel 0 empty", "1,5\r\n2,6\r\n", {0, 5, 6}, {}},
        {"energy,counts: a straight line", "Energy (keV),Counts\n1.5,5\n4.5,6\n7.5,7\n", {5, 6, 7}, {1.5, 3}},
        {"energy,counts without header, rounded to 0.1 keV", "0.3,1\n1.3,2\n2.3,3\n3.3,4\n", {1, 2, 3, 4}, {0.3, 1}},
        {"channel,energy,counts: a parabola",
         "Channel,Energy,Counts\n0,1,9\n1,3,8\n2,7,7\n3,13,6\n4,21,5\n",
         {9, 8, 7, 6, 5},
         {1, 1, 1}},
        {"columns in another order", "Counts,Channel\n5,0\n6,1\n", {5, 6}, {}},
        {"spreadsheet byte-order mark and blank lines",
         "\xEF\xBB\xBF"
         "Channel,Counts\n\n0,5\n\n1,6\n",
         {5, 6},
         {}},
    };
    for (const AcceptedRow& row : rows) {
        SCOPED_TRACE(row.name);
        const FormatReadResult r = readCsv(bytesOf(row.text));
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.spectra[0].counts, row.counts);
        // The calibration is fitted from the energy column, so its coefficients are compared
        // within 1e-9 rather than exactly.
        ASSERT_EQ(r.spectra[0].calibration.size(), row.calibration.size());
        for (std::size_t k = 0; k < row.calibration.size(); ++k)
            EXPECT_NEAR(r.spectra[0].calibration[k], row.calibration[k], 1e-9);
    }
}

TEST(ResultDataReader, ALiveTimeOfZeroMeansTheMeasurementTime)
{
    // LiveTime 0 makes the reader use MeasurementTime (172800 s) for the live time as well.
    // PolynomialOrder 2 comes with its required three coefficients.
    const std::string doc = "<?xml version=\"1.0\"?><ResultDataFile><FormatVersion>120920</FormatVersion>"
                            "<ResultDataList><ResultData><StartTime>2023-10-17T22:30:56</StartTime>"
                            "<EnergySpectrum><NumberOfChannels>3</NumberOfChannels>"
                            "<EnergyCalibration><PolynomialOrder>2</PolynomialOrder><Coefficients>"
                            "<Coefficient>-11.3706</Coefficient><Coefficient>2.46757</Coefficient>"
                            "<Coefficient>3.9769E-4</Coefficient></Coefficients></EnergyCalibration>"
                            "<MeasurementTime>172800</MeasurementTime><LiveTime>0</LiveTime>"
                            "<Spectrum><DataPoint>859</DataPoint><DataPoint>5770</DataPoint><DataPoint>2875</DataPoint>"
                            "</Spectrum></EnergySpectrum></ResultData></ResultDataList></ResultDataFile>";
    const FormatReadResult r = readResultData(bytesOf(doc));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.spectra[0].liveTime, 172800);
    EXPECT_EQ(r.spectra[0].realTime, 172800);
    EXPECT_EQ(r.spectra[0].calibration, (std::vector<double>{-11.3706, 2.46757, 3.9769E-4}));
    EXPECT_EQ(r.spectra[0].start, (DateTime{2023, 10, 17, 22, 30, 56}));
}

// The file name extension does not choose the reader, and neither does its case. Even a .n42 name
// holding a ResultDataFile root goes to the ResultDataFile reader.
TEST(XmlFiles, TheRootElementDecidesWhichReader)
{
    const std::string n42 = n42WithChannelData("<ChannelData>1 2</ChannelData>");
    const std::string rd = "<ResultDataFile><FormatVersion>120920</FormatVersion><ResultDataList><ResultData>"
                           "<EnergySpectrum><NumberOfChannels>1</NumberOfChannels><Spectrum><DataPoint>4</DataPoint>"
                           "</Spectrum></EnergySpectrum></ResultData></ResultDataList></ResultDataFile>";
    EXPECT_EQ(readSpectrumBytesNamed("a.xml", bytesOf(n42)).format, SpectrumFormat::n42);
    EXPECT_EQ(readSpectrumBytesNamed("a.XML", bytesOf(rd)).format, SpectrumFormat::resultData);
    EXPECT_EQ(readSpectrumBytesNamed("a.n42", bytesOf(rd)).format, SpectrumFormat::resultData);
    EXPECT_TRUE(readSpectrumBytesNamed("a.xml", bytesOf(rd)).ok);
    EXPECT_EQ(readSpectrumBytesNamed("a.xml", bytesOf("<html/>")).reason,
              "root element html is neither N42 RadInstrumentData nor ResultDataFile");
}

// Every refusal names what was wrong and where.
TEST(Readers, RefuseWhatTheyDoNotUnderstandWithTheReason)
{
    using Reader = std::function<FormatReadResult(std::span<const std::uint8_t>)>;
    // Wrapping each reader in std::function gives them one type, so that they can share the `read`
    // field of Row.
    const Reader spe = readSpe, csv = readCsv, n42 = readN42, rd = readResultData;
    const std::string rdHead = "<ResultDataFile><FormatVersion>120920</FormatVersion><ResultDataList><ResultData>";
    const std::string rdTail = "</ResultData></ResultDataList></ResultDataFile>";
    struct Row {
        const char* format;
        Reader read;
        std::string input;
        std::string reason;
    };
    const std::vector<Row> rows{
        {"SPE", spe, "$SPEC_ID:\nx\n", "no $DATA block"},
        {"SPE", spe, "$DATA:\n0 2\n1\n2\nx\n", "line 5: count is not a number"},
        {"SPE", spe, "$DATA:\n0 1\n1.5 2\n", "line 3: count is not a whole number"},
        {"SPE", spe, "$DATA:\n0 3\n1 2\n", "line 1: $DATA holds 2 counts, \"first last\" announce 4"},
        {"SPE", spe, "$DATA:\n0 1\n1 2 3\n", "line 3: more counts than \"0 1\" announce"},
        {"SPE", spe, "$DATA:\n0 99999\n", "line 2: last channel 99999: at most 65536 channels are read"},
        {"SPE", spe, "$DATA:\n0 0\n1\n$DATE_MEA:\n2024-05-01 10:00\n", "line 5: date is not mm/dd/yyyy hh:mm:ss"},
        {"SPE", spe, "$DATA:\n0 0\n1\n$DATE_MEA:\n02/30/2024 10:00:00\n", "line 5: date is not mm/dd/yyyy hh:mm:ss"},
        {"SPE", spe, "$DATA:\n0 0\n1\n$MEAS_TIM:\n100\n", "line 5: $MEAS_TIM needs \"live real\" in seconds"},
        {"SPE", spe, "$DATA:\n0 0\n1\n$MCA_CAL:\n2\n0 1 channels\n",
         "line 6: calibration unit 'channels' is not eV, keV or MeV"},
        {"SPE", spe, "$DATA:\n0 0\n1\n$DATA:\n0 0\n1\n", "line 4: a second $DATA block"},
        {"SPE", spe, "hello\n$DATA:\n0 0\n1\n", "line 1: text before the first $ block"},
        {"SPE", spe, std::string("$DATA:\n0 0\n\0\n", 12), "not a text file (a NUL byte at offset 11)"},
        {"CSV", csv, "0,5\n1,x\n", "line 2: a value is not a number"},
        {"CSV", csv, "Channel,Counts\n0,5\n2,6\n", "line 3: channel 2 where 1 was expected"},
        {"CSV", csv, "Channel,Dose\n0,5\n", "line 1: column 'Dose' is not channel, energy or counts"},
        {"CSV", csv, "0,5\n1,6,7\n", "line 2: 3 values where 2 were expected"},
        {"CSV", csv, "Energy,Counts\n1,5\n2,6\n3,7\n10,8\n",
         "line 3: the energies do not follow a calibration line or parabola"},
        {"CSV", csv, "0,1,2,3\n", "line 1: expected channel,counts / energy,counts / channel,energy,counts"},
        {"CSV", csv, "# Live time (s),abc\n0,1\n", "line 1: live time is not a number of seconds"},
        {"CSV", csv, "Channel,Counts\n", "no counts"},
        {"N42", n42, "<RadInstrumentData/>", "line 1: the root element is not RadInstrumentData of N42-2012"},
        {"N42", n42, n42WithChannelData("<ChannelData>1 2"),
         "line 6: not well-formed XML (Opening and ending tag mismatch.)"},
        {"N42", n42, n42WithChannelData("<ChannelData compressionCode=\"CountedZeroes\">1 0</ChannelData>"),
         "line 6: ChannelData: a 0 at the end without its number of empty channels"},
        {"N42", n42, n42WithChannelData("<ChannelData compressionCode=\"Zip\">1</ChannelData>"),
         "line 6: ChannelData compressionCode 'Zip' is not None or CountedZeroes"},
        {"N42", n42, n42WithChannelData("<ChannelData compressionCode=\"CountedZeroes\">0 70000</ChannelData>"),
         "line 6: ChannelData: more than 65536 channels"},
        {"N42", n42, n42WithChannelData("<ChannelData>1 2.5</ChannelData>"),
         "line 6: ChannelData: count is not a whole number"},
        {"N42", n42,
         "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><RadInstrumentData xmlns=\"http://physics.nist.gov/N42/2011/N42\"/>",
         "line 1: a document type declaration is not expected"},
        {"N42", n42, "<RadInstrumentData xmlns=\"http://physics.nist.gov/N42/2011/N42\"/>",
         "no Foreground or Background measurement with a spectrum"},
        {"ResultDataFile", rd, "<ResultDataFile><FormatVersion>1</FormatVersion></ResultDataFile>",
         "FormatVersion 1 is not 120920"},
        {"ResultDataFile", rd, rdHead + rdTail, "no EnergySpectrum"},
        {"ResultDataFile", rd,
         rdHead +
             "<EnergySpectrum><NumberOfChannels>3</NumberOfChannels><Spectrum><DataPoint>1</DataPoint>"
             "</Spectrum></EnergySpectrum>" +
             rdTail,
         "EnergySpectrum: 1 DataPoints, NumberOfChannels says 3"},
        {"ResultDataFile", rd,
         rdHead +
             "<EnergySpectrum><NumberOfChannels>1</NumberOfChannels><EnergyCalibration><PolynomialOrder>2"
             "</PolynomialOrder><Coefficients><Coefficient>1</Coefficient></Coefficients></EnergyCalibration>"
             "<Spectrum><DataPoint>1</DataPoint></Spectrum></EnergySpectrum>" +
             rdTail,
         "EnergySpectrum: PolynomialOrder 2 needs 3 coefficients, not 1"},
    };
    // Each refusal must give its reason word for word and must carry no partly read spectra.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.format) + ": " + row.reason);
        const FormatReadResult r = row.read(bytesOf(row.input));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, row.reason);
        EXPECT_TRUE(r.spectra.empty());
    }
}

TEST(Readers, RefuseAFileLargerThanAnySpectrumNeeds)
{
    // One byte over kMaxFormatFileBytes, made of spaces only. The expected reason spells out the
    // limit, so that constant must equal 8388608 for this test to pass. Each of the four readers
    // refuses on size alone.
    const std::string big(kMaxFormatFileBytes + 1, ' ');
    for (const auto& read : {readSpe, readCsv, readN42, readResultData})
        EXPECT_EQ(read(bytesOf(big)).reason, "file is larger than 8388608 bytes");
}

} // namespace
} // namespace detkit
