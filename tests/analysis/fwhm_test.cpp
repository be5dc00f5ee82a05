// SPDX-License-Identifier: GPL-3.0-or-later
// FWHM: a triangle of known width, a Gaussian of known sigma, and the peaks
// that leave the centroid or the width undefined.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "analysis/fwhm.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {
namespace {

std::vector<std::int32_t> triangle()
{
    std::vector<std::int32_t> v(512, 0);
    const int counts[] = {20, 40, 60, 80, 100, 80, 60, 40, 20};
    for (int i = 0; i < 9; ++i)
        v[static_cast<std::size_t>(96 + i)] = counts[i];
    return v;
}

TEST(MeasureFwhm, TriangleOfKnownWidth)
{
    const auto r = MeasureFwhm(triangle(), 100, 0, 511);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->peak, 100);
    EXPECT_FLOAT_EQ(*r->centroid, 100.0f);
    EXPECT_FLOAT_EQ(*r->width, 5.0f);
}

TEST(MeasureFwhm, GaussianOfKnownSigma)
{
    // FWHM = 2 sqrt(2 ln 2) sigma. The centroid over +-2 channels is exact for
    // a peak centred on a channel; off a channel it is pulled towards the peak
    // channel by the cut tails, which stays within a tenth for narrow peaks only
    // (about 0.2 channels for sigma 3 a quarter channel off).
    const struct {
        double centre, sigma;
        bool centroid;
    } cases[] = {
        {700.0, 3.0, true}, {700.0, 8.0, true}, {700.25, 1.0, true}, {700.25, 3.0, false}, {700.5, 8.0, false}};
    for (const auto& c : cases) {
        std::vector<std::int32_t> v(2048, 0);
        for (int ch = 0; ch < 2048; ++ch)
            v[static_cast<std::size_t>(ch)] =
                static_cast<std::int32_t>(100000 * std::exp(-0.5 * std::pow((ch - c.centre) / c.sigma, 2)) + 0.5);
        const auto r = MeasureFwhm(v, 702, 0, 2047);
        ASSERT_TRUE(r.has_value());
        if (c.centroid) {
            EXPECT_NEAR(*r->centroid, c.centre, 0.1) << c.centre << " " << c.sigma;
        }
        if (c.sigma >= 3) {
            EXPECT_NEAR(*r->width, 2 * std::sqrt(2 * std::log(2.0)) * c.sigma, 0.1) << c.centre << " " << c.sigma;
        }
    }
}

TEST(MeasureFwhm, PeakChoice)
{
    auto v = triangle();
    v[101] = 100; // two equal maxima: the lower channel
    EXPECT_EQ(MeasureFwhm(v, 100, 0, 511)->peak, 100);
    v = triangle();
    v[100] = 101; // odd maximum: half is 50
    EXPECT_EQ(MeasureFwhm(v, 100, 0, 511)->peak, 100);
    EXPECT_FALSE(MeasureFwhm(triangle(), 300, 0, 511).has_value()); // nothing above 0 within +-5
    EXPECT_EQ(MeasureFwhm(triangle(), 107, 0, 511)->peak, 102);     // the flank within reach
}

TEST(MeasureFwhm, EdgesOfTheWindowAndTheSpectrum)
{
    // The shown window cuts the peak: the crossing on the left is not seen.
    const auto cut = MeasureFwhm(triangle(), 100, 99, 511);
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(cut->centroid.has_value());
    EXPECT_FALSE(cut->width.has_value());
    // A crossing on the window's edge channel itself still counts.
    EXPECT_FLOAT_EQ(*MeasureFwhm(triangle(), 100, 97, 103)->width, 5.0f);

    // Peaks on the spectrum's first and last channels: only the spectrum is read.
    std::vector<std::int32_t> v(256, 0);
    v[0] = 100;
    v[1] = 40;
    v[255] = 100;
    v[254] = 40;
    const auto low = MeasureFwhm(v, 2, 0, 255);
    ASSERT_TRUE(low.has_value());
    EXPECT_EQ(low->peak, 0);
    EXPECT_FALSE(low->width.has_value());
    const auto high = MeasureFwhm(v, 253, -100, 9000);
    ASSERT_TRUE(high.has_value());
    EXPECT_EQ(high->peak, 255);
    EXPECT_FALSE(high->width.has_value());
    EXPECT_FALSE(MeasureFwhm(v, 100000, 0, 255).has_value());
}

TEST(MeasureFwhm, NegativeNeighboursLeaveNoCentroid)
{
    std::vector<std::int32_t> v(512, 0);
    v[100] = 10;
    v[99] = -6;
    v[101] = -4;
    const auto r = MeasureFwhm(v, 100, 0, 511);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->centroid.has_value());
    EXPECT_TRUE(r->width.has_value());
}

class FwhmClick : public ::testing::Test {
  protected:
    std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
    SharedState& s = *state;
    Form f;
};

TEST_F(FwhmClick, ShowsCentroidAndWidth)
{
    s.LiveSpectrum.fill(0);
    const auto t = triangle();
    std::copy(t.begin(), t.end(), s.LiveSpectrum.begin());
    s.CursorChannel = 100;
    FWHMClick(s, f);
    EXPECT_EQ(f.Edit1.text, "Peak   100.00 Ch.");
    EXPECT_EQ(f.FwhmVal.text, "    5.00 ch");

    s.DisplayWindow = {99, 511};
    FWHMClick(s, f);
    EXPECT_EQ(f.FwhmVal.text, "     --- ch");

    s.CursorChannel = 300;
    FWHMClick(s, f);
    EXPECT_EQ(f.Edit1.text, "No Peak");
    EXPECT_EQ(f.FwhmVal.text, "     --- ch");
}

} // namespace
} // namespace detkit
