// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyser the command line chooses: the built-in simulator with
// --simulate (behind a model of a real FT232R USB link with
// --simulate=ft232r), otherwise the FTDI devices on the USB bus. The window
// and --measure both take theirs from here.

#include <memory>

#include "device/sim/simulated_analyser.h"
#include "device/usb_serial_driver.h"

namespace detkit {

class Clock;
struct Options;

struct AnalyserLink {
    std::unique_ptr<SimulatedAnalyser> analyser; // behind the USB link model, when simulating one
    std::unique_ptr<UsbSerialDriver> driver;     // what the host talks to; goes first
    SimulatedAnalyser* simulator = nullptr;      // the simulator either way, for its sample
};

AnalyserLink makeAnalyserLink(const Options& options, Clock& clock);

} // namespace detkit
