// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "formats/analysis_input.h"
#include "formats/dat_conversion.h"
#include "formats/rebin.h"
#include "formats/spe_format.h"
#include "formats/spectrum_commands.h"
#include "formats/spectrum_header_codec.h"
#include "formats_test_support.h"
#include "support/header_builder.h"

namespace detkit {
namespace {

using test::smallRecord;

// smallRecord's eight quadratically calibrated channels are moved onto the analyser's 2048-channel
// scale. The scale has a gain of 1.015625 keV per channel, an offset of half that (0.5078125) and
// marker 0 for a stored calibration. All eight channels lie below 10 keV, so no count falls
// outside the scale and the total stays 1396. Times are stored in tenths of a second, so 3590 s
// becomes 35900.
TEST(DatFromRecord, ACalibratedSpectrumIsRebinnedOntoTheAnalysersScale)
{
    const DatConversion c = datFromRecord(smallRecord(), DatPurpose::view);
    ASSERT_TRUE(c.ok) << c.reason;
    const SpectrumHeader& h = c.spectrum.header;
    EXPECT_EQ(h.channels, 2048);
    EXPECT_EQ(c.spectrum.counts.size(), 2048u);
    EXPECT_EQ(h.calibMarker, 0.0f);
    EXPECT_EQ(h.calibGain, 1.015625f);
    EXPECT_EQ(h.calibOffset, 0.5078125f);
    EXPECT_EQ(totalCount(c.spectrum.counts), totalCount(smallRecord().counts));
    EXPECT_EQ(h.liveTime, 35900);
    EXPECT_EQ(h.realTime, 36000);
    EXPECT_EQ((std::array<int, 6>{h.acqYear, h.acqMonth, h.acqDay, h.acqHour, h.acqMinute, h.acqSecond}),
              (std::array<int, 6>{2024, 5, 1, 10, 20, 30}));
    EXPECT_EQ(headerText(h.comment), "Rice, field 7 \"<east>\" & more");
    EXPECT_EQ(headerText(h.sampleId), "S-0042");
    EXPECT_EQ(headerText(h.maker), kMakerText);
    // The note gives the gain to six significant digits, 1.01562.
    EXPECT_EQ(c.spectrum.notes, std::vector<std::string>{"rebinned from 8 channels onto 2048 channels of 1.01562 keV"});
}

// Without a calibration, a view pads the counts with empty channels up to the next size in the
// table (8 to 256, 1000 to 1024). It leaves 256, 2048 and 4096 alone and refuses 8192. The
// analysis purpose refuses every uncalibrated record, whatever its size.
TEST(DatFromRecord, WithoutCalibrationTheViewKeepsItsChannelsAndTheAnalysisRefuses)
{
    struct Row {
        std::size_t channels;
        int datChannels; // 0: refused
        std::string note;
    };
    const std::vector<Row> rows{
        {8, 256, "padded from 8 to 256 channels with empty ones"},
        {256, 256, ""},
        {1000, 1024, "padded from 1000 to 1024 channels with empty ones"},
        {2048, 2048, ""},
        {4096, 4096, ""},
        {8192, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.channels);
        SpectrumRecord r;
        // Every channel holds 3 counts, so after padding the total must still be 3 times the
        // original channel count.
        r.counts.assign(row.channels, 3);
        const DatConversion view = datFromRecord(r, DatPurpose::view);
        EXPECT_EQ(view.ok, row.datChannels != 0);
        if (view.ok) {
            EXPECT_EQ(view.spectrum.header.channels, row.datChannels);
            // Marker 1.0 records that the header holds no calibration.
            EXPECT_EQ(view.spectrum.header.calibMarker, 1.0f);
            EXPECT_EQ(totalCount(view.spectrum.counts), 3 * static_cast<std::int64_t>(row.channels));
            EXPECT_EQ(view.spectrum.notes, row.note.empty() ? std::vector<std::string>{} : std::vector{row.note});
        } else {
            EXPECT_EQ(view.reason, "8192 channels and no energy calibration: at most 4096 can be shown");
        }
        const DatConversion analysis = datFromRecord(r, DatPurpose::analysis);
        EXPECT_FALSE(analysis.ok);
        EXPECT_EQ(analysis.reason, "no energy calibration: the spectrum can be viewed but not analysed");
    }
}

// The title becomes the header comment, a 31-byte field. After 30 bytes of 'a', the two-byte é
// would need bytes 31 and 32, so the cut falls back to the 30 'a' bytes. The note still names the
// 31-byte field size.
TEST(DatFromRecord, TextsAreCutToTheirFieldsNeverInsideACharacter)
{
    SpectrumRecord r;
    r.counts = {1};
    r.title = std::string(30, 'a') + "\xC3\xA9" + "tail"; // é would straddle byte 31
    r.sampleId = "id";
    const DatConversion c = datFromRecord(r, DatPurpose::view);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(headerText(c.spectrum.header.comment), std::string(30, 'a'));
    EXPECT_EQ(c.spectrum.notes.back(), "comment cut to 31 bytes");
}

// The header's offset and gain come back as calibration {offset, gain}. Times in tenths of a
// second become seconds: 35901 gives 3590.1 and 36000 gives 3600. The header comment becomes the
// title.
TEST(RecordFromDat, TakesTheLinearCalibrationTimesAndDateOfOurHeader)
{
    SpectrumHeader h = test::HeaderBuilder()
                           .channels(4)
                           .calibration(1.016f, -2.5f)
                           .times(36000, 35901)
                           .date(2024, 2, 29)
                           .time(23, 0)
                           .comment("rice");
    const std::vector<std::int32_t> counts{1, 2, 3, 4};
    const SpectrumRecord r = recordFromDat(h, counts);
    EXPECT_EQ(r.calibration, (std::vector<double>{-2.5, 1.016})); // the float's own decimal
    EXPECT_EQ(r.liveTime, 3590.1);
    EXPECT_EQ(r.realTime, 3600);
    EXPECT_EQ(r.start, (DateTime{2024, 2, 29, 23, 0, 0}));
    EXPECT_EQ(r.title, "rice");

    h.calibMarker = 1.0f; // "no calibration stored"
    h.acqYear = 0;        // never acquired: no date
    const SpectrumRecord bare = recordFromDat(h, counts);
    EXPECT_TRUE(bare.calibration.empty());
    EXPECT_FALSE(bare.start.has_value());
}

// Fixture with a temporary directory and helpers that write raw bytes to a file and read a whole
// file back.
class OnDisk : public ::testing::Test {
  protected:
    std::string at(const char* name) const { return dir.filePath(name).toStdString(); }
    // An ASSERT that fails inside this void helper returns only from the helper; the calling test
    // carries on.
    void put(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    std::vector<std::uint8_t> contents(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        // A file that cannot be opened yields an empty vector instead of a failure.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray a = f.readAll();
        return {a.begin(), a.end()};
    }
    QTemporaryDir dir;
};

// A foreign SPE must be rebinned the same way whether it is loaded for analysis directly or first
// converted to .dat and then loaded. The counts and the headers must match exactly.
TEST_F(OnDisk, AForeignSpectrumAnalysedIsItsRebinnedDat)
{
    // 1024 channels at 3 keV per channel, as another analyser writes it.
    SpectrumRecord foreign;
    foreign.counts.resize(1024);
    for (std::size_t i = 0; i < foreign.counts.size(); ++i)
        foreign.counts[i] = static_cast<std::int32_t>(1000 + (i * 7919) % 500);
    foreign.calibration = {0, 3};
    foreign.liveTime = 1790;
    foreign.realTime = 1800;
    foreign.start = DateTime{2024, 3, 11, 14, 46, 0};
    put(at("foreign.spe"), encodeSpe(std::span(&foreign, 1)).bytes);

    const AnalysisSpectra direct = loadAnalysisSpectra(at("foreign.spe"));
    ASSERT_TRUE(direct.ok) << direct.reason;
    ASSERT_TRUE(direct.sample.has_value());
    EXPECT_FALSE(direct.background.has_value());
    EXPECT_EQ(direct.sample->counts.size(), 2048u);

    const CommandOutput converted = convertCommand(at("foreign.spe"), at("rebinned.dat"), std::nullopt);
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    // The target scale ends at 2048 × 1.015625 = 2080 keV. Channel 0 holds 1000 + 0 = 1000 counts,
    // and half of them, 500, are reported below 0 keV.
    EXPECT_EQ(converted.err, "detkit: note: rebinned from 1024 channels onto 2048 channels of 1.01562 keV\n"
                             "detkit: note: 500 counts below 0 keV and 412523 above 2080 keV dropped\n");
    const AnalysisSpectra viaDat = loadAnalysisSpectra(at("rebinned.dat"));
    ASSERT_TRUE(viaDat.ok) << viaDat.reason;
    EXPECT_EQ(viaDat.sample->counts, direct.sample->counts);
    EXPECT_EQ(viaDat.sample->header, direct.sample->header);
}

// A foreign SPE without calibration is refused for analysis. A .dat file of ours with the same
// 2048 flat channels and a default header is used unchanged, counts and header alike.
TEST_F(OnDisk, AnalysisRefusesAForeignSpectrumWithoutCalibrationButTakesOurOwnAsItIs)
{
    SpectrumRecord bare;
    bare.counts.assign(2048, 4);
    put(at("bare.spe"), encodeSpe(std::span(&bare, 1)).bytes);
    const AnalysisSpectra refused = loadAnalysisSpectra(at("bare.spe"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, "no energy calibration: the spectrum can be viewed but not analysed");

    SpectrumHeader h;
    h.channels = 2048;
    ASSERT_TRUE(writeSpectrumFile(at("own.dat"), h, bare.counts).ok);
    const AnalysisSpectra own = loadAnalysisSpectra(at("own.dat"));
    ASSERT_TRUE(own.ok) << own.reason;
    EXPECT_EQ(own.sample->counts, bare.counts);
    EXPECT_EQ(own.sample->header, h);
}

} // namespace
} // namespace detkit
