// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/analyser_driver.h"

#include "app/options.h"
#include "device/ftdi/ftdi_driver.h"
#include "device/sim/ft232r_link.h"

namespace detkit {

AnalyserLink makeAnalyserLink(const Options& options, Clock& clock)
{
    // Nothing above the device layer knows which of them it talks to.
    AnalyserLink link;
    if (options.simulateUsb) {
        SimulatedAnalyserOptions quick;
        quick.latencyPerExchangeMs = 0; // the link model adds the USB timing
        quick.transferUsPerByte = 0;
        link.analyser = std::make_unique<SimulatedAnalyser>(clock, quick);
        link.driver = makeFt232rDriver(clock, *link.analyser);
        link.simulator = link.analyser.get();
    } else if (options.simulate) {
        auto simulator = std::make_unique<SimulatedAnalyser>(clock);
        link.simulator = simulator.get();
        link.driver = std::move(simulator);
    } else {
        link.driver = makeFtdiDriver();
    }
    return link;
}

} // namespace detkit
