// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/link_thread.h"

#include <utility>

#include <QMetaObject>
#include <QObject>

#include "device/owned_driver.h"

namespace detkit {

std::unique_ptr<ThreadLinkExecutor> startLinkThread(QObject& receiver, OwnedDriver& driver)
{
    // done is queued on the receiver's event loop, so it runs on the receiver's thread. Both
    // lambdas hold references, which is why receiver and driver must outlive the executor.
    auto executor = std::make_unique<ThreadLinkExecutor>(
        [&receiver](std::function<void()> done) {
            QMetaObject::invokeMethod(&receiver, std::move(done), Qt::QueuedConnection);
        },
        [&driver] { driver.cancel(); });
    // The owner can only be set once the executor's thread exists and has an id.
    driver.setOwner(executor->threadId());
    return executor;
}

} // namespace detkit
