// SPDX-License-Identifier: GPL-3.0-or-later
// Host cost of one poll tick at 4096 channels (32 spectrum blocks and the
// status block) through the simulated analyser, and what the waits cost when
// every exchange takes a millisecond on the real clock.

#include <benchmark/benchmark.h>

#include <vector>

#include "device/ftdi/ftdi_driver.h"
#include "device/link.h"
#include "device/protocol.h"
#include "device/sim/ft232r_link.h"
#include "device/sim/nai_spectrum.h"
#include "device/sim/simulated_analyser.h"
#include "platform/clock.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {
namespace {

template <typename ClockType> struct Rig {
    explicit Rig(int latencyMs) : sim(clock, options(latencyMs))
    {
        s.io.clock = &clock;
        s.io.driver = &sim;
        s.ChannelCount = 4096;
        OpenDevice(s, 0);
        SetMemorySize(s, 4096);
        StartMca(s, f);
    }
    static SimulatedAnalyserOptions options(int latencyMs)
    {
        SimulatedAnalyserOptions o;
        o.latencyPerExchangeMs = latencyMs;
        o.transferUsPerByte = 0;
        return o;
    }
    ClockType clock;
    SimulatedAnalyser sim;
    SharedState s;
    Form f;
};

// Zero latency on a stepped clock: only the host's and the simulator's work.
void BM_Tick4096NoLatency(benchmark::State& state)
{
    Rig<ManualClock> rig(0);
    for (auto _ : state) {
        rig.clock.advance(100); // a tick's worth of counting
        benchmark::DoNotOptimize(ReadSpectrum(rig.s));
        benchmark::DoNotOptimize(ReadStatus(rig.s));
    }
    state.counters["totalCounts"] = static_cast<double>(rig.sim.totalCounts());
}
BENCHMARK(BM_Tick4096NoLatency)->Unit(benchmark::kMicrosecond);

// 1 ms per exchange on the system clock, 50 ticks per iteration: the waits
// should sleep, so process CPU time stays a small share of the wall time.
void BM_50Ticks4096Latency1ms(benchmark::State& state)
{
    Rig<SystemClock> rig(1);
    for (auto _ : state) {
        for (int tick = 0; tick < 50; ++tick) {
            benchmark::DoNotOptimize(ReadSpectrum(rig.s));
            benchmark::DoNotOptimize(ReadStatus(rig.s));
        }
    }
}
BENCHMARK(BM_50Ticks4096Latency1ms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_50Ticks4096Latency1ms)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3)
    ->Name("BM_50Ticks4096Latency1ms_processCPU");

// One 4096-channel read (32 blocks and the status) through FtdiDriver on the
// FT232R link model, on a stepped clock: the counters give the link's own time
// per tick and how its USB transfers were spent.
void BM_Tick4096Ft232rModel(benchmark::State& state)
{
    ManualClock clock;
    SimulatedAnalyserOptions quick;
    quick.latencyPerExchangeMs = 0;
    quick.transferUsPerByte = 0;
    SimulatedAnalyser analyser(clock, quick);
    auto chip = std::make_unique<Ft232rLink>(clock, analyser);
    const Ft232rLink& link = *chip;
    FtdiDriver driver(std::move(chip));
    SharedState s;
    Form f;
    s.io.clock = &clock;
    s.io.driver = &driver;
    s.ChannelCount = 4096;
    OpenDevice(s, 0);
    SetMemorySize(s, 4096);
    StartMca(s, f);
    const Ft232rCounters before = link.counters();
    const std::int64_t start = clock.monotonicMs();
    std::int64_t ticks = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadSpectrum(s));
        benchmark::DoNotOptimize(ReadStatus(s));
        ++ticks;
    }
    const auto perTick = [&](double v) { return v / static_cast<double>(std::max<std::int64_t>(ticks, 1)); };
    state.counters["modelMsPerTick"] = perTick(static_cast<double>(clock.monotonicMs() - start));
    state.counters["bulkPerTick"] = perTick(link.counters().bulkTransfers - before.bulkTransfers);
    state.counters["emptyPerTick"] = perTick(link.counters().emptyTransfers - before.emptyTransfers);
    state.counters["controlPerTick"] = perTick(link.counters().controlTransfers - before.controlTransfers);
}
BENCHMARK(BM_Tick4096Ft232rModel)->Unit(benchmark::kMicrosecond);

// Counting one 100 ms tick of the NaI spectrum at 4096 channels.
void BM_Count100ms(benchmark::State& state)
{
    SpectrumSampler sampler(1);
    sampler.setChannels(4096);
    std::vector<std::int32_t> counts(4096, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.count(0.1, 1.8, counts));
    state.counters["eventsPerTick"] = sampler.totalRate() * 0.1;
}
BENCHMARK(BM_Count100ms)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace detkit

BENCHMARK_MAIN();
