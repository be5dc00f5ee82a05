// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file of a running measurement: written at the interval from
// the spectrum on display, offered into Mem1 at the next start, removed by a
// save, a Clear or a No, set aside when damaged, and never in the way of the
// acquisition when it cannot be written.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "device/sim_link.h"
#include "spectra/file_handlers.h"
#include "spectra/recovery_keeper.h"
#include "spectra_test_support.h"
#include "support/limited_child.h"
#include "support/sim_measurement.h"

namespace detkit {
namespace {

constexpr std::int64_t kInterval = 60 * 1000; // one minute: 600 ticks of 100 ms
constexpr int kChannels = 1024;
constexpr int kTicksPerInterval = kInterval / 100;

QString capturedLog;

void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    capturedLog += QString::fromUtf8(context.category) + ": " + message + "\n";
}

bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::vector<std::uint8_t> firstBytes(std::vector<std::uint8_t> bytes, std::size_t n)
{
    bytes.resize(n);
    return bytes;
}

// The channels on display, as a save would write them.
std::vector<std::int32_t> shown(const SharedState& s)
{
    return {s.LiveSpectrum.begin(), s.LiveSpectrum.begin() + s.ChannelCount};
}

// One program's run: a simulated analyser on a stepped clock, the dialogs,
// and the recovery keeper over a given file, looked at after each handler as
// the program does.
struct Session {
    explicit Session(const std::string& file) : keeper(file, kInterval, link.clock) { link.s.io.dialogs = &dialogs; }

    void start()
    {
        test::startMeasurement(link, dialogs, kChannels, 36000); // a one-hour preset
        keeper.afterTick(link.s);
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(Timer1Tick(link));
            keeper.afterTick(link.s);
        }
    }
    void stop()
    {
        McaStopClick(link.s, link.f);
        keeper.afterTick(link.s);
    }

    SimLink link;
    ScriptedDialogs dialogs;
    RecoveryKeeper keeper;
    SharedState& s = link.s;
    Form& f = link.f;
};

class Recovery : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A first run that counted past one autosave and then "crashed"; the counts
    // that reached the file.
    std::vector<std::int32_t> crashAfterOneAutosave()
    {
        Session first(file);
        first.start();
        first.ticks(kTicksPerInterval);
        EXPECT_TRUE(exists(file));
        return shown(first.s);
    }

    QTemporaryDir dir;
    // In a folder not made yet, as the state folder is on a first run.
    const std::string file = test::pathIn(dir, "state/detkit/recovery.dat");
};

TEST_F(Recovery, WrittenAtTheIntervalFromTheSpectrumOnDisplay)
{
    Session run(file);
    run.start();
    run.ticks(kTicksPerInterval - 1);
    EXPECT_FALSE(exists(file)) << "written before the interval";

    run.ticks(1);
    ASSERT_TRUE(exists(file));
    ReadResult r = readSpectrumFile(file);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.counts, shown(run.s));
    EXPECT_GT(std::accumulate(r.counts.begin(), r.counts.end(), 0LL), 0);
    EXPECT_EQ(r.header.channels, kChannels);
    EXPECT_EQ(r.header.realTime, run.s.AcquisitionTimes.realTime);
    EXPECT_EQ(measurementTimeText(r.header), "2015-02-09 14:05:33");
    EXPECT_EQ(headerText(r.header.sampleId), "SIM");
    const std::vector<std::int32_t> firstCopy = r.counts;

    // The next copy waits a whole interval more, then follows the display.
    run.ticks(kTicksPerInterval - 1);
    EXPECT_EQ(readSpectrumFile(file).counts, firstCopy);
    run.ticks(1);
    r = readSpectrumFile(file);
    EXPECT_NE(r.counts, firstCopy);
    EXPECT_EQ(r.counts, shown(run.s));

    // Stopped short of the next interval: the counts that stay are written at once.
    run.ticks(10);
    run.stop();
    EXPECT_EQ(readSpectrumFile(file).counts, shown(run.s));
    EXPECT_EQ(readSpectrumFile(file).header.realTime, run.s.AcquisitionTimes.realTime);
    // The display, the state and Edit1 know nothing of it.
    EXPECT_EQ(run.s.UnsavedAcquisition, 1);
    EXPECT_EQ(test::entriesOf(dir), QStringList{"state"});
}

