#include "app/analyser_driver.h"

#include "app/options.h"
#include "device/ftdi/ftdi_driver.h"
#include "device/sim/simulated_analyser.h"

namespace detkit {

std::unique_ptr<UsbSerialDriver> makeAnalyserDriver(const Options& options, Clock& clock)
{
    // Nothing above the device layer knows which of the two it talks to.
    if (options.simulate)
        return std::make_unique<SimulatedAnalyser>(clock);
    return makeFtdiDriver();
}

} // namespace detkit
