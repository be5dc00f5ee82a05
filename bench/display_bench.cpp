// SPDX-License-Identifier: GPL-3.0-or-later
// Redraw and background rebuild times of the plot, and the pieces of a
// redraw, to see what dominates. Run with --benchmark_repetitions=9 for medians.

#include <benchmark/benchmark.h>

#include "support/gui_bench_main.h"

#include <cmath>
#include <memory>
#include <random>

#include "display/plot.h"
#include "display/plot_geometry.h"
#include "display/ruler.h"
#include "display/vertical_scale.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {
namespace {

// A NaI-like spectrum: falling continuum, two photopeaks, Poisson-ish noise
// from a fixed seed so every run draws the same picture.
void fillSpectrum(SharedState& s, int channels)
{
    std::mt19937 rng(12345);
    for (int c = 0; c < channels; ++c) {
        // x runs from 0 to just under 1, so the peak centres are fractions of the channel count:
        // 0.33 lands near channel 676 at 2048 channels and near 1352 at 4096.
        const double x = static_cast<double>(c) / channels;
        // The continuum starts at 20000 and falls by e^-6, about 400-fold, across the range, over
        // a floor of 50 so that no channel's mean is zero.
        double mean = 20000.0 * std::exp(-6.0 * x) + 50.0;
        mean += 30000.0 * std::exp(-std::pow((x - 0.33) / 0.012, 2));
        mean += 8000.0 * std::exp(-std::pow((x - 0.73) / 0.02, 2));
        // A new distribution is built for each channel because each channel has its own mean; the
        // draw adds counting noise around that mean.
        std::poisson_distribution<int> p(mean);
        s.LiveSpectrum[static_cast<std::size_t>(c)] = p(rng);
    }
    // Channel count, display window and cursor follow the filled range: the window covers every
    // filled channel, and the cursor sits at 1024 of 2048 or 2048 of 4096.
    s.ChannelCount = channels;
    s.DisplayWindow = {0, channels - 1};
    s.CursorChannel = channels / 2;
}

// Built once, outside each timed loop, so only the call under test is measured; the state sits on
// the heap and owns the plot surfaces.
struct Scene {
    std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
    Form form;
    explicit Scene(bool log)
    {
        SharedState& s = *state;
        // The log scene has 2048 channels on the log background; the linear scene has 4096
        // channels and a full-scale step chosen before its background is built.
        if (log) {
            fillSpectrum(s, 2048);
            BuildLogBackground(s);
        } else {
            fillSpectrum(s, 4096);
            // The step is picked from the highest count in channels 0..4095 of the spectrum in
            // use.
            s.FullScaleIndex = autoScaleStep(windowMaxCount(spectrumInUse(s), 0, 4095));
            BuildLinearBackground(s);
        }
        s.Snapshots[0].shown = 1; // one overlay, as after a snapshot
        // This first paint fills TraceTop and TraceBottom; the loop below copies their 512 columns
        // into the snapshot, so the overlay has the live trace's shape.
        PaintBox1Paint(s, form);
        s.Snapshots[0].top = {};
        s.Snapshots[0].bottom = {};
        for (std::size_t x = 0; x < 512; ++x) {
            s.Snapshots[0].top[x] = s.surfaces.TraceTop[x];
            s.Snapshots[0].bottom[x] = s.surfaces.TraceBottom[x];
        }
    }
};

void BM_PaintBox1Paint_Log2048(benchmark::State& st)
{
    Scene scene(true);
    for (auto _ : st)
        PaintBox1Paint(*scene.state, scene.form);
}
BENCHMARK(BM_PaintBox1Paint_Log2048);

void BM_PaintBox1Paint_Linear4096(benchmark::State& st)
{
    Scene scene(false);
    for (auto _ : st)
        PaintBox1Paint(*scene.state, scene.form);
}
BENCHMARK(BM_PaintBox1Paint_Linear4096);

// Ten regions on, spread over the spectrum, each with its band, label and list row.
void BM_PaintBox1Paint_Log2048_TenRegions(benchmark::State& st)
{
    Scene scene(true);
    // Regions start at channel 100 and step by 190, each 60 channels wide; the tenth spans
    // 1810..1870, inside the 2048-channel window.
    for (int i = 0; i < 10; ++i)
        scene.state->RoiTable[static_cast<std::size_t>(i)] = {
            1, 1, "Cs-137", 100 + 190 * i, 160 + 190 * i, static_cast<std::int32_t>(clYellow), 0, 0};
    for (auto _ : st)
        PaintBox1Paint(*scene.state, scene.form);
}
BENCHMARK(BM_PaintBox1Paint_Log2048_TenRegions);

void BM_BuildLogBackground(benchmark::State& st)
{
    Scene scene(true);
    for (auto _ : st)
        BuildLogBackground(*scene.state);
}
BENCHMARK(BM_BuildLogBackground);

void BM_BuildLinearBackground(benchmark::State& st)
{
    Scene scene(false);
    for (auto _ : st)
        BuildLinearBackground(*scene.state);
}
BENCHMARK(BM_BuildLinearBackground);

// The pieces of one redraw.

void BM_Piece_TraceRows_Log2048(benchmark::State& st)
{
    Scene scene(true);
    SharedState& s = *scene.state;
    const ColumnGeometry g = columnGeometry(0, 2047, 512);
    for (auto _ : st) {
        traceRows(spectrumInUse(s), g, true, 100, 312, s.surfaces.TraceTop, s.surfaces.TraceBottom);
        // Passing the trace buffer to DoNotOptimize keeps the writes made by traceRows from being
        // discarded as unused.
        benchmark::DoNotOptimize(s.surfaces.TraceTop.data());
    }
}
BENCHMARK(BM_Piece_TraceRows_Log2048);

void BM_Piece_TraceRows_Linear4096(benchmark::State& st)
{
    Scene scene(false);
    SharedState& s = *scene.state;
    const ColumnGeometry g = columnGeometry(0, 4095, 512);
    for (auto _ : st) {
        // The linear trace takes its full scale from the index set in Scene, where the log piece
        // passes a fixed 100.
        traceRows(spectrumInUse(s), g, false, fullScaleOf(s.FullScaleIndex), 312, s.surfaces.TraceTop,
                  s.surfaces.TraceBottom);
        benchmark::DoNotOptimize(s.surfaces.TraceTop.data());
    }
}
BENCHMARK(BM_Piece_TraceRows_Linear4096);

void BM_Piece_ClearFromBackground(benchmark::State& st)
{
    Scene scene(true);
    PlotSurfaces& sf = scene.state->surfaces;
    // The prebuilt background is copied over the whole plot image, as at the start of each redraw.
    for (auto _ : st)
        sf.PlotImage.Draw(0, 0, sf.PlotBackground);
}
BENCHMARK(BM_Piece_ClearFromBackground);

void BM_Piece_DrawTrace(benchmark::State& st)
{
    Scene scene(true);
    PlotSurfaces& sf = scene.state->surfaces;
    // This draws the trace left in TraceTop and TraceBottom by the Scene's paint, so only the
    // drawing is timed.
    for (auto _ : st)
        drawTrace(sf.PlotImage, sf.TraceTop, sf.TraceBottom, 4, clLime);
}
BENCHMARK(BM_Piece_DrawTrace);

void BM_Piece_ComposePaintBox(benchmark::State& st)
{
    Scene scene(true);
    for (auto _ : st)
        composePaintBox(scene.state->surfaces);
}
BENCHMARK(BM_Piece_ComposePaintBox);

void BM_Piece_DrawRuler(benchmark::State& st)
{
    Scene scene(true);
    for (auto _ : st)
        DrawRuler(*scene.state);
}
BENCHMARK(BM_Piece_DrawRuler);

// For scale: one label through the surface's text path (QPainter per call).
void BM_Piece_TextOut(benchmark::State& st)
{
    Scene scene(true);
    Canvas& plot = scene.state->surfaces.PlotImage;
    plot.setFontColor(clAqua);
    // The label and its position stay fixed, so each iteration costs one text call.
    for (auto _ : st)
        plot.TextOut(100, 5, "  3600.0");
}
BENCHMARK(BM_Piece_TextOut);

} // namespace
} // namespace detkit

int main(int argc, char** argv)
{
    return detkit::runGuiBenchmarks(argc, argv);
}
