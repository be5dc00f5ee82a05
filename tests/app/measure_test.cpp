// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/measure.h"
#include "device/sim/simulated_analyser.h"
#include "formats/spectrum_file.h"
#include "formats/spectrum_header_codec.h"
#include "platform/clock.h"
#include "support/header_builder.h"

namespace detkit {
namespace {

// A stepped clock that can do something once it reaches a given time, as a
// signal would arrive in the middle of a measurement.
class AlarmClock final : public Clock {
  public:
    LocalDateTime now() const override { return inner.now(); }
    std::int64_t monotonicMs() const override { return inner.monotonicMs(); }
    // Advances the manual clock by `ms`, then runs the alarm once the monotonic time reaches
    // `alarmAtMs`. With `alarmAtMs` at 1000 and the 100 ms ticks that `run()` takes, the alarm
    // fires on the tenth sleep.
    void sleepMs(int ms) override
    {
        inner.advance(ms);
        if (alarm && inner.monotonicMs() >= alarmAtMs) {
            alarm();
            // Cleared after it runs, so the alarm fires only once and later sleeps just advance
            // the clock.
            alarm = nullptr;
        }
    }
    ManualClock inner;
    std::int64_t alarmAtMs = 0;
    std::function<void()> alarm;
};

// With no latency and no transfer time, only the measurement's own sleeps move the clock, so the
// first test can expect exactly 2000 ms for a 2 s preset.
SimulatedAnalyserOptions instant()
{
    SimulatedAnalyserOptions o;
    o.latencyPerExchangeMs = 0;
    o.transferUsPerByte = 0;
    return o;
}

// The simulated analyser and the measurement share one `AlarmClock`, so the analyser's acquisition
// time follows the sleeps that the measurement takes.
class Measure : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        s.io.clock = &clock;
        s.io.driver = &sim;
        request.presetSeconds = "2";
        request.output = out;
        request.channels = 1024;
        request.comment = "rice, paddy 3";
        request.sampleId = "S-17";
    }
    MeasureOutcome run() { return runMeasurement(s, f, request); }

    QTemporaryDir dir;
    // Members are built in declaration order, so `dir` must be declared above `out`, and `clock`
    // above `sim`, which holds a reference to it.
    const std::string out = dir.filePath("run.dat").toStdString();
    AlarmClock clock;
    SimulatedAnalyser sim{clock, instant()};
    SharedState s;
    Form f;
    MeasureRequest request;
};

TEST_F(Measure, SetsUpClearsStartsAndSavesAtThePresetEnd)
{
    const MeasureOutcome m = run();
    ASSERT_TRUE(m.ok) << m.reason;
    const auto& sent = sim.commandsReceived();
    ASSERT_GE(sent.size(), 5u);
    // The preset goes to the analyser in tenths of a second: "2" becomes 20, the same value that
    // the saved header shows.
    EXPECT_EQ(std::vector(sent.begin(), sent.begin() + 4), (std::vector<std::string>{"$P20;", "$M8;", "$C;", "$G;"}));
    EXPECT_EQ(sent.back(), "$S;");
    EXPECT_FALSE(sim.acquiring());
    EXPECT_EQ(clock.monotonicMs(), 2000); // ticks every 100 ms until the analyser's 2.0 s

    const ReadResult back = readSpectrumFile(out);
    ASSERT_TRUE(back.ok) << back.reason;
    EXPECT_EQ(back.n, 1024);
    // Header times are in tenths: the 2 s preset and the 2000 ms run both read back as 20.
    EXPECT_EQ(back.header.presetTime, 20);
    EXPECT_EQ(back.header.realTime, 20);
    EXPECT_GT(back.header.liveTime, 0);
    EXPECT_EQ(headerText(back.header.comment), "rice, paddy 3");
    EXPECT_EQ(headerText(back.header.sampleId), "S-17");
    EXPECT_TRUE(std::equal(back.counts.begin(), back.counts.end(), sim.counts().begin()));
    EXPECT_NE(m.summary.find("preset time: 2.0 s\n"), std::string::npos) << m.summary;
    EXPECT_EQ(s.io.dialogs, nullptr); // its own dialogs are gone with it
}

// Each case must fail before any command is sent: a preset that is not a number, a preset below
// 0.1 s, a missing parent folder, and an output path that is a folder. The fixture is shared, so
// the empty command list is checked after every case.
TEST_F(Measure, RefusalsBeforeTheAnalyserHearsAnything)
{
    struct Case {
        const char* seconds;
        std::string output;
        std::string reason;
    };
    const Case cases[] = {
        {"soon", out, "Preset Time: 'soon' is not a valid floating point value"},
        {"0.05", out, "Preset Time: '0.05' is out of range; it must be 0.1 to 20000000.0 s"},
        {"2", dir.filePath("no/such.dat").toStdString(),
         "cannot save " + dir.filePath("no/such.dat").toStdString() + ": cannot create the file: no such folder"},
        {"2", dir.path().toStdString(),
         "cannot save " + dir.path().toStdString() + ": cannot replace the file: a folder has that name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        request.presetSeconds = c.seconds;
        request.output = c.output;
        const MeasureOutcome m = run();
        EXPECT_FALSE(m.ok);
        EXPECT_EQ(m.reason, c.reason);
        EXPECT_TRUE(sim.commandsReceived().empty());
    }
}

TEST_F(Measure, NoAnalyserOrASilentOneIsOneLineAndNoFile)
{
    // With no device listed, the run ends at discovery; with one listed but silent, it ends at the
    // first exchange. Neither run writes the output file.
    sim.setListedDevices(0);
    EXPECT_EQ(run().reason, "no analyser found");
    sim.setListedDevices(1);
    sim.injectReplyFault(ReplyFault::noReply, "", -1);
    EXPECT_EQ(run().reason, "the analyser does not answer");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

// 45 answered reads make five ticks of 100 ms, so the saved real time is 5 tenths, which matches
// the 0.5 s in the message.
TEST_F(Measure, AnAnalyserThatFallsSilentKeepsWhatWasMeasured)
{
    // Five ticks of nine reads each ($R1; .. $R8;, $R0;) are answered, then none.
    sim.injectReplyFault(ReplyFault::noReply, "$R", -1, 5 * 9);
    const MeasureOutcome m = run();
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.reason,
              "the analyser stopped answering after 0.5 s of 2.0 s; the spectrum measured so far is saved in " + out);
    const ReadResult back = readSpectrumFile(out);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.header.realTime, 5);
}

