#pragma once
// The analyser link's own thread for the window: results come back to the
// receiver's thread (the UI thread) as queued calls.

#include <memory>

#include "device/link_executor.h"

class QObject;

namespace detkit {

// `receiver` must outlive the executor; a result still queued when it goes
// away is dropped with it.
std::unique_ptr<ThreadLinkExecutor> startLinkThread(QObject& receiver);

} // namespace detkit
