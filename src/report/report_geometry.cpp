// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_geometry.h"

#include <cmath>

#include "platform/format.h"

namespace detkit {

namespace {

// The product in double, rounded to single precision, then truncated.
int scaled(int size, double factor)
{
    // For example, 4961 * 0.07 = 347.27 gives 347.
    return static_cast<int>(static_cast<float>(size * factor));
}

} // namespace

// For A4 at 600 units per inch (4961 x 7016) this gives X0 347, Y0 701, XW 4216, YH 5963 and T 49.
ReportGeometry reportGeometry(int PW, int PH)
{
    ReportGeometry g;
    g.PW = PW;
    g.PH = PH;
    g.X0 = scaled(PW, 0.07);
    g.Y0 = scaled(PH, 0.1);
    g.XW = scaled(PW, 0.85);
    g.YH = scaled(PH, 0.85);
    g.T = scaled(PW, 0.01);
    return g;
}

RowMapping rowMapping(std::int64_t N, int YH)
{
    RowMapping m;
    // An empty window or a zero height leaves the mapping at its defaults.
    if (N < 1 || YH < 1)
        return m;
    // With more channels than rows, cpr counts whole channels per row. With fewer, cpr is 0 and
    // rpc gives rows per channel: N 1024 and YH 5963 give rpc ≈ 5.82.
    m.cpr = N / YH;
    if (m.cpr == 0)
        m.rpc = static_cast<float>(static_cast<double>(YH) / static_cast<double>(N));
    return m;
}

std::int64_t countOffset(std::int32_t count, bool logScale, std::int32_t fullScale, int XW, bool rowsPerChannel)
{
    if (logScale) {
        // Each decade is XW/6 wide, covering six decades. A count of 1 has log 0, so with
        // rowsPerChannel it gets half of the step to 2 to stay visible: with D6 702, 211 / 2 =
        // 105.
        const int D6 = XW / 6;
        if (count <= 0)
            return 0;
        if (count == 1)
            return rowsPerChannel ? static_cast<std::int64_t>(std::log10(2.0L) * D6) / 2 : 0;
        return static_cast<std::int64_t>(std::log10(static_cast<long double>(count)) * D6);
    }
    // fullScale is clamped to at least 1. The product is formed in 64 bits, and only
    // rowsPerChannel caps the offset at XW.
    const std::int64_t F = fullScale < 1 ? 1 : fullScale;
    const std::int64_t offset = std::int64_t{count} * XW / F;
    return rowsPerChannel && offset > XW ? XW : offset;
}

// The first value is the major tick spacing and the second the minor: N 1024 gives major 100,
// minor 20.
ChannelSteps channelSteps(std::int64_t N)
{
    if (N > 4000)
        return {500, 100};
    if (N > 2000)
        return {250, 50};
    if (N > 1000)
        return {100, 20};
    if (N > 500)
        return {50, 10};
    if (N > 200)
        return {10, 10};
    // Narrow windows: a major tick every 10 (5) channels keeps the labels
    // apart, the minor ticks mark every 2nd (every) channel.
    if (N > 50)
        return {10, 2};
    return {5, 1};
}

std::vector<int> channelTickRows(std::int32_t first, std::int64_t N, int step, const ReportGeometry& g,
                                 std::vector<std::int64_t>* channels)
{
    std::vector<int> rows;
    if (N < 1 || step < 1)
        return rows;
    const float rpc2 = static_cast<float>(static_cast<double>(g.YH) / static_cast<double>(N));
    // The first tick is the first multiple of step above `first`. First 120 with step 50 gives off
    // 30, channel 150; first 100 also gives 150, so `first` itself gets no tick.
    const std::int64_t off = (std::int64_t{first} / step + 1) * step - first;
    for (std::int64_t k = 0; k < N / step; ++k) {
        const std::int64_t ch = off + k * step;
        // Rows are computed from rows per channel even when N exceeds YH, and the fraction is
        // truncated.
        rows.push_back(static_cast<int>(static_cast<long double>(ch) * rpc2 + g.Y0));
        if (channels != nullptr)
            channels->push_back(first + ch);
    }
    return rows;
}

std::vector<int> countTickColumns(const ReportGeometry& g, bool logScale)
{
    std::vector<int> xs;
    // Log scale has six decades with minor ticks at log10(m) of a decade. Linear has five
    // divisions with minor ticks at each tenth.
    const int divisions = logScale ? 6 : 5;
    const int D = g.XW / divisions;
    for (int k = 0; k < divisions; ++k) {
        const int xk = g.X0 + k * D + 1;
        xs.push_back(xk);
        if (logScale) {
            for (int m = 2; m <= 9; ++m)
                xs.push_back(xk + static_cast<int>(std::log10(static_cast<long double>(m)) * D + 0.5L));
        } else {
            for (int m = 1; m <= 9; ++m)
                xs.push_back(xk + m * D / 10);
        }
    }
    // The closing edge has no +1, unlike the division starts.
    xs.push_back(g.X0 + divisions * D);
    return xs;
}

std::vector<int> gridColumns(const ReportGeometry& g, bool logScale)
{
    std::vector<int> xs;
    const int divisions = logScale ? 6 : 5;
    const int D = g.XW / divisions;
    for (int k = 0; k <= divisions; ++k)
        xs.push_back(g.X0 + k * D + 1);
    return xs;
}

std::vector<AxisLabel> countLabels(const ReportGeometry& g, bool logScale, std::int32_t fullScale)
{
    std::vector<AxisLabel> labels;
    if (logScale) {
        const int D6 = g.XW / 6;
        for (int k = 0; k <= 6; ++k)
            labels.push_back({g.X0 + g.T + k * D6, Format("10E+%02d", k)});
        return labels;
    }
    // A full scale of 5000 or more is labelled in thousands, with integer division. 12000 gives 2,
    // 4, 7, 9 and 12 k; linear scale gets no zero label.
    const bool thousands = fullScale >= 5000;
    const std::int64_t v = thousands ? fullScale / 1000 : fullScale;
    for (int k = 1; k <= 5; ++k) {
        const auto value = static_cast<long long>(k * v / 5);
        labels.push_back({g.X0 + g.T + k * (g.XW / 5), thousands ? Format("%lld k", value) : Format("%lld", value)});
    }
    return labels;
}

} // namespace detkit
