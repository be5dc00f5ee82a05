// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/clock_sync.h"

#include "device/commands.h"
#include "device/link_status.h"
#include "device/protocol.h"
#include "platform/clock.h"

namespace detkit {

LinkRequest ClockSYNC1Request(SharedState& s, Form& f)
{
    if (s.io.clock == nullptr)
        return {};
    std::string command = ClockCommand(s.io.clock->now());
    f.Edit1.text = command;
    // Taken, the command stays shown; with no analyser open, or one that
    // did not take it, Edit1 says so instead.
    return CommandRequest(s, std::move(command),
                          [&f](ExchangeResult r) { ShowCommandOutcome(f, r, kClockErrorMessage, nullptr); });
}

void ClockSYNC1Click(SharedState& s, Form& f)
{
    RunInline(ClockSYNC1Request(s, f));
}

} // namespace detkit
