// SPDX-License-Identifier: GPL-3.0-or-later
// Files of other programs in their own conventions, and our own spectra
// leaving and coming back through every writer.
#include <gtest/gtest.h>

#include <cstdio>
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

using test::bytesOf;
using test::textOf;

constexpr const char* kN42Head = "<?xml version=\"1.0\"?>\n"
                                 "<RadInstrumentData xmlns=\"http://physics.nist.gov/N42/2011/N42\">\n";

// One measurement of `counts` with `remarks` in the RadMeasurement, `inSpectrum`
// in the Spectrum, `before` ahead of it (instrument information, calibrations).
std::string n42(const std::string& before, const std::string& remarks, const std::string& inSpectrum,
                const std::string& counts, const std::string& calibration = "")
{
    return kN42Head + before + "<RadMeasurement id=\"m\">" + remarks +
           "<MeasurementClassCode>Foreground</MeasurementClassCode>"
           "<StartDateTime>2024-03-01T09:00:00</StartDateTime><RealTimeDuration>PT100S</RealTimeDuration>"
           "<Spectrum id=\"s\" radDetectorInformationReference=\"d\"" +
           (calibration.empty() ? "" : " energyCalibrationReference=\"" + calibration + "\"") + ">" + inSpectrum +
           "<LiveTimeDuration>PT90S</LiveTimeDuration><ChannelData>" + counts +
           "</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>\n";
}

std::string edges(const std::string& values)
{
    return "<EnergyCalibration id=\"ec\"><EnergyBoundaryValues>" + values +
           "</EnergyBoundaryValues></EnergyCalibration>";
}

std::string resultData(const std::string& body)
{
    return "<?xml version=\"1.0\"?><ResultDataFile><FormatVersion>120920</FormatVersion><ResultDataList><ResultData>" +
           body + "</ResultData></ResultDataList></ResultDataFile>";
}

std::string rdSpectrum(const char* tag, const std::string& counts, int channels)
{
    return std::string("<") + tag + "><NumberOfChannels>" + std::to_string(channels) +
           "</NumberOfChannels><MeasurementTime>100</MeasurementTime><LiveTime>90</LiveTime><Spectrum>" + counts +
           "</Spectrum></" + tag + ">";
}

// A CSV of 16384 channels over 0-3000 keV whose energies are printed to six
// significant digits, as a spreadsheet exports them.
std::string sixDigitCsv()
{
    std::string out = "Channel,Energy,Counts\n";
    const double gain = 3000.0 / 16384;
    for (int i = 0; i < 16384; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%d,%.6g,%d\n", i, 0.4 + gain * i, i % 7);
        out += line;
    }
    return out;
}

struct ReaderCase {
    const char* name;
    const char* file; // its extension chooses the reader
    std::string text;
    std::string refusal; // empty: read
    std::size_t channels = 0;
    std::int64_t total = 0;
    double live = 0, real = 0;
    std::optional<DateTime> start{};
    std::vector<double> calibration{};
    std::string title{}, sampleId{};
    std::string note{};                        // the reader's one note, or none
    std::optional<DateTime> backgroundStart{}; // when the file holds a background
};

