#include "platform/shareunmount.h"

#include <QCoreApplication>
#include <QPointer>
#include <thread>

namespace platform {

ShareUnmount::ShareUnmount(QObject* parent) : QObject(parent) {}

bool ShareUnmount::start(const NetShare& share)
{
    if (m_running)
        return false;
    m_running = true;
    m_share = share;
    // The result goes back through the application's event queue; the pointer is
    // looked at there only, in the caller's thread.
    std::thread([self = QPointer<ShareUnmount>(this), share]() mutable {
        DesktopFailure error;
        const bool ok = disconnectShare(share, &error);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return; // the program ended meanwhile
        QMetaObject::invokeMethod(
            app,
            [self = std::move(self), ok, error] {
                if (self)
                    self->done(ok, error);
            },
            Qt::QueuedConnection);
    }).detach();
    return true;
}

void ShareUnmount::done(bool ok, const DesktopFailure& error)
{
    m_running = false;
    Q_EMIT finished(ok, error);
}

} // namespace platform
