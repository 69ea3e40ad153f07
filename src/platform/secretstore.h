#pragma once

#include "desktopfailure.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QProcess;

// Passwords of network shares in the desktop's secret store (the Secret Service of
// GNOME Keyring, KWallet and the like), through secret-tool. Items use the attributes
// of the network password schema that gvfs itself looks up, so a share whose password
// is kept there mounts again at login without a question. Where there is no
// secret-tool, or no secret service answers, nothing is kept and nothing found.
namespace platform {

struct NetLocation;

// Whether secret-tool is there at all.
bool secretStoreAvailable();

// Looks up the password kept for a user at a location without holding the caller up:
// secret-tool runs in the background (a locked or slow keyring takes its time) and
// found follows in the caller's thread, with an empty password when none is kept,
// secret-tool is missing or does not answer in time.
class SecretLookup : public QObject
{
    Q_OBJECT
public:
    explicit SecretLookup(QObject* parent = nullptr);
    ~SecretLookup() override;

    // Starts a lookup; one still running is dropped unanswered.
    void start(const NetLocation& location, const QString& user, const QString& domain);
    // Drops the lookup in progress; found does not follow.
    void stop();
    bool running() const { return m_process != nullptr; }
    // The user of the last lookup started.
    QString user() const { return m_user; }

Q_SIGNALS:
    void found(const QString& user, const QString& password);

private:
    void ended(bool ok);

    QProcess* m_process = nullptr;
    QTimer m_deadline;
    QString m_user;
};

// Keeps password for user at location. False with the reason when it could not be kept:
// secret-tool missing or not answering, or its own message.
bool storeSharePassword(const NetLocation& location, const QString& user, const QString& domain,
                        const QString& password, DesktopFailure* error = nullptr);

// How long secret-tool may take before it counts as not answering.
void setSecretStoreTimeout(int milliseconds);

} // namespace platform
