// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one MCA poll tick reads from the analyser, as one request: the spectrum,
// then the status block. It touches nothing of SharedState, so the read can run
// where the link runs and its result be taken on the UI thread (by the
// acquisition's tick).

#include "device/exchange.h"
#include "state/shared_state.h"
#include "state/status_block.h"

namespace detkit {

struct McaPollRead {
    int channels = 0; // host channels asked for
    TransferResult spectrum = TransferResult::driverFailure;
    // Not asked when the spectrum failed: a dead link would hold the tick one
    // time-out more for nothing.
    TransferResult status = TransferResult::driverFailure;
    Spectrum counts{};               // channels 0 .. channels - 1; whole only when spectrum is ok
    detkit::StatusBlock statusBlock; // valid only when status is ok

    bool ok() const { return spectrum == TransferResult::ok && status == TransferResult::ok; }
    // The analyser stopped answering (time-out or driver failure).
    bool lost() const { return LinkLost(spectrum) || (spectrum == TransferResult::ok && LinkLost(status)); }
};

McaPollRead ReadMcaPoll(const LinkPort& port, int channels);

} // namespace detkit
