// SPDX-License-Identifier: GPL-3.0-or-later
// The analyser link against the window: 10 s of 4096-channel acquisition on
// the FT232R link model, in real time on the system clock, with the real
// window, timer and tick. A probe thread posts a zero-delay event to the UI
// thread every 5 ms; how late each runs is the window's response time.
// Prints one line per design, for scripts:
//   blocking p50_ms=... p99_ms=... cpu=... ticks_per_s=...
//   threaded p50_ms=... p99_ms=... cpu=... ticks_per_s=...
//   preset_lowered max_gap_ms=... end_ms=...
// The last: on the threaded design, the preset is lowered below the time
// already counted while a tick's read is out (the SetUp's OK); max_gap_ms is
// the UI thread's longest gap from then until the acquisition has ended,
// end_ms how long that took.
// (cpu: process CPU time as a fraction of one core). "blocking" runs every
// exchange of the tick on the UI thread; "threaded" is the program's own
// design: the link on its own thread, results taken as queued events.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "acquisition/acquisition_control.h"
#include "acquisition/link_session.h"
#include "acquisition/mca_setup_click.h"
#include "app/dava.h"
#include "app/link_thread.h"
#include "device/link.h"
#include "device/owned_driver.h"
#include "device/protocol.h"
#include "device/sim/ft232r_link.h"
#include "device/sim/simulated_analyser.h"
#include "platform/clock.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kRunMs = 10000;
constexpr int kProbeEveryMs = 5;
constexpr int kChannels = 4096;

struct LinkBenchResult {
    double p50Ms = 0;
    double p99Ms = 0;
    double cpu = 0; // fraction of one core
    double ticksPerS = 0;
};

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// A simulated analyser behind the FT232R model, opened and set to 4096 channels.
struct Bench {
    Bench() : analyser(clock, quickAnalyser()), driver(makeFt232rDriver(clock, analyser))
    {
        s.io.clock = &clock;
        s.io.driver = driver.get();
        McaOpenClick(s, f);
        s.McaSettings.channels = kChannels;
        SetMemorySize(s, kChannels);
        s.ChannelCount = kChannels;
        s.McaHeader.channels = kChannels;
    }
    static SimulatedAnalyserOptions quickAnalyser()
    {
        SimulatedAnalyserOptions o;
        o.latencyPerExchangeMs = 0; // the link model adds the USB timing
        o.transferUsPerByte = 0;
        return o;
    }
    SystemClock clock;
    SimulatedAnalyser analyser;
    std::unique_ptr<UsbSerialDriver> driver;
    SharedState s;
    Form f;
};

// Runs the event loop for kRunMs while the probe measures it; `ticks` counts poll ticks.
LinkBenchResult measure(const std::atomic<int>& ticks)
{
    std::vector<double> delays;
    delays.reserve(kRunMs / kProbeEveryMs + 16);
    QObject receiver;
    std::atomic<bool> probing{true};
    std::thread probe([&] {
        auto next = SteadyClock::now();
        while (probing.load()) {
            const auto posted = SteadyClock::now();
            QMetaObject::invokeMethod(
                &receiver,
                [&delays, posted] {
                    delays.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - posted).count());
                },
                Qt::QueuedConnection);
            next += std::chrono::milliseconds(kProbeEveryMs);
            std::this_thread::sleep_until(next);
        }
    });
    const int ticksBefore = ticks.load();
    const double cpuBefore = cpuSeconds();
    const auto start = SteadyClock::now();
    QTimer::singleShot(kRunMs, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    const double wallS = std::chrono::duration<double>(SteadyClock::now() - start).count();
    const double cpu = (cpuSeconds() - cpuBefore) / wallS;
    probing = false;
    probe.join();
    QCoreApplication::processEvents(); // events posted by the probe's last round
    return {percentile(delays, 0.5), percentile(delays, 0.99), cpu, (ticks.load() - ticksBefore) / wallS};
}

// The window runs every exchange of the tick on its own thread, as the forms do.
LinkBenchResult runBlocking()
{
    Bench b;
    TForm1 window(b.s, b.f);
    std::atomic<int> ticks{0};
    window.setTimer1Handler([&] {
        Timer1Timer(b.s, b.f);
        ++ticks;
    });
    window.show();
    window.run([&] { McaStartClick(b.s, b.f); });
    if (b.s.Acquiring != 1) {
        std::fprintf(stderr, "bench_link: the simulated analyser did not start\n");
        std::exit(1);
    }
    const LinkBenchResult r = measure(ticks);
    window.run([&] { McaStopClick(b.s, b.f); });
    return r;
}