TEST(ReaderCases, OtherProgramsConventions)
{
    const DateTime march{2024, 3, 1, 9, 0, 0};
    const std::string threeDP = "<DataPoint>1</DataPoint><DataPoint>2</DataPoint><DataPoint>3</DataPoint>";
    const std::vector<ReaderCase> cases{
        {.name = "ResultDataFile: each spectrum dated by the StartTime before it",
         .file = "r.xml",
         .text = resultData("<StartTime>2024-01-02T08:00:00</StartTime><EndTime>2024-01-02T08:01:40</EndTime>" +
                            rdSpectrum("EnergySpectrum", threeDP, 3) +
                            "<StartTime>2023-12-30T07:00:00</StartTime><EndTime>2023-12-30T07:01:40</EndTime>" +
                            rdSpectrum("BackgroundEnergySpectrum", threeDP, 3)),
         .channels = 3,
         .total = 6,
         .live = 90,
         .real = 100,
         .start = DateTime{2024, 1, 2, 8, 0, 0},
         .backgroundStart = DateTime{2023, 12, 30, 7, 0, 0}},
        {.name = "ResultDataFile: one pair dates only the sample",
         .file = "r.xml",
         .text = resultData("<StartTime>2024-01-02T08:00:00</StartTime>" + rdSpectrum("EnergySpectrum", threeDP, 3) +
                            rdSpectrum("BackgroundEnergySpectrum", threeDP, 3)),
         .channels = 3,
         .total = 6,
         .live = 90,
         .real = 100,
         .start = DateTime{2024, 1, 2, 8, 0, 0}},
        {.name = "ResultDataFile: the background first, each after its own StartTime",
         .file = "r.xml",
         .text = resultData("<StartTime>2023-12-30T07:00:00</StartTime>" +
                            rdSpectrum("BackgroundEnergySpectrum", threeDP, 3) +
                            "<StartTime>2024-01-02T08:00:00</StartTime>" + rdSpectrum("EnergySpectrum", threeDP, 3)),
         .channels = 3,
         .total = 6,
         .live = 90,
         .real = 100,
         .start = DateTime{2024, 1, 2, 8, 0, 0},
         .backgroundStart = DateTime{2023, 12, 30, 7, 0, 0}},
        {.name = "ResultDataFile: a StartTime after the spectrum still dates the sample",
         .file = "r.xml",
         .text = resultData(rdSpectrum("EnergySpectrum", threeDP, 3) + "<StartTime>2024-01-02T08:00:00</StartTime>"),
         .channels = 3,
         .total = 6,
         .live = 90,
         .real = 100,
         .start = DateTime{2024, 1, 2, 8, 0, 0}},
        {.name = "SPE: $ENER_FIT with a quadratic term",
         .file = "s.spe",
         .text = "$DATA:\n0 2\n1 2 3\n$ENER_FIT:\n1.5 2 0.001\n",
         .channels = 3,
         .total = 6,
         .calibration = {1.5, 2, 0.001}},
        {.name = "SPE: $ENER_FIT and $MCA_CAL the same polynomial",
         .file = "s.spe",
         .text = "$DATA:\n0 2\n1 2 3\n$ENER_FIT:\n1.5 2 0.001 0\n$MCA_CAL:\n3\n1.5 2 1E-3 keV\n",
         .channels = 3,
         .total = 6,
         .calibration = {1.5, 2, 0.001}},
        {.name = "SPE: they disagree, $MCA_CAL taken",
         .file = "s.spe",
         .text = "$DATA:\n0 2\n1 2 3\n$ENER_FIT:\n1.5 2\n$MCA_CAL:\n4\n1.5 2 0.001 1e-7\n",
         .channels = 3,
         .total = 6,
         .calibration = {1.5, 2, 0.001, 1e-7},
         .note = "$ENER_FIT and $MCA_CAL disagree: the $MCA_CAL calibration is taken"},
        {.name = "SPE: $ENER_FIT holding a word",
         .file = "s.spe",
         .text = "$DATA:\n0 0\n1\n$ENER_FIT:\n0 1 x\n",
         .refusal = "line 5: $ENER_FIT needs \"offset gain\" and optional higher terms"},
        {.name = "N42: Title and SampleID under Spectrum and instrument",
         .file = "n.n42",
         .text = n42("<RadInstrumentInformation id=\"i\"><Remark>SampleID: X-17</Remark></RadInstrumentInformation>",
                     "", "<Remark>Title: Tea leaves</Remark>", "5 6 7"),
         .channels = 3,
         .total = 18,
         .live = 90,
         .real = 100,
         .start = march,
         .title = "Tea leaves",
         .sampleId = "X-17"},
        {.name = "N42: the Spectrum's remark wins over its measurement's",
         .file = "n.n42",
         .text = n42("", "<Remark>Title: outer</Remark><Remark>Sample ID: A</Remark>", "<Remark>Title: inner</Remark>",
                     "1"),
         .channels = 1,
         .total = 1,
         .live = 90,
         .real = 100,
         .start = march,
         .title = "inner",
         .sampleId = "A"},
        {.name = "N42: a remark without a title is the comment",
         .file = "n.n42",
         .text = n42("<Remark>Measured in the cellar</Remark>", "", "", "1 1"),
         .channels = 2,
         .total = 2,
         .live = 90,
         .real = 100,
         .start = march,
         .title = "Measured in the cellar"},
        {.name = "N42: lower edges of every channel and the last upper one, a line",
         .file = "n.n42",
         .text = n42(edges("0 3 6 9 12"), "", "", "1 2 3 4", "ec"),
         .channels = 4,
         .total = 10,
         .live = 90,
         .real = 100,
         .start = march,
         .calibration = {1.5, 3}},
        {.name = "N42: one lower edge per channel, a parabola",
         .file = "n.n42",
         .text = n42(edges("0 1 4 9 16"), "", "", "1 1 1 1 1", "ec"),
         .channels = 5,
         .total = 5,
         .live = 90,
         .real = 100,
         .start = march,
         .calibration = {0.25, 1, 1}},
        {.name = "N42: edges no curve follows",
         .file = "n.n42",
         .text = n42(edges("0 1 2 10 11 12"), "", "", "1 1 1 1 1", "ec"),
         .channels = 5,
         .total = 5,
         .live = 90,
         .real = 100,
         .start = march,
         .calibration = {2.25, 64.0 / 15, -7.0 / 15},
         .note =
             "the channel edges follow no line or parabola: the calibration shown is approximate, rebinning uses the "
             "edges themselves"},
        {.name = "N42: as many edges as channels less one",
         .file = "n.n42",
         .text = n42(edges("0 1 2"), "", "", "1 1 1 1", "ec"),
         .refusal = "EnergyCalibration 'ec': 3 EnergyBoundaryValues for 4 channels"},
        {.name = "N42: edges that fall",
         .file = "n.n42",
         .text = n42(edges("0 2 1"), "", "", "1 1", "ec"),
         .refusal = "EnergyCalibration 'ec': EnergyBoundaryValues do not rise at channel 1"},
        {.name = "CSV: 16384 channels, energies to six significant digits",
         .file = "c.csv",
         .text = sixDigitCsv(),
         .channels = 16384,
         .total = 49146,
         .calibration = {0.4, 3000.0 / 16384}},
        {.name = "CSV: two spectra, the first read",
         .file = "c.csv",
         .text =
             "# Live time (s),10,Real time (s),11\nChannel,Counts\n0,4\n1,5\n\n# Live time (s),20,Real time (s),21\n"
             "Channel,Counts\n0,9\n",
         .channels = 2,
         .total = 9,
         .live = 10,
         .real = 11,
         .note = "a second spectrum starts at line 6; only one is read"},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SpectrumFileRead r = readSpectrumBytesNamed(c.file, bytesOf(c.text));
        if (!c.refusal.empty()) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.reason, c.refusal);
            continue;
        }
        ASSERT_TRUE(r.ok) << r.reason;
        const SpectrumRecord& s = r.spectra.front();
        EXPECT_EQ(s.channels(), c.channels);
        EXPECT_EQ(totalCount(s.counts), c.total);
        EXPECT_EQ(s.liveTime, c.live);
        EXPECT_EQ(s.realTime, c.real);
        EXPECT_EQ(s.start, c.start);
        ASSERT_EQ(s.calibration.size(), c.calibration.size());
        for (std::size_t k = 0; k < c.calibration.size(); ++k)
            EXPECT_NEAR(s.calibration[k], c.calibration[k], 1e-6 * std::max(1.0, std::fabs(c.calibration[k])));
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.sampleId, c.sampleId);
        EXPECT_EQ(r.notes, c.note.empty() ? std::vector<std::string>{} : std::vector{c.note});
        if (c.backgroundStart || r.spectra.size() > 1) {
            ASSERT_EQ(r.spectra.size(), 2u);
            EXPECT_EQ(r.spectra[1].start, c.backgroundStart);
        }
    }
}

