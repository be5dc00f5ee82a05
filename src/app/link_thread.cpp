#include "app/link_thread.h"

#include <utility>

#include <QMetaObject>
#include <QObject>

namespace detkit {

std::unique_ptr<ThreadLinkExecutor> startLinkThread(QObject& receiver)
{
    return std::make_unique<ThreadLinkExecutor>([&receiver](std::function<void()> done) {
        QMetaObject::invokeMethod(&receiver, std::move(done), Qt::QueuedConnection);
    });
}

} // namespace detkit
