#pragma once

#include <QObject>
#include <QString>

#include "platform/netconnections.h"

// Disconnects a network volume (disconnectShare) on a thread of its own: "gio mount -u"
// or "fusermount3 -u" and the wait for gvfs to take the share's folder away can take
// as long as the server or gvfsd-fuse does, and the caller's window keeps running
// meanwhile. finished arrives in the caller's thread. An object destroyed before the
// end leaves its thread to finish alone; nothing is reported then.
namespace platform {

class ShareUnmount : public QObject
{
    Q_OBJECT
public:
    explicit ShareUnmount(QObject* parent = nullptr);

    // Starts disconnecting share. False while an earlier start still runs.
    bool start(const NetShare& share);
    bool running() const { return m_running; }
    const NetShare& share() const { return m_share; }

Q_SIGNALS:
    // ok, or error holds gio's (fusermount's) own reason.
    void finished(bool ok, const platform::DesktopFailure& error);

private:
    void done(bool ok, const DesktopFailure& error);

    NetShare m_share;
    bool m_running = false;
};

} // namespace platform