// The window posts each tick to the link thread and takes its result as a
// queued event, as the program runs.
LinkBenchResult runThreaded()
{
    Bench b;
    TForm1 window(b.s, b.f);
    OwnedDriver owned(*b.driver);
    b.s.io.driver = &owned;
    std::unique_ptr<ThreadLinkExecutor> link = startLinkThread(window, owned);
    LinkSession session(b.s, b.f, *link, [&window](const std::function<void()>& part) { window.run(part); });
    std::atomic<int> ticks{0};
    window.setTimer1Handler([&session] { session.tick(); });
    session.setAfterTick([&ticks] { ++ticks; });
    window.show();
    const auto settle = [&session] {
        while (!session.queue().idle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    window.run([&session] { session.submit(McaStartRequest); });
    settle();
    if (b.s.Acquiring != 1) {
        std::fprintf(stderr, "bench_link: the simulated analyser did not start\n");
        std::exit(1);
    }
    const LinkBenchResult r = measure(ticks);
    window.run([&session] { session.stop(); });
    settle();
    link.reset();
    return r;
}

struct PresetLoweredResult {
    double maxGapMs = 0;
    double endMs = 0;
};

// Two seconds into a threaded acquisition, the preset goes to 0.1 s while a
// read is out; the probe measures the UI thread until the acquisition ends.
PresetLoweredResult runPresetLowered()
{
    Bench b;
    TForm1 window(b.s, b.f);
    OwnedDriver owned(*b.driver);
    b.s.io.driver = &owned;
    std::unique_ptr<ThreadLinkExecutor> link = startLinkThread(window, owned);
    LinkSession session(b.s, b.f, *link, [&window](const std::function<void()>& part) { window.run(part); });
    window.setTimer1Handler([&session] { session.tick(); });
    window.show();
    window.run([&session] { session.submit(McaStartRequest); });
    while (!session.queue().idle())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (b.s.Acquiring != 1) {
        std::fprintf(stderr, "bench_link: the simulated analyser did not start\n");
        std::exit(1);
    }

    QObject receiver;
    std::vector<double> delays;
    std::atomic<bool> probing{false};
    std::atomic<bool> stopProbe{false};
    std::thread probe([&] {
        auto next = SteadyClock::now();
        while (!stopProbe.load()) {
            if (probing.load()) {
                const auto posted = SteadyClock::now();
                QMetaObject::invokeMethod(
                    &receiver,
                    [&delays, posted] {
                        delays.push_back(
                            std::chrono::duration<double, std::milli>(SteadyClock::now() - posted).count());
                    },
                    Qt::QueuedConnection);
            }
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
        }
    });
    SteadyClock::time_point loweredAt;
    QTimer lower;
    // Tried every millisecond from 2 s on, until a tick's read is out.
    QObject::connect(&lower, &QTimer::timeout, [&] {
        if (!session.queue().inFlight() || !session.tickPending())
            return;
        lower.stop();
        probing = true;
        loweredAt = SteadyClock::now();
        window.run([&] {
            b.s.McaSettings.presetTime = 1; // as the SetUp's OK stores it
            session.submit(McaSetUpRequest);
        });
    });
    QTimer::singleShot(2000, [&lower] { lower.start(1); });
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, [&] {
        if (probing.load() && b.s.Acquiring == 0 && session.queue().idle())
            QCoreApplication::exit(0);
    });
    ended.start(1);
    QTimer::singleShot(15000, [] { QCoreApplication::exit(1); });
    const int rc = QCoreApplication::exec();
    const double endMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - loweredAt).count();
    stopProbe = true;
    probe.join();
    QCoreApplication::processEvents();
    if (rc != 0) {
        std::fprintf(stderr, "bench_link: the lowered preset did not end the acquisition\n");
        std::exit(1);
    }
    link.reset();
    return {delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end()), endMs};
}

void print(const char* design, const LinkBenchResult& r)
{
    std::printf("%s p50_ms=%.2f p99_ms=%.2f cpu=%.4f ticks_per_s=%.2f\n", design, r.p50Ms, r.p99Ms, r.cpu, r.ticksPerS);
    std::fflush(stdout);
}

} // namespace
} // namespace detkit

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    detkit::print("blocking", detkit::runBlocking());
    detkit::print("threaded", detkit::runThreaded());
    const detkit::PresetLoweredResult lowered = detkit::runPresetLowered();
    std::printf("preset_lowered max_gap_ms=%.2f end_ms=%.1f\n", lowered.maxGapMs, lowered.endMs);
    return 0;
}
