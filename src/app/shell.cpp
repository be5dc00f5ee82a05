// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell.h"

#include "device/link.h"
#include "platform/clock.h"
#include "state/dialogs.h"

namespace detkit {

namespace {

// Only spaces at the two ends are removed; a string made of nothing but spaces gives an empty
// result.
std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // find_last_not_of cannot fail here, since a non-space character exists at `first`.
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

void Edit1Click(SharedState& s, Form& f)
{
    const LocalDateTime now = s.io.clock->now();
    // The date and the time are joined by one space, and the joined text is then trimmed at both
    // ends.
    f.Edit1.text = trimmed(ShortDateString(now) + " " + LongTimeString(now));
}

void About1Click(SharedState& s)
{
    s.io.dialogs->showAbout();
}

std::string MainCaption(const SharedState& s)
{
    // The caption follows the analyser state at the moment of the call.
    return SimulatedAnalyserOpen(s) ? std::string(kMainCaption) + kSimulatedCaption : kMainCaption;
}

} // namespace detkit