TEST_F(Recovery, TheEndOfThePresetIsWrittenToo)
{
    Session run(file);
    test::startMeasurement(run.link, run.dialogs, kChannels, 200); // 20 s, shorter than the interval
    while (run.f.Timer1.enabled) {
        Timer1Tick(run.link);
        run.keeper.afterTick(run.s);
    }
    ASSERT_EQ(run.s.Acquiring, 0);
    const ReadResult r = readSpectrumFile(file);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.counts, shown(run.s));
    EXPECT_EQ(r.header.realTime, 200);
}

TEST_F(Recovery, TheNextStartOffersItAndYesLoadsTheSameCountsIntoMem1)
{
    const std::vector<std::int32_t> saved = crashAfterOneAutosave();

    Session second(file);
    second.dialogs.recoverAnswers = {true};
    EXPECT_TRUE(second.keeper.offerRecovery(second.s, second.f));
    EXPECT_EQ(second.dialogs.recoverAsked, std::vector<std::string>{"2015-02-09 14:05:33"});

    const MemorySlot& mem1 = second.s.mem(1);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), mem1.counts.begin()));
    EXPECT_EQ(mem1.header.channels, kChannels);
    EXPECT_EQ(mem1.name, "recovery.dat");
    EXPECT_EQ(shown(second.s), saved);
    EXPECT_TRUE(second.f.Mem1Spec.checked);
    EXPECT_FALSE(second.f.McaMem.checked);
    // Kept until the operator saves it: closing would ask first.
    EXPECT_EQ(second.s.UnsavedAcquisition, 1);
    EXPECT_TRUE(exists(file));

    const std::string saveAs = test::pathIn(dir, "background.dat");
    second.dialogs.saveAnswers = {saveAs};
    Write1Click(second.s, second.f);
    second.keeper.afterSaveOrClear(second.s);
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(readSpectrumFile(saveAs).counts, saved);
}

TEST_F(Recovery, NoRemovesItAndLeavesMem1Alone)
{
    crashAfterOneAutosave();
    Session second(file);
    second.dialogs.recoverAnswers = {false};
    EXPECT_FALSE(second.keeper.offerRecovery(second.s, second.f));
    EXPECT_EQ(second.dialogs.recoverAsked.size(), 1u);
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(second.s.mem(1).counts[5], 5); // the ramp of a fresh start
    EXPECT_EQ(second.s.UnsavedAcquisition, 0);

    // Nothing there: nothing asked.
    EXPECT_FALSE(second.keeper.offerRecovery(second.s, second.f));
    EXPECT_EQ(second.dialogs.recoverAsked.size(), 1u);
}

