// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A measurement started on the simulated analyser as the operator would:
// SetUp with a channel count and preset, then Start.

#include <gtest/gtest.h>

#include "acquisition/acquisition_control.h"
#include "acquisition/mca_setup_click.h"
#include "support/scripted_dialogs.h"
#include "support/timer1_tick.h"

namespace detkit::test {

inline void startMeasurement(SimLink& link, ScriptedDialogs& dialogs, int channels, int presetTime)
{
    link.s.io.dialogs = &dialogs;
    dialogs.mcaSetUp = [=](McaSettings& m) {
        m.channels = channels;
        m.presetTime = presetTime;
        return true;
    };
    Button10Click(link.s, link.f);
    McaStartClick(link.s, link.f);
    ASSERT_EQ(link.s.Acquiring, 1);
}

// Ticks until the preset ends the acquisition.
inline void runToPreset(SimLink& link)
{
    int guard = 0;
    while (Timer1Tick(link) && ++guard < 100000) {
    }
    ASSERT_EQ(link.s.Acquiring, 0);
}

} // namespace detkit::test
