// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "formats/formats_test_support.h"
#include "formats/n42_schema.h"
#include "formats/spectrum_formats.h"
#include "formats/spectrum_header_codec.h"
#include "spectra/format_handlers.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

using test::smallRecord;

class FormatHandlers : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Wires the scripted dialogs into the state, so the open and save dialogs in the handlers
        // take the answers that import and exportAs queue.
        s.io.dialogs = &dialogs;
    }
    // Every file a test writes lands in the temporary directory, which QTemporaryDir removes when
    // the fixture is destroyed.
    std::string at(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Slot 0 is the MCA view and 1 to 3 are Mem1 to Mem3. At most one button ends up checked, and
    // a value outside 0 to 3 leaves all four unchecked.
    void view(int slot)
    {
        f.McaMem.checked = slot == 0;
        f.Mem1Spec.checked = slot == 1;
        f.Mem2Spec.checked = slot == 2;
        f.Mem3Spec.checked = slot == 3;
    }
    void import(const std::string& path)
    {
        // The answer has to be queued before the click, because the handler takes it from the
        // queue when it opens its dialog.
        dialogs.openAnswers.push_back(path);
        Import1Click(s, f);
    }
    void exportAs(const std::string& path, int filter)
    {
        // Both the path and the filter index are queued. The filter only decides the format where
        // the name alone does not, as the noext and .xml rows of the export test show.
        dialogs.saveAnswers.push_back(path);
        dialogs.saveFilterAnswers.push_back(filter);
        ExportAs1Click(s, f);
    }
    // A sample and its background in one N42 file, both uncalibrated 512 channels.
    std::string sampleAndBackground()
    {
        // Both records are uncalibrated and 512 channels long. Their fill values, 2 for the sample
        // and 1 for the background, show which one of the pair ended up in a slot.
        SpectrumRecord sample = smallRecord(), background = smallRecord();
        sample.calibration.clear();
        sample.counts.assign(512, 2);
        background.calibration.clear();
        background.counts.assign(512, 1);
        background.measurementClass = MeasurementClass::background;
        background.sampleId = "bg";
        const std::string path = at("pair.n42");
        const std::vector<SpectrumRecord> both{sample, background};
        // A code of 0 from the N42 validator means the written file passed. The messages are
        // printed only on failure.
        EXPECT_TRUE(writeSpectra(path, SpectrumFormat::n42, both, thisAnalyser()).ok);
        const auto [code, messages] = test::validateN42File(path);
        EXPECT_EQ(code, 0) << messages;
        return path;
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    SharedState s;
    Form f;
};

TEST_F(FormatHandlers, ImportPutsAForeignSpectrumOnDisplayAndIntoTheChosenSlot)
{
    SpectrumRecord r = smallRecord();
    // std::span(&r, 1) hands the single record over as a one-element range.
    ASSERT_TRUE(writeSpectra(at("rice.spe"), SpectrumFormat::spe, std::span(&r, 1), thisAnalyser()).ok);
    view(3);
    import(at("rice.spe"));

    EXPECT_EQ(dialogs.openCalls.at(0).filter, kImportFilter);
    EXPECT_EQ(s.ChannelCount, 2048);
    EXPECT_EQ(s.DataFileName, "rice.spe");
    EXPECT_EQ(s.EnergyCalibration.Valid, 1);
    EXPECT_EQ(s.EnergyCalibration.Slope, 1.015625f);
    EXPECT_EQ(s.AcquisitionTimes.realTime, 36000);
    // Only the first ChannelCount channels are summed, because LiveSpectrum can hold more channels
    // than the imported spectrum uses.
    EXPECT_EQ(totalCount(std::span(s.LiveSpectrum).first(2048)), 1396);
    // view(3) chose Mem3, so only that slot takes the imported header and name, and Mem1 stays
    // empty.
    EXPECT_EQ(s.mem(3).header, s.WorkingHeader);
    EXPECT_EQ(s.mem(3).name, "rice.spe");
    EXPECT_EQ(s.mem(1).name, "");
    EXPECT_EQ(f.Edit1.text, "rebinned from 8 channels onto 2048 channels of 1.01562 keV");
}

TEST_F(FormatHandlers, WithMem2SelectedAFileWithBothGivesItsBackground)
{
    const std::string path = sampleAndBackground();
    // Mem1 takes the sample of the pair (count 2). Importing the same file again with Mem2
    // selected takes the background (count 1), and Mem1 keeps its sample.
    view(1);
    import(path);
    EXPECT_EQ(s.mem(1).counts[0], 2);
    EXPECT_EQ(headerText(s.mem(1).header.sampleId), "S-0042");
    EXPECT_EQ(f.Edit1.text, "sample taken; the background goes to Mem2");
    view(2);
    import(path);
    EXPECT_EQ(s.mem(2).counts[0], 1);
    EXPECT_EQ(headerText(s.mem(2).header.sampleId), "bg");
    EXPECT_EQ(s.mem(1).counts[0], 2);
}

TEST_F(FormatHandlers, ARefusedImportChangesNothingAndSaysWhy)
{
    QFile bad(QString::fromStdString(at("bad.csv")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("0,5\n1,x\n");
    bad.close();
    view(1);
    // The display, the slot and the name are copied before the refused import, so the comparisons
    // afterwards show that none of them moved.
    const auto before = s.LiveSpectrum;
    const auto slot = s.mem(1).counts;
    const std::string name = s.DataFileName;
    import(at("bad.csv"));
    EXPECT_EQ(f.Edit1.text, "Import: line 2: a value is not a number");
    EXPECT_EQ(s.LiveSpectrum, before);
    EXPECT_EQ(s.mem(1).counts, slot);

    EXPECT_EQ(s.DataFileName, name);

    import(at("missing.dat"));
    const std::string missing = f.Edit1.text;
    // rfind(prefix, 0) == 0 checks only that the message starts with the prefix. Whatever follows
    // it is left free.
    EXPECT_EQ(missing.rfind("File Read Error ! cannot open the file", 0), 0u) << missing;
    EXPECT_EQ(s.DataFileName, name);
    // A nullopt answer stands for a cancelled dialog: Edit1 keeps the previous message.
    dialogs.openAnswers.push_back(std::nullopt); // cancelled: nothing happens
    Import1Click(s, f);
    EXPECT_EQ(f.Edit1.text, missing);
}

TEST_F(FormatHandlers, ImportOfADatFileIsTheRead)
{
    SpectrumHeader h;
    h.channels = 512;
    std::vector<std::int32_t> counts(512, 9);
    ASSERT_TRUE(writeSpectrumFile(at("own.dat"), h, counts).ok);
    view(2);
    import(at("own.dat"));
    EXPECT_EQ(s.ChannelCount, 512);
    EXPECT_EQ(s.mem(2).counts[511], 9);
    EXPECT_EQ(s.mem(2).name, "own.dat");
}

TEST_F(FormatHandlers, ExportWritesTheSpectrumOnDisplayInTheFormatChosen)
{
    s.ChannelCount = 1024;
    for (int i = 0; i < 1024; ++i)
        s.LiveSpectrum[static_cast<std::size_t>(i)] = i % 13;
    s.AcquisitionTimes.liveTime = 1195;
    s.AcquisitionTimes.realTime = 1200;
    s.WorkingHeader.acqYear = 2024;
    s.WorkingHeader.acqMonth = 6;
    s.WorkingHeader.acqDay = 3;
    setHeaderText(s.WorkingHeader.comment, "soil");
    struct Row {
        const char* name;
        int filter;
        SpectrumFormat format;
    };
    // Where the extension names a format, it wins whatever the filter. The two .xml rows differ
    // only in their filter and come back as N42 and resultData.
    const std::vector<Row> rows{
        {"a.n42", 1, SpectrumFormat::n42},
        {"a.spe", 0, SpectrumFormat::spe},
        {"a.csv", 0, SpectrumFormat::csv},
        {"n42.xml", 0, SpectrumFormat::n42},
        {"hobby.xml", 3, SpectrumFormat::resultData},
        {"noext", 1, SpectrumFormat::spe},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        exportAs(at(row.name), row.filter);
        EXPECT_EQ(dialogs.saveCalls.back().filter, kExportFilter);
        EXPECT_EQ(s.DataFileName, row.name);
        const std::string path = at(row.name);
        // A file without an extension is not read back through readAnySpectrumFile. Its SPE format
        // is checked by the $SPEC_ID: line it starts with.
        if (row.format == SpectrumFormat::spe && extensionOf(path).empty()) {
            // No extension: the filter chose SPE.
            QFile file(QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll().startsWith("$SPEC_ID:"));
            continue;
        }
        const SpectrumFileRead back = readAnySpectrumFile(path);
        ASSERT_TRUE(back.ok) << back.reason;
        EXPECT_EQ(back.format, row.format);
        // Only the 1024 channels on display are compared with what was read back.
        EXPECT_EQ(back.spectra.at(0).counts,
                  std::vector<std::int32_t>(s.LiveSpectrum.begin(), s.LiveSpectrum.begin() + 1024));
        EXPECT_EQ(back.spectra.at(0).title, "soil");
        EXPECT_EQ(back.spectra.at(0).realTime, 120);
        if (row.format == SpectrumFormat::n42) {
            const auto [code, messages] = test::validateN42File(path);
            EXPECT_EQ(code, 0) << messages;
        }
    }
}

TEST_F(FormatHandlers, ExportOfAnUndatedSpectrumToN42SaysWhyAndWritesNothing)
{
    s.ChannelCount = 256;
    // WorkingHeader has no acquisition date, so the N42 export is refused before any file is
    // created.
    exportAs(at("x.n42"), 0);
    EXPECT_EQ(f.Edit1.text, "Export: no start date and time: an N42 file needs one");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(at("x.n42"))));

    // The folders do not exist, so the write fails and only the generic write error is shown.
    exportAs(at("no/such/folder/x.spe"), 1);
    EXPECT_EQ(f.Edit1.text, "File Write Error !");
}

} // namespace
} // namespace detkit
