// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A host state wired to the real FtdiDriver over the FT232R link model and a
// simulated analyser, on a stepped clock: the timing and failures of a real
// USB link, with no hardware and no sleeping.

#include <gtest/gtest.h>

#include <memory>

#include "device/ftdi/ftdi_driver.h"
#include "device/link.h"
#include "device/sim/ft232r_link.h"
#include "device/sim/simulated_analyser.h"
#include "platform/clock.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

inline SimulatedAnalyserOptions analyserBehindUsb()
{
    SimulatedAnalyserOptions o;
    o.latencyPerExchangeMs = 0; // the link model adds the USB timing
    o.transferUsPerByte = 0;
    return o;
}

struct UsbLink {
    explicit UsbLink(bool open = true)
        : sim(clock, analyserBehindUsb()), driver(std::make_unique<Ft232rLink>(clock, sim)), chip(chipOf(driver))
    {
        s.io.clock = &clock;
        s.io.driver = &driver;
        if (open) {
            McaOpenClick(s, f);
            EXPECT_EQ(s.DeviceOpen, 1);
        }
        sim.clearCommandLog();
    }

    ManualClock clock;
    SimulatedAnalyser sim;
    FtdiDriver driver;
    Ft232rLink& chip;
    SharedState s;
    Form f;

  private:
    static Ft232rLink& chipOf(FtdiDriver& d) { return static_cast<Ft232rLink&>(d.api()); }
};

} // namespace detkit
