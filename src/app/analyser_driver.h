#pragma once
// The analyser the command line chooses: the built-in simulator with
// --simulate, otherwise the FTDI devices on the USB bus. The window and
// --measure both take theirs from here.

#include <memory>

#include "device/usb_serial_driver.h"

namespace detkit {

class Clock;
struct Options;

std::unique_ptr<UsbSerialDriver> makeAnalyserDriver(const Options& options, Clock& clock);

} // namespace detkit
