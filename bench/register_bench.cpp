// SPDX-License-Identifier: GPL-3.0-or-later
// The register of measurements: recording one result as the operator does
// (queue file, SQLite transaction, synchronous commit), --analyze-batch over
// 1,000 generated sample/background pairs, and the register window's
// filtered list over 100,000 recorded rows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QDateTime>
#include <QTemporaryDir>

#include "formats/spectrum_file.h"
#include "register/register_commands.h"
#include "register/register_entry.h"
#include "register/register_queue.h"
#include "register/register_store.h"
#include "support/gui_bench_main.h"

namespace {

using namespace detkit;

// A falling continuum with the Cs-137, Cs-134 and K-40 peaks; `seed` varies
// the counts a little so that no two files are alike.
std::vector<std::int32_t> spectrum(double continuum, double peaks, int seed)
{
    std::vector<std::int32_t> c(2048);
    for (int i = 0; i < 2048; ++i)
        c[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(continuum * (400.0 * std::exp(-i / 600.0) + 20.0) + (i * 7 + seed) % 5 +
                                      peaks * (900.0 * std::exp(-0.5 * std::pow((i - 652) / 22.0, 2)) +
                                               150.0 * std::exp(-0.5 * std::pow((i - 1438) / 22.0, 2))));
    return c;
}

std::string writePair(const QTemporaryDir& dir, int n)
{
    SpectrumHeader h;
    h.channels = 2048;
    h.realTime = h.liveTime = h.presetTime = 36000;
    h.acqYear = 2026;
    h.acqMonth = h.acqDay = 1;
    const std::string name = "s" + std::to_string(n) + ".dat";
    const std::string bg = "b" + std::to_string(n) + ".dat";
    setHeaderText(h.sampleId, "S-" + std::to_string(n));
    writeSpectrumFile(dir.filePath(QString::fromStdString(name)).toStdString(), h, spectrum(1.0, 1.0, n));
    writeSpectrumFile(dir.filePath(QString::fromStdString(bg)).toStdString(), h, spectrum(1.0, 0.0, n + 1));
    return name + "," + bg + "\n";
}

// One real result's row, for the recording benchmarks.
RegisterRecord realRecord(const QTemporaryDir& dir)
{
    writePair(dir, 0);
    AnalyzeRequest request;
    request.sample = dir.filePath("s0.dat").toStdString();
    request.background = dir.filePath("b0.dat").toStdString();
    return *analyzeForRegister(request, {"simulated", {}, {}}).record;
}

void BM_RecordOneResult(benchmark::State& state)
{
    QTemporaryDir dir;
    RegisterLocation where;
    where.path = dir.filePath("register.sqlite").toStdString();
    const std::string queue = defaultQueuePath(where);
    auto store = makeRegisterStore(where);
    store->open();
    RegisterRecord r = realRecord(dir);
    for (auto _ : state) {
        r.uid = newRecordUid();
        if (!recordResult(*store, queue, r).stored)
            state.SkipWithError("not recorded");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordOneResult)->Unit(benchmark::kMillisecond);

void BM_AnalyzeBatch1000Pairs(benchmark::State& state)
{
    QTemporaryDir dir;
    std::string list;
    for (int n = 0; n < 1000; ++n)
        list += writePair(dir, n);
    const std::string listPath = dir.filePath("list.csv").toStdString();
    std::FILE* f = std::fopen(listPath.c_str(), "wb");
    std::fwrite(list.data(), 1, list.size(), f);
    std::fclose(f);
    for (auto _ : state) {
        const CommandOutput out = analyzeBatchCommand(listPath, true, nullptr);
        if (out.exitCode != 0)
            state.SkipWithError(out.out.c_str());
        benchmark::DoNotOptimize(out.out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000); // pairs
}
BENCHMARK(BM_AnalyzeBatch1000Pairs)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same pairs as the list had them analysed before: a new state for each
// pair, its plot drawn at every step. The figure to compare the batch with.
void BM_AnalyzePairsEachInANewDrawnState(benchmark::State& state)
{
    QTemporaryDir dir;
    for (int n = 0; n < 1000; ++n)
        writePair(dir, n);
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            AnalyzeRequest request;
            request.sample = dir.filePath(QString("s%1.dat").arg(n)).toStdString();
            request.background = dir.filePath(QString("b%1.dat").arg(n)).toStdString();
            request.json = true;
            AnalysisScratch drawn(true);
            const CommandOutput out = analyzeReusing(request, drawn);
            if (out.exitCode != 0)
                state.SkipWithError(out.err.c_str());
            benchmark::DoNotOptimize(out.out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000); // pairs
}
BENCHMARK(BM_AnalyzePairsEachInANewDrawnState)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 rows over three years, then the window's typical question: one
// month, a sample ID text, newest first.
void BM_FilteredListOf100000Rows(benchmark::State& state)
{
    QTemporaryDir dir;
    RegisterLocation where;
    where.path = dir.filePath("register.sqlite").toStdString();
    auto store = makeRegisterStore(where);
    store->open();
    const RegisterRecord model = realRecord(dir);
    std::vector<RegisterRecord> rows;
    for (int n = 0; n < 100000; ++n) {
        RegisterRecord r = model;
        r.uid = newRecordUid();
        r.sampleId = "S-" + std::to_string(n % 5000);
        const int day = n % 1095;
        r.recordedAt = QDateTime(QDate(2024, 1, 1).addDays(day), QTime(8 + n % 10, n % 60), Qt::UTC)
                           .toString(Qt::ISODateWithMs)
                           .toStdString();
        rows.push_back(std::move(r));
        if (rows.size() == 10000) {
            store->insert(rows);
            rows.clear();
        }
    }
    RegisterFilter filter;
    filter.fromDate = "2025-03-01";
    filter.toDate = "2025-03-31";
    filter.sampleText = "S-12";
    std::size_t found = 0;
    for (auto _ : state) {
        const ListResult l = store->list(filter);
        found = l.records.size();
        benchmark::DoNotOptimize(l.records.data());
    }
    state.counters["rows_found"] = static_cast<double>(found);
}
BENCHMARK(BM_FilteredListOf100000Rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return detkit::runGuiBenchmarks(argc, argv);
}
