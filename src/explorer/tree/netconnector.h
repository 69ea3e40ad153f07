#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/secretstore.h"
#include "platform/sharemount.h"

#include <QProgressDialog>
class QWidget;
#include "explorer/tree/netlogindlg.h"

// Connects a network share for a tree without holding its window up: gio mounts in the
// background while a small window with "Abbrechen" shows the progress; a server that
// wants a login gets it from TNetLoginDlg (with a password kept in the secret store
// tried first, looked up in the background); the connection is recorded once the share's folder
// answers. Cancel stops gio and unmounts what it started. A failure shows gio's own reason.
class TNetConnector : public QObject
{
    Q_OBJECT
public:
    explicit TNetConnector(QWidget* owner);
    ~TNetConnector() override;

    // Connects url under drive (may be empty: no drive name). A connect that runs
    // still is not disturbed: false then.
    bool Start(const QString& drive, const QString& url, bool reconnect);
    bool Running() const { return m_mount.running(); }
    // Brings the progress window of a connect in progress to the front.
    void Raise();
    // Stops a connect in progress, as the progress window's "Abbrechen" does.
    void Cancel();

    QProgressDialog* Progress() const { return m_progress; }
    TNetLoginDlg* LoginDialog() const { return m_login; }
    platform::ShareMount& Mount() { return m_mount; }

Q_SIGNALS:
    // The share is mounted and recorded under drive; path is the folder it opens.
    void Connected(const QString& drive, const QString& path);
    // Every connect ends with this, after Connected or the error box.
    void Finished(bool ok);

private:
    void askLogin(const QString& message, const QString& defaultUser, const QString& defaultDomain,
                  bool retry);
    void askChoice(const QString& message, const QStringList& choices);
    void mounted(bool ok, const platform::DesktopFailure& error);
    void lookUpKept(const QString& user, const QString& domain);
    void keptPasswordFound(const QString& user, const QString& password);

    QWidget* m_owner;
    platform::ShareMount m_mount;
    // The password the secret store keeps for the user in question, looked up beside
    // the mount: it answers gio when it is there before gio asks, else it fills the
    // login dialog when it comes.
    platform::SecretLookup m_lookup;
    QString m_keptPassword;
    bool m_keptDone = false; // the lookup for m_lookup.user() has answered
    bool m_keptUsed = false; // gio was given the kept password already
    bool m_loginRetry = false;
    QPointer<QProgressDialog> m_progress;
    QPointer<TNetLoginDlg> m_login;
    QString m_drive;
    QString m_url;
    bool m_reconnect = false;
    bool m_remember = false;
};
