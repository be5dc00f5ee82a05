#include "device/clock_sync.h"

#include "device/commands.h"
#include "device/protocol.h"
#include "platform/clock.h"

namespace detkit {

LinkRequest ClockSYNC1Request(SharedState& s, Form& f)
{
    if (s.io.clock == nullptr)
        return {};
    std::string command = ClockCommand(s.io.clock->now());
    f.Edit1.text = command;
    return CommandRequest(s, std::move(command)); // the operator is shown no result
}

void ClockSYNC1Click(SharedState& s, Form& f)
{
    RunInline(ClockSYNC1Request(s, f));
}

} // namespace detkit
