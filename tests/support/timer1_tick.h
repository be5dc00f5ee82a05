// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One tick of Timer1 on a simulated link, as the window's timer would fire it.

#include "acquisition/acquisition_control.h"
#include "device/sim_link.h"

namespace detkit {

// Steps the clock by the timer's interval and runs the poll loop; false,
// with nothing done, once the timer is off.
inline bool Timer1Tick(SimLink& link)
{
    if (!link.f.Timer1.enabled)
        return false;
    link.clock.advance(link.f.Timer1.interval);
    Timer1Timer(link.s, link.f);
    return true;
}

} // namespace detkit
