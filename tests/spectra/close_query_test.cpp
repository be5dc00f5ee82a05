// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window with a measurement running or on display and not saved:
// the operator is asked, and only a written file or a Discard lets it close.
#include <gtest/gtest.h>

#include <filesystem>

#include <QTemporaryDir>

#include "device/sim_link.h"
#include "formats/spectrum_file.h"
#include "spectra/close_query.h"
#include "spectra/file_handlers.h"
#include "support/sim_measurement.h"

namespace detkit {
namespace {

class CloseQuery : public ::testing::Test {
  protected:
    CloseQuery() { s.io.dialogs = &dialogs; }

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    // Starts a 10 s measurement and lets it run `ticks` ticks of 100 ms.
    void acquire(int ticks)
    {
        test::startMeasurement(link, dialogs, 1024, 100);
        for (int i = 0; i < ticks; ++i)
            ASSERT_TRUE(Timer1Tick(link));
    }
    void runToPreset() { test::runToPreset(link); }

    QTemporaryDir dir;
    SimLink link;
    SharedState& s = link.s;
    Form& f = link.f;
    ScriptedDialogs dialogs;
};

TEST_F(CloseQuery, NothingIsAskedWithoutAMeasurement)
{
    EXPECT_TRUE(FormCloseQuery(s, f));
    EXPECT_EQ(dialogs.closeAsked, 0);
}

// Each answer, while acquiring and with a finished measurement never saved.
TEST_F(CloseQuery, EachAnswerWhileAcquiringAndAfterThePreset)
{
    struct Case {
        bool finished;
        CloseAnswer answer;
        bool closes;
        bool fileWritten;
    };
    const Case cases[] = {
        {false, CloseAnswer::save, true, true},     {false, CloseAnswer::discard, true, false},
        {false, CloseAnswer::cancel, false, false}, {true, CloseAnswer::save, true, true},
        {true, CloseAnswer::discard, true, false},  {true, CloseAnswer::cancel, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        SimLink fresh;
        ScriptedDialogs answers;
        test::startMeasurement(fresh, answers, 1024, 20);
        ASSERT_TRUE(Timer1Tick(fresh));
        if (c.finished)
            test::runToPreset(fresh);
        const std::string file = path(("case" + std::to_string(n++) + ".dat").c_str());
        answers.closeAnswers.push_back(c.answer);
        answers.saveAnswers.push_back(file);

        EXPECT_EQ(FormCloseQuery(fresh.s, fresh.f), c.closes);
        EXPECT_EQ(answers.closeAsked, 1);
        EXPECT_EQ(answers.saveCalls.size(), c.answer == CloseAnswer::save ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(file), c.fileWritten);
        if (c.fileWritten) {
            const ReadResult r = readSpectrumFile(file);
            ASSERT_TRUE(r.ok);
            EXPECT_TRUE(std::equal(r.counts.begin(), r.counts.end(), fresh.s.LiveSpectrum.begin()));
        }
    }
}

TEST_F(CloseQuery, NothingIsAskedAfterASave)
{
    acquire(3);
    runToPreset();
    dialogs.saveAnswers.push_back(path("rice.dat"));
    Write1Click(s, f);
    ASSERT_TRUE(std::filesystem::exists(path("rice.dat")));
    EXPECT_TRUE(FormCloseQuery(s, f));
    EXPECT_EQ(dialogs.closeAsked, 0);
}

TEST_F(CloseQuery, ASaveWhileAcquiringStillAsksWhileTheCountGoesOn)
{
    acquire(3);
    dialogs.saveAnswers.push_back(path("partial.dat"));
    Write1Click(s, f);
    // The analyser still counts: what it adds is not in the file.
    dialogs.closeAnswers.push_back(CloseAnswer::cancel);
    EXPECT_FALSE(FormCloseQuery(s, f));
    EXPECT_EQ(dialogs.closeAsked, 1);
}

TEST_F(CloseQuery, AFailedOrCancelledSaveKeepsTheWindow)
{
    acquire(3);
    runToPreset();
    // The file dialog cancelled: nothing written, the window stays.
    dialogs.closeAnswers.push_back(CloseAnswer::save);
    dialogs.saveAnswers.push_back(std::nullopt);
    EXPECT_FALSE(FormCloseQuery(s, f));

    // A folder that is not there: the real write fails and says so.
    dialogs.closeAnswers.push_back(CloseAnswer::save);
    dialogs.saveAnswers.push_back(path("gone/rice.dat"));
    EXPECT_FALSE(FormCloseQuery(s, f));
    EXPECT_EQ(f.Edit1.text, kFileWriteError);

    // Still unsaved: the next close asks again.
    dialogs.closeAnswers.push_back(CloseAnswer::discard);
    EXPECT_TRUE(FormCloseQuery(s, f));
    EXPECT_EQ(dialogs.closeAsked, 3);
}

TEST_F(CloseQuery, ClearAfterTheMeasurementEndsLeavesNothingToSave)
{
    acquire(3);
    runToPreset();
    McaClearClick(s, f);
    EXPECT_TRUE(FormCloseQuery(s, f));
    EXPECT_EQ(dialogs.closeAsked, 0);
}

// A Clear that never reached the analyser (the cable is out) wipes nothing:
// the counts on display are still unsaved.
TEST_F(CloseQuery, AClearTheAnalyserDidNotTakeStillAsks)
{
    acquire(3);
    runToPreset();
    link.sim.unplug();
    McaClearClick(s, f);
    dialogs.closeAnswers.push_back(CloseAnswer::discard);
    EXPECT_TRUE(FormCloseQuery(s, f));
    EXPECT_EQ(dialogs.closeAsked, 1);
}

} // namespace
} // namespace detkit