// Only a save that wrote its file, or a Clear the analyser took, lets the file go.
TEST_F(Recovery, ASavedOrClearedMeasurementTakesTheFileAlong)
{
    enum class Action { save, cancelledSave, failedSave, clear };
    const struct {
        Action action;
        bool removed;
    } cases[] = {
        {Action::save, true}, {Action::cancelledSave, false}, {Action::failedSave, false}, {Action::clear, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        Session run(file);
        run.start();
        run.ticks(kTicksPerInterval);
        run.stop();
        ASSERT_TRUE(exists(file));
        switch (c.action) {
        case Action::save:
            run.dialogs.saveAnswers = {test::pathIn(dir, "sample.dat")};
            Write1Click(run.s, run.f);
            break;
        case Action::cancelledSave:
            Write1Click(run.s, run.f);
            break;
        case Action::failedSave:
            run.dialogs.saveAnswers = {test::pathIn(dir, "no such folder/sample.dat")};
            SaveSpecClick(run.s, run.f);
            break;
        case Action::clear:
            McaClearClick(run.s, run.f);
            break;
        }
        run.keeper.afterSaveOrClear(run.s);
        EXPECT_EQ(!exists(file), c.removed);
        std::filesystem::remove(file);
    }
}

TEST_F(Recovery, ADamagedFileIsSetAsideWithALogLineAndNotOffered)
{
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"cut in its header", firstBytes(test::fileBytes(1024, 1024), 100), "shorter than the 1024-byte header"},
        {"cut in its counts", test::fileBytes(1024, 700), "header says 1024 channels but the file holds 512"},
        {"empty", {}, "file is 0 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        test::writeRaw(file, c.bytes);
        Session second(file);
        second.dialogs.recoverAnswers = {true};
        capturedLog.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        const bool recovered = second.keeper.offerRecovery(second.s, second.f);
        qInstallMessageHandler(previous);

        EXPECT_FALSE(recovered);
        EXPECT_TRUE(second.dialogs.recoverAsked.empty());
        EXPECT_FALSE(exists(file));
        EXPECT_EQ(test::readRaw(file + ".bad"), c.bytes);
        EXPECT_TRUE(capturedLog.startsWith("detkit.spectra: the recovery file " + QString::fromStdString(file) +
                                           " is damaged ("))
            << capturedLog.toStdString();
        EXPECT_TRUE(capturedLog.contains(c.reason)) << capturedLog.toStdString();
        EXPECT_TRUE(capturedLog.contains("kept as " + QString::fromStdString(file) + ".bad"));
        EXPECT_EQ(second.s.mem(1).counts[5], 5);
    }
}

// Past a file-size limit every autosave fails on the real path: each is
// logged once, tried again an interval later, and the acquisition runs on to
// its preset with nothing on screen changed; the last good copy stays.
TEST_F(Recovery, AnAutosaveThatFailsLeavesTheAcquisitionRunning)
{
    const auto answer = test::runInChild([&] {
        Session run(file);
        test::startMeasurement(run.link, run.dialogs, kChannels, 3 * kTicksPerInterval);
        run.keeper.afterTick(run.s);
        run.ticks(kTicksPerInterval);
        const bool firstWritten = exists(file);
        const std::vector<std::int32_t> firstCopy = shown(run.s);

        // From now on no file may grow past 2 KiB: a copy of 5 KiB cannot be written.
        const rlimit lim{2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        qInstallMessageHandler(captureLog);
        run.f.Edit1.text = "before";
        run.ticks(kTicksPerInterval + kTicksPerInterval / 2);
        const bool stillAcquiring = run.s.Acquiring == 1 && run.f.Timer1.enabled && run.f.Edit1.text == "before";
        const int failures = static_cast<int>(capturedLog.count("recovery copy"));
        while (run.f.Timer1.enabled) {
            Timer1Tick(run.link);
            run.keeper.afterTick(run.s);
        }
        const bool kept = readSpectrumFile(file).counts == firstCopy;
        return std::to_string(firstWritten) + std::to_string(stillAcquiring) + " failures " + std::to_string(failures) +
               " preset " + std::to_string(run.s.AcquisitionTimes.realTime) + " kept " + std::to_string(kept) +
               " entries " + test::entriesOf(dir).join(",").toStdString() + "/" +
               QDir(QString::fromStdString(std::filesystem::path(file).parent_path().string()))
                   .entryList(QDir::Files | QDir::Hidden)
                   .join(",")
                   .toStdString() +
               "\n" + capturedLog.toStdString();
    });
    ASSERT_TRUE(answer.has_value());
    // One failure at the interval, one more at the end of the preset.
    EXPECT_EQ(answer->substr(0, answer->find('\n')), "11 failures 1 preset 1800 kept 1 entries state/recovery.dat");
    EXPECT_NE(answer->find("file too large"), std::string::npos) << *answer;
}

} // namespace
} // namespace detkit
