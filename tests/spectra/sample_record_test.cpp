// SPDX-License-Identifier: GPL-3.0-or-later
// The sample's mass and container in the side file NAME.dat.json: written
// with every save and with every edit of a sample that has a file, read with
// a file read into memory 1; a missing one means 0.748 kg, a corrupt one says
// so and means 0.748 kg, a failed write leaves the old one.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "spectra/file_handlers.h"
#include "spectra/memory_view.h"
#include "spectra/sample_record.h"
#include "spectra_test_support.h"
#include "support/limited_child.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

using test::pathIn;

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

class SampleRecords : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        s.io.dialogs = &dialogs;
        s.ChannelCount = 2048;
    }
    std::string path(const char* name) { return pathIn(dir, name); }
    void save(const std::string& p)
    {
        dialogs.saveAnswers.push_back(p);
        SaveSpecClick(s, f);
    }
    void readSample(const std::string& p)
    {
        dialogs.openAnswers.push_back(p);
        ReadSpecClick(s, f);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    SharedState s;
    Form f;
};

TEST(SampleRecord, RoundTripsThroughItsText)
{
    for (const SampleRecord& r : {SampleRecord{}, SampleRecord{0.5f, "U-8 beaker"}, SampleRecord{1e-3f, ""},
                                  SampleRecord{2.345678f, "Marinelli \"1 L\" \\ 水"}}) {
        QTemporaryDir dir;
        const std::string spectrum = pathIn(dir, "rice.dat");
        ASSERT_TRUE(writeSampleRecord(spectrum, r).ok);
        EXPECT_EQ(test::readRaw(sampleRecordPath(spectrum)), bytesOf(encodeSampleRecord(r)));
        const SampleRecordRead back = readSampleRecord(spectrum);
        EXPECT_TRUE(back.found);
        EXPECT_EQ(back.error, "");
        EXPECT_EQ(back.record, r) << r.container;
    }
    EXPECT_NE(encodeSampleRecord({}).find("\"mass_kg\": 0.748"), std::string::npos) << encodeSampleRecord({});
    EXPECT_EQ(sampleRecordPath("/d/rice.dat"), "/d/rice.dat.json");
}

TEST(SampleRecord, MissingMeansTheStandardBeakerAndCorruptSaysWhy)
{
    QTemporaryDir dir;
    const std::string spectrum = pathIn(dir, "rice.dat");
    const SampleRecordRead missing = readSampleRecord(spectrum);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.error, "");
    EXPECT_EQ(missing.record.massKg, 0.748f);

    struct Row {
        std::string text;
        const char* why;
    };
    const Row rows[] = {
        {"", "not a sample record"},
        {"{\"mass_kg\": 0.5", "not a sample record"},
        {"[0.5]", "no JSON object"},
        {"{\"container\": \"x\"}", "no mass above 0 kg"},
        {"{\"mass_kg\": \"0.5\"}", "no mass above 0 kg"},
        {"{\"mass_kg\": 0}", "no mass above 0 kg"},
        {"{\"mass_kg\": -1}", "no mass above 0 kg"},
        {"{\"mass_kg\": 1e300}", "no mass above 0 kg"}, // not a float
        {"{\"mass_kg\": 0.5, \"container\": 3}", "container is not a text"},
        {std::string(70000, ' '), "too large"},
        {"\x89PNG\r\n\x1a\n", "not a sample record"},
    };
    for (const Row& row : rows) {
        test::writeRaw(sampleRecordPath(spectrum), bytesOf(row.text));
        const SampleRecordRead r = readSampleRecord(spectrum);
        EXPECT_TRUE(r.found);
        EXPECT_NE(r.error.find("rice.dat.json: "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(row.why), std::string::npos) << row.text.substr(0, 40) << " -> " << r.error;
        EXPECT_EQ(r.record, SampleRecord{});
    }
}

