// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A state with its scripted dialogs, and spectrum files built from a formula
// in a temporary folder, for the tests of the analysis handlers.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/bq_calic.h"
#include "formats/spectrum_file.h"
#include "spectra/file_handlers.h"
#include "state/form.h"
#include "state/shared_state.h"
#include "support/scripted_dialogs.h"

namespace detkit::test {

// A smooth falling continuum with the Cs-137, Cs-134 and K-40 peaks, like a
// real sample: nothing the spike pass would level, counts in every window.
// `peaks` 0 gives a background.
inline std::vector<std::int32_t> spectrumLike(int channels, double continuum, double peaks)
{
    struct Peak {
        double channel, height;
    };
    const Peak lines[3] = {{652.0, 900.0}, {783.0, 300.0}, {1438.0, 150.0}};
    std::vector<std::int32_t> c(static_cast<std::size_t>(channels));
    for (int i = 0; i < channels; ++i) {
        double v = continuum * (400.0 * std::exp(-i / 600.0) + 20.0);
        for (const Peak& p : lines)
            v += peaks * p.height * std::exp(-0.5 * std::pow((i - p.channel) / 22.0, 2));
        c[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(v);
    }
    return c;
}

// Pure potassium (reagent KCl) as a NaI detector sees it, per unit of
// `amount`: the 1460.8 keV photopeak at `peakChannel` (1438 on the
// analyser's scale) over its Compton continuum, which ends at the Compton
// edge (1243 keV, channel 1223) and lies under both caesium windows.
inline std::vector<double> potassiumLike(int channels, double amount, double peakChannel = 1438.0)
{
    std::vector<double> c(static_cast<std::size_t>(channels));
    const double edge = 1223.0 * peakChannel / 1438.0;
    for (int i = 0; i < channels; ++i) {
        const double compton = 30.0 * (1.0 + 0.5 * i / edge) * 0.5 * std::erfc((i - edge) / 30.0);
        const double peak = 300.0 * std::exp(-0.5 * std::pow((i - peakChannel) / 26.0, 2));
        c[static_cast<std::size_t>(i)] = amount * (compton + peak);
    }
    return c;
}

// `base` with `extra` added, truncated to counts.
inline std::vector<std::int32_t> plus(std::vector<std::int32_t> base, const std::vector<double>& extra)
{
    for (std::size_t i = 0; i < base.size() && i < extra.size(); ++i)
        base[i] += static_cast<std::int32_t>(extra[i]);
    return base;
}

inline SpectrumHeader headerOf(int channels, std::int32_t realTime)
{
    SpectrumHeader h;
    h.channels = static_cast<std::int16_t>(channels);
    h.realTime = realTime;
    h.liveTime = realTime;
    h.presetTime = realTime;
    return h;
}

// The same, acquired on `date` (YYYY-MM-DD).
inline SpectrumHeader headerOf(int channels, std::int32_t realTime, const char* date)
{
    SpectrumHeader h = headerOf(channels, realTime);
    int y = 0, m = 0, d = 0;
    std::sscanf(date, "%d-%d-%d", &y, &m, &d);
    h.acqYear = static_cast<std::int16_t>(y);
    h.acqMonth = static_cast<std::int16_t>(m);
    h.acqDay = static_cast<std::int16_t>(d);
    return h;
}

// Pixels of the result block's area that are drawn in aqua.
inline int aquaPixelsInResultBlock(const SharedState& s)
{
    int n = 0;
    for (int y = 112; y < 162; ++y)
        for (int x = 250; x < 400; ++x)
            n += s.surfaces.PlotImage.Pixels(x, y) == clAqua;
    return n;
}

// The window after the operator's "ReadSpec" and "BG File" on two files and
// a press of "  Bq. Calic".
struct WindowAnalysis {
    std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
    Form f;
    ScriptedDialogs dialogs;
};

inline std::unique_ptr<WindowAnalysis> analyseInWindow(const std::string& sample, const std::string& background)
{
    auto w = std::make_unique<WindowAnalysis>();
    SharedState& s = *w->state;
    s.io.dialogs = &w->dialogs;
    w->dialogs.openAnswers = {sample, background};
    ReadSpecClick(s, w->f);
    BGfileClick(s, w->f);
    BqCalicClick(s, w->f);
    return w;
}

class AnalysisFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        s.io.dialogs = &dialogs;
    }

    std::string write(const char* name, int channels, std::int32_t realTime, const std::vector<std::int32_t>& counts)
    {
        const std::string path = dir.filePath(QString::fromUtf8(name)).toStdString();
        EXPECT_TRUE(writeSpectrumFile(path, headerOf(channels, realTime), counts).ok);
        return path;
    }

    // The sample into memory 1 as "ReadSpec" does it.
    void putSample(int slot, const std::vector<std::int32_t>& counts, int channels, std::int32_t realTime)
    {
        MemorySlot& m = s.mem(slot);
        std::copy(counts.begin(), counts.end(), m.counts.begin());
        m.header = headerOf(channels, realTime);
        m.name = slot == 1 ? "sample.dat" : "bg.dat";
    }

    QTemporaryDir dir;
    std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
    SharedState& s = *state;
    Form f;
    ScriptedDialogs dialogs;
};

} // namespace detkit::test
