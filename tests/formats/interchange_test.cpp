// SPDX-License-Identifier: GPL-3.0-or-later
// Files of other programs in their own conventions (our own spectra through
// every writer: interchange_writers_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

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

// Start of every N42 document built here: the XML declaration and the root element in the N42
// namespace.
constexpr const char* kN42Head = "<?xml version=\"1.0\"?>\n"
                                 "<RadInstrumentData xmlns=\"http://physics.nist.gov/N42/2011/N42\">\n";

// One measurement of `counts` with `remarks` in the RadMeasurement, `inSpectrum`
// in the Spectrum, `before` ahead of it (instrument information, calibrations).
std::string n42(const std::string& before, const std::string& remarks, const std::string& inSpectrum,
                const std::string& counts, const std::string& calibration = "")
{
    // Every document has the same start, 2024-03-01T09:00:00, with 100 s real time and 90 s live
    // time, which is why the N42 cases expect march, 100 and 90. The Spectrum refers to an energy
    // calibration only when one is named, so documents without edges carry no reference.
    return kN42Head + before + "<RadMeasurement id=\"m\">" + remarks +
           "<MeasurementClassCode>Foreground</MeasurementClassCode>"
           "<StartDateTime>2024-03-01T09:00:00</StartDateTime><RealTimeDuration>PT100S</RealTimeDuration>"
           "<Spectrum id=\"s\" radDetectorInformationReference=\"d\"" +
           (calibration.empty() ? "" : " energyCalibrationReference=\"" + calibration + "\"") + ">" + inSpectrum +
           "<LiveTimeDuration>PT90S</LiveTimeDuration><ChannelData>" + counts +
           "</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>\n";
}

// Wraps boundary values in an EnergyCalibration with id 'ec'. The N42 cases pass that id as their
// calibration reference, and the refusals quote it.
std::string edges(const std::string& values)
{
    return "<EnergyCalibration id=\"ec\"><EnergyBoundaryValues>" + values +
           "</EnergyBoundaryValues></EnergyCalibration>";
}

// Wraps a body in a ResultDataFile holding a single ResultData entry.
std::string resultData(const std::string& body)
{
    return "<?xml version=\"1.0\"?><ResultDataFile><FormatVersion>120920</FormatVersion><ResultDataList><ResultData>" +
           body + "</ResultData></ResultDataList></ResultDataFile>";
}

// One ResultData spectrum with a measurement time of 100 and a live time of 90, which the cases
// expect back as 100 s real and 90 s live.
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
    // The range is 3000 keV over 16384 channels, 0.18310546875 keV each, with a 0.4 keV offset.
    // Printing with %.6g rounds the energies, and the reader must still recover the offset and
    // gain within a relative 1e-6.
    const double gain = 3000.0 / 16384;
    for (int i = 0; i < 16384; ++i) {
        char line[64];
        // Counts are i % 7. The 2340 full cycles of 0..6 give 2340 × 21 = 49140, and the last four
        // channels add 0+1+2+3, for the expected total of 49146.
        std::snprintf(line, sizeof line, "%d,%.6g,%d\n", i, 0.4 + gain * i, i % 7);
        out += line;
    }
    return out;
}

// One input file and everything expected from reading it. Fields left at their defaults mean no
// title, no calibration, zero times and no date.
struct ReaderCase {
    const char* name;
    const char* file; // its extension chooses the reader
    std::string text;
    std::string refusal{}; // empty: read
    std::size_t channels = 0;
    std::int64_t total = 0;
    double live = 0, real = 0;
    // The sample's start time; empty when the file gives none.
    std::optional<DateTime> start{};
    std::vector<double> calibration{};
    std::string title{}, sampleId{};
    std::string note{};                        // the reader's one note, or none
    std::optional<DateTime> backgroundStart{}; // when the file holds a background
};