TEST(SampleRecord, TypedMassMustBeAPositiveNumber)
{
    const struct {
        const char* text;
        std::optional<float> mass;
    } rows[] = {{"0.5", 0.5f},           {" 1.25 ", 1.25f},     {"1e-1", 0.1f},        {"0.748", 0.748f},
                {"", std::nullopt},      {"abc", std::nullopt}, {"0", std::nullopt},   {"-0.5", std::nullopt},
                {"0,5", std::nullopt},   {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e99", std::nullopt},
                {"0.5 kg", std::nullopt}};
    for (const auto& row : rows)
        EXPECT_EQ(parseSampleMass(row.text), row.mass) << row.text;
}

TEST_F(SampleRecords, SaveWritesTheSideFileAndReadSpecBringsItBack)
{
    s.SampleMassKg = 0.5f;
    s.SampleContainer = "U-8";
    save(path("rice.dat"));
    EXPECT_EQ(test::readRaw(path("rice.dat.json")), bytesOf(encodeSampleRecord({0.5f, "U-8"})));
    EXPECT_EQ(s.SampleFilePath, path("rice.dat"));

    // Another sample without a side file: the standard beaker, not the last mass.
    test::writeRaw(path("soil.dat"), test::fileBytes(2048, 2048));
    readSample(path("soil.dat"));
    EXPECT_EQ(s.SampleMassKg, 0.748f);
    EXPECT_EQ(s.SampleContainer, "");
    EXPECT_EQ(f.Edit1.text, "Status");

    readSample(path("rice.dat"));
    EXPECT_EQ(s.SampleMassKg, 0.5f);
    EXPECT_EQ(s.SampleContainer, "U-8");
    EXPECT_EQ(s.SampleFilePath, path("rice.dat"));
    EXPECT_EQ(s.SampleRecordNote, "");
}

TEST_F(SampleRecords, CorruptSideFileGivesTheDefaultAndAClearMessage)
{
    test::writeRaw(path("milk.dat"), test::fileBytes(2048, 2048));
    test::writeRaw(path("milk.dat.json"), bytesOf("{\"mass_kg\": oops}"));
    s.SampleMassKg = 0.5f;
    readSample(path("milk.dat"));
    EXPECT_EQ(s.mem(1).name, "milk.dat"); // the spectrum itself is read
    EXPECT_EQ(s.SampleMassKg, 0.748f);
    EXPECT_EQ(f.Edit1.text, "Mass File Error !");
    EXPECT_NE(s.SampleRecordNote.find("milk.dat.json: not a sample record"), std::string::npos) << s.SampleRecordNote;
    EXPECT_NE(s.SampleRecordNote.find("mass 0.748 kg assumed"), std::string::npos) << s.SampleRecordNote;
}

TEST_F(SampleRecords, OnlyTheSampleReadBringsAMass)
{
    // A background read with "&Read" into memory 2 (as "BG File" does) keeps the sample's mass.
    test::writeRaw(path("bg.dat"), test::fileBytes(2048, 2048));
    ASSERT_TRUE(writeSampleRecord(path("bg.dat"), {2.0f, "bg"}).ok);
    s.SampleMassKg = 0.5f;
    Mem2SpecClick(s, f);
    f.McaMem.checked = false;
    f.Mem2Spec.checked = true;
    dialogs.openAnswers.push_back(path("bg.dat"));
    ASSERT_TRUE(Read1Click(s, f));
    EXPECT_EQ(s.SampleMassKg, 0.5f);
    EXPECT_EQ(s.SampleFilePath, "");
}

TEST_F(SampleRecords, EditsGoBesideTheSamplesFileAndBadTextChangesNothing)
{
    // No file yet: the mass is taken and goes with the next save.
    SampleRecordEdit e = editSampleRecord(s, "0.25", "cup");
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(s.SampleMassKg, 0.25f);
    EXPECT_EQ(test::entriesOf(dir), QStringList{});
    save(path("tea.dat"));
    EXPECT_EQ(readSampleRecord(path("tea.dat")).record, (SampleRecord{0.25f, "cup"}));

    e = editSampleRecord(s, "0.3", "cup");
    EXPECT_TRUE(e.ok) << e.message;
    EXPECT_NE(e.message.find("tea.dat"), std::string::npos) << e.message;
    EXPECT_EQ(readSampleRecord(path("tea.dat")).record, (SampleRecord{0.3f, "cup"}));

    const std::vector<std::uint8_t> before = test::readRaw(path("tea.dat.json"));
    for (const char* bad : {"abc", "", "-1", "0", "0,3"}) {
        e = editSampleRecord(s, bad, "another");
        EXPECT_FALSE(e.ok) << bad;
        EXPECT_NE(e.message.find("is not a mass in kg above 0: the mass stays 0.3 kg"), std::string::npos) << e.message;
        EXPECT_EQ(s.SampleMassKg, 0.3f);
        EXPECT_EQ(s.SampleContainer, "cup");
        EXPECT_EQ(test::readRaw(path("tea.dat.json")), before);
    }

    // A new acquisition on display: its edits no longer touch the old file.
    s.DataFileName = "MCA";
    s.mem(1).name = "other.dat";
    e = editSampleRecord(s, "0.9", "cup");
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(test::readRaw(path("tea.dat.json")), before);
}

// The real write path failing: a child whose files may not grow past 8 bytes
// cannot write the new side file; the old one stays byte for byte, with no
// temporary file beside it, and the operator is told.
TEST_F(SampleRecords, AnEditThatCannotBeWrittenLeavesTheOldSideFile)
{
    s.SampleMassKg = 0.5f;
    save(path("rice.dat"));
    const std::vector<std::uint8_t> before = test::readRaw(path("rice.dat.json"));
    ASSERT_FALSE(before.empty());
    const auto answer = test::runUnderFileSizeLimit(8, [&] {
        const SampleRecordEdit e = editSampleRecord(s, "0.6", "a longer container name than before");
        return std::string(e.ok ? "ok" : "failed") + "|" + sampleMassText(s.SampleMassKg) + "|" + e.message;
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->substr(0, answer->find('|', 7) + 1), "failed|0.6|") << *answer;
    EXPECT_NE(answer->find("not kept beside rice.dat"), std::string::npos) << *answer;
    EXPECT_EQ(test::readRaw(path("rice.dat.json")), before);
    EXPECT_EQ(test::entriesOf(dir), (QStringList{"rice.dat", "rice.dat.json"}));
}

} // namespace
} // namespace detkit
