// SPDX-License-Identifier: GPL-3.0-or-later
// The preset's time left under the plot while the simulator counts on a
// stepped clock, and the word at its end.
#include <gtest/gtest.h>

#include "acquisition/preset_progress.h"
#include "device/sim_link.h"
#include "support/sim_measurement.h"

namespace detkit {
namespace {

TEST(PresetProgress, TextOfTheTimeLeft)
{
    struct Case {
        std::int32_t elapsed; // 0.01 s
        std::int32_t preset;  // 0.1 s
        const char* text;
    };
    const Case cases[] = {
        {0, 100, "Preset 0:00:10, 0:00:10 left"},
        {301, 100, "Preset 0:00:10, 0:00:07 left"}, // 6.99 s left shows as 7
        {999, 100, "Preset 0:00:10, 0:00:01 left"},
        {1000, 100, "Preset 0:00:10, 0:00:00 left"},
        {1500, 100, "Preset 0:00:10, 0:00:00 left"},    // past the end: never negative
        {0, 2592000, "Preset 72:00:00, 72:00:00 left"}, // a 72 h background
        {360000, 36000, "Preset 1:00:00, 0:00:00 left"},
        {12345, 0, "Elapsed 0:02:03"},
        {-5, 100, "Preset 0:00:10, 0:00:10 left"},
        {0, 5, "Preset 0:00:01, 0:00:01 left"}, // half a second shows as a whole one
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresetProgressText(c.elapsed, c.preset), c.text) << c.elapsed << " " << c.preset;
}

TEST(PresetProgress, RunsDownOnTheSimulatorAndSaysWhenTheEndIsReached)
{
    SimLink link;
    ScriptedDialogs dialogs;
    test::startMeasurement(link, dialogs, 1024, 100);
    EXPECT_EQ(link.f.PresetProgress.text, "Preset 0:00:10, 0:00:10 left");
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(Timer1Tick(link));
    const std::int32_t elapsed = link.s.StatusBlock.elapsed();
    ASSERT_GT(elapsed, 250);
    ASSERT_LT(elapsed, 350);
    EXPECT_EQ(link.f.PresetProgress.text, PresetProgressText(elapsed, 100));
    EXPECT_NE(link.f.Edit1.text, kPresetReachedMessage);

    test::runToPreset(link);
    EXPECT_EQ(link.s.Acquiring, 0);
    EXPECT_EQ(link.f.Edit1.text, kPresetReachedMessage);
    EXPECT_EQ(link.f.PresetProgress.text, "Preset 0:00:10 reached");
}

} // namespace
} // namespace detkit
