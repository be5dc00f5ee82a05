// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness.h"

namespace detkit::fuzz {

SharedState& freshState()
{
    // Building eight drawing surfaces for every input would cost more than
    // the input itself (fresh pages for each image under the sanitizers), so
    // one working state keeps its surfaces and takes everything else from a
    // pristine copy. Pixels left by an earlier input steer no code path.
    static SharedState* const pristine = new SharedState();
    static SharedState* const work = new SharedState();
    PlotSurfaces own = std::move(work->surfaces);
    *work = *pristine;
    work->surfaces = std::move(own);
    return *work;
}

} // namespace detkit::fuzz