// Reads each case from memory through readSpectrumBytesNamed. It compares the first spectrum field
// by field, or only the refusal text when one is expected.
TEST(ReaderCases, OtherProgramsConventions)
{
    const DateTime march{2024, 3, 1, 9, 0, 0};
    // Three channels of 1, 2 and 3 counts, so every ResultDataFile case expects 3 channels
    // totalling 6.
    const std::string threeDP = "<DataPoint>1</DataPoint><DataPoint>2</DataPoint><DataPoint>3</DataPoint>";
    // In the SPE cases, the first $DATA line holds the first and last channel index, so '0 2'
    // means 3 channels. For N42 edges, five edges for four channels are the lower edges plus the
    // last upper edge, five edges for five channels are lower edges only, and one edge fewer than
    // the channels is refused. Calibrations are taken at channel centres: edges 3k give 1.5 + 3c,
    // and edges k² give (c + 0.5)² = 0.25 + c + c².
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
        // The file name matters only for its extension, which chooses the reader; the text is
        // handed over as bytes.
        const SpectrumFileRead r = readSpectrumBytesNamed(c.file, bytesOf(c.text));
        // For a case with a refusal, only the reason text is checked.
        if (!c.refusal.empty()) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.reason, c.refusal);
            continue;
        }
        ASSERT_TRUE(r.ok) << r.reason;
        // Only the first spectrum is compared field by field; a second spectrum is checked only
        // for its start time, further down.
        const SpectrumRecord& s = r.spectra.front();
        EXPECT_EQ(s.channels(), c.channels);
        EXPECT_EQ(totalCount(s.counts), c.total);
        EXPECT_EQ(s.liveTime, c.live);
        EXPECT_EQ(s.realTime, c.real);
        EXPECT_EQ(s.start, c.start);
        // Calibrations are compared term by term, within 1e-6 of the expected term's size, or
        // within an absolute 1e-6 for terms smaller than 1. This allows for the computed values
        // from sixDigitCsv and the edge fits.
        ASSERT_EQ(s.calibration.size(), c.calibration.size());
        for (std::size_t k = 0; k < c.calibration.size(); ++k)
            EXPECT_NEAR(s.calibration[k], c.calibration[k], 1e-6 * std::max(1.0, std::fabs(c.calibration[k])));
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.sampleId, c.sampleId);
        // Notes must match exactly, so a case without a note expects the reader to emit none.
        EXPECT_EQ(r.notes, c.note.empty() ? std::vector<std::string>{} : std::vector{c.note});
        // This branch runs when a background is expected or when the reader returned more than one
        // spectrum. So 'one pair dates only the sample' must yield two spectra with an undated
        // second one, and an unexpected extra spectrum fails the case.
        if (c.backgroundStart || r.spectra.size() > 1) {
            ASSERT_EQ(r.spectra.size(), 2u);
            EXPECT_EQ(r.spectra[1].start, c.backgroundStart);
        }
    }
}

// Reads the 'edges no curve follows' document directly: the spectrum keeps its six edges. Viewing
// it as a .dat rebins by those edges, not by the fitted parabola.
TEST(ReaderCases, EdgesNoCurveFollowsAreWhatRebinningUses)
{
    const std::string doc = n42(edges("0 1 2 10 11 12"), "", "", "1 1 1 1 1", "ec");
    const FormatReadResult r = readN42(bytesOf(doc));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.spectra[0].edges, (std::vector<double>{0, 1, 2, 10, 11, 12}));
    // Channels 3 and 4 span 10-12 keV: their counts land there, not where the parabola puts them.
    const DatConversion c = datFromRecord(r.spectra[0], DatPurpose::view);
    ASSERT_TRUE(c.ok) << c.reason;
    // With one count per channel, the 2048-bin result must still total 5, with single counts in
    // bins 0, 10 and 11.
    EXPECT_EQ(totalCount(c.spectrum.counts), 5);
    EXPECT_EQ(c.spectrum.counts[0], 1);
    EXPECT_EQ(c.spectrum.counts[10], 1);
    EXPECT_EQ(c.spectrum.counts[11], 1);
}

} // namespace
} // namespace detkit