TEST(ReaderCases, EdgesNoCurveFollowsAreWhatRebinningUses)
{
    const std::string doc = n42(edges("0 1 2 10 11 12"), "", "", "1 1 1 1 1", "ec");
    const FormatReadResult r = readN42(bytesOf(doc));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.spectra[0].edges, (std::vector<double>{0, 1, 2, 10, 11, 12}));
    // Channels 3 and 4 span 10-12 keV: their counts land there, not where the parabola puts them.
    const DatConversion c = datFromRecord(r.spectra[0], DatPurpose::view);
    ASSERT_TRUE(c.ok) << c.reason;
    EXPECT_EQ(totalCount(c.spectrum.counts), 5);
    EXPECT_EQ(c.spectrum.counts[0], 1);
    EXPECT_EQ(c.spectrum.counts[10], 1);
    EXPECT_EQ(c.spectrum.counts[11], 1);
}

// .dat -> each writer -> .dat through --convert, as the operator runs it.
class RoundTrips : public ::testing::Test {
  protected:
    std::string at(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    QTemporaryDir dir;
};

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
    if (calibrated) // an operator's own two-point calibration, not the nominal scale
        h.calibration(1.0123f * 2048.0f / static_cast<float>(channels), -3.2f);
    return h;
}

TEST_F(RoundTrips, OurSpectraComeBackAsTheyLeftThroughEveryWriter)
{
    struct Writer {
        const char* ext;
        bool tenths; // keeps times to 0.1 s (ResultDataFile keeps whole seconds)
        bool preset; // keeps the preset time
    };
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

                const std::optional<SpectrumFormat> to =
                    w.ext == std::string("xml") ? std::optional(SpectrumFormat::resultData) : std::nullopt;
                const CommandOutput there = convertCommand(dat, out, to);
                ASSERT_EQ(there.exitCode, 0) << there.err;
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
                    EXPECT_EQ(bytes.contains("Nominal calibration"), !calibrated);
                }

                const CommandOutput home = convertCommand(out, back, std::nullopt);
                ASSERT_EQ(home.exitCode, 0) << home.err;
                EXPECT_EQ(home.err, "");
                const ReadResult r = readSpectrumFile(back);
                ASSERT_TRUE(r.ok) << r.reason;
                EXPECT_EQ(std::vector(r.counts.begin(), r.counts.begin() + r.n), counts);
                SpectrumHeader expected = h;
                if (!w.tenths) {
                    expected.liveTime = 35900;
                    expected.realTime = 36010;
                }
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
    EXPECT_EQ(near.spectrum.header.calibGain, 2.08f);
    EXPECT_EQ(near.spectrum.notes, std::vector<std::string>{"padded from 1000 to 1024 channels with empty ones"});
    // The analysis still takes it onto the analyser's scale.
    EXPECT_EQ(datFromRecord(foreign, DatPurpose::analysis).spectrum.header.channels, 2048);
}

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
    const FormatReadResult back = readN42(e.bytes);
    ASSERT_TRUE(back.ok) << back.reason;
    EXPECT_EQ(back.spectra[0], cubic);
}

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
