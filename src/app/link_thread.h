// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyser link's own thread for the window: results come back to the
// receiver's thread (the UI thread) as queued calls.

#include <memory>

#include "device/link_executor.h"

class QObject;

namespace detkit {

class OwnedDriver;

// `receiver` must outlive the executor; a result still queued when it goes
// away is dropped with it. `driver` (the one the handlers are given) answers
// the link thread only from here on, and is cancelled as the executor goes,
// so closing waits for one exchange at most.
std::unique_ptr<ThreadLinkExecutor> startLinkThread(QObject& receiver, OwnedDriver& driver);

} // namespace detkit