// After three normal status reads, every reply is too long, so no further tick counts and the
// message reports 0.3 s. The run gives up only once `kMeasureStallMs` has passed with no usable
// reply.
TEST_F(Measure, RepliesOutOfStepForEverGiveUpAfterTheStallTime)
{
    // Every status read is answered twice over: no tick is taken, none ends polling.
    sim.injectReplyFault(ReplyFault::longReply, "$R0", -1, 3);
    const MeasureOutcome m = run();
    EXPECT_EQ(
        m.reason,
        "no usable reply from the analyser for 10 s after 0.3 s of 2.0 s; the spectrum measured so far is saved in " +
            out);
    // The stall check runs on the 100 ms ticks, so the clock ends past the stall time but less
    // than a second beyond it.
    EXPECT_GT(clock.monotonicMs(), kMeasureStallMs);
    EXPECT_LT(clock.monotonicMs(), kMeasureStallMs + 1000);
}

TEST_F(Measure, AnInterruptStopsTheAnalyserAndKeepsWhatWasMeasured)
{
    // Set through a `sig_atomic_t` flag, as a signal handler would set it. The alarm sets the flag
    // at 1000 ms, after ten ticks, so the saved real time is 10.
    volatile std::sig_atomic_t interrupted = 0;
    request.interrupted = &interrupted;
    clock.alarmAtMs = 1000;
    clock.alarm = [&] { interrupted = 1; };
    const MeasureOutcome m = run();
    EXPECT_EQ(m.reason, "interrupted after 1.0 s of 2.0 s; the spectrum measured so far is saved in " + out);
    EXPECT_FALSE(sim.acquiring());
    EXPECT_EQ(readSpectrumFile(out).header.realTime, 10);

    // Interrupted before the first tick: nothing to keep, nothing written.
    QFile::remove(QString::fromStdString(out));
    // The flag is already set when the run starts, so it stops before the first tick. The file was
    // removed above, so the existence check tests only this run.
    interrupted = 1;
    EXPECT_EQ(run().reason, "interrupted after 0.0 s of 2.0 s; nothing was measured, nothing saved");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

// ---- the program itself, on the real clock and the real file system ----

struct Finished {
    // Holds -1 when the program did not finish within 60 s or did not exit normally.
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the built program and sets `RLIMIT_FSIZE` in the child before it starts, so writes past the
// limit fail there. The default, `RLIM_INFINITY`, leaves file size unlimited.
Finished runDetkit(const QStringList& args, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    QProcess p;
    p.setProgram(QStringLiteral(DETKIT_EXE));
    p.setArguments(args);
    p.setChildProcessModifier([fileSizeLimit] {
        const rlimit lim{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &lim);
    });
    p.start();
    if (!p.waitForFinished(60000))
        return {-1, {}, "did not finish"};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

// A fifth of a second on the real clock: the preset in tenths, as typed.
TEST(MeasureCommand, AFifthOfASecondOnTheSimulatorSavedAndReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("short.dat");
    // "0.2" is stored as 2 tenths. No `--channels` is given here, and the saved file has 2048
    // channels.
    const Finished r = runDetkit({"--simulate", "--measure", "0.2", "--output", file, "--sample-id", "W-3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const ReadResult back = readSpectrumFile(file.toStdString());
    ASSERT_TRUE(back.ok) << back.reason;
    EXPECT_EQ(back.n, 2048);
    EXPECT_EQ(back.header.presetTime, 2);
    // On the real clock, the real time can run past the preset but never stops short of it.
    EXPECT_GE(back.header.realTime, 2);
    EXPECT_EQ(headerText(back.header.sampleId), "W-3");
    EXPECT_NE(r.out.find("sample ID:   W-3\n"), std::string::npos) << r.out;
}

TEST(MeasureCommand, UnderAFileSizeLimitItFailsAndTheOldFileStays)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("old.dat");
    const SpectrumHeader h = test::HeaderBuilder().channels(512);
    ASSERT_TRUE(writeSpectrumFile(file.toStdString(), h, std::vector<std::int32_t>(512, 9)).ok);
    const std::vector<std::uint8_t> old = encodeSpectrumFile(h, std::vector<std::int32_t>(512, 9));

    // With 256 channels the file is 2048 bytes, and the 1024-byte limit stops the write halfway.
    // The earlier 512-channel file must survive byte for byte.
    const Finished r = runDetkit({"--simulate", "--measure", "1", "--output", file, "--channels", "256"}, 1024);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "detkit: cannot save " + file.toStdString() +
                         ": write failed at byte 1024 of 2048: file too large for this system's limit\n");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray now = f.readAll();
    EXPECT_EQ(std::vector<std::uint8_t>(now.begin(), now.end()), old);
    // `Hidden` is included so that a leftover hidden partial file would also show up, not only a
    // visible one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.dat"});
}

} // namespace
} // namespace detkit
