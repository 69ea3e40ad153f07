#pragma once

#include "desktopfailure.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

// Mounts a network share with "gio mount URL" in the background: the caller's window
// keeps running while a server takes its time. gio's questions (user, domain,
// password; a choice such as accepting an unknown host key) come in on its standard
// output and are answered on its standard input, with the credentials given or with
// what the owner answers to needCredentials and needChoice.
//
// A cancelled mount leaves nothing behind: gio is stopped, and a share that gvfs goes
// on to mount after that (gvfs finishes a connect gio started) is unmounted as soon as
// it shows up, for up to a minute.
namespace platform {

struct ShareCredentials
{
    QString user;
    QString domain;
    QString password;
    bool anonymous = false; // gio mount -a: the server's guest login where it offers one
};

class ShareMount : public QObject
{
    Q_OBJECT
public:
    explicit ShareMount(QObject* parent = nullptr);
    ~ShareMount() override;

    // Starts mounting url. A location that is mounted already ends at once, well.
    void start(const QString& url, const ShareCredentials& credentials = {});
    // The answer to needCredentials; they are used for every later question too.
    void answer(const ShareCredentials& credentials);
    // The answer to needChoice: the index of the choice.
    void choose(int index);
    // Stops the mount (also the way to refuse a question). finished follows at once.
    void cancel();

    bool running() const { return m_running; }
    // After success: the share's folder below gvfsFolder().
    QString folder() const { return m_folder; }
    // The URL as it was mounted: with the user name given at the login (the share is
    // mounted for that user, and gvfs names its folder so).
    QString mountedUrl() const { return m_mountedUrl; }
    // The credentials gio was given last.
    const ShareCredentials& credentials() const { return m_credentials; }

    // How long gio may take in all, and how long a freshly mounted folder may answer
    // with an error before the mount counts as failed.
    static void setTimeouts(int mountMs, int settleMs);

Q_SIGNALS:
    // gio asks for a login. message is gio's (the server's) text; defaults are what gio
    // proposes. retry: the credentials given before were refused.
    void needCredentials(const QString& message, const QString& defaultUser,
                         const QString& defaultDomain, bool retry);
    // gio asks to choose, e.g. whether to trust a host key it does not know.
    void needChoice(const QString& message, const QStringList& choices);
    // The end: ok, or error holds gio's own reason (ToolMessage) or why we stopped it.
    void finished(bool ok, const platform::DesktopFailure& error);

private:
    // Ends gio, if it runs, without hearing from it again.
    void stopProcess();
    void readOutput();
    void processEnded();
    void settle();
    void finish(bool ok, const DesktopFailure& error = {});
    void write(const QString& line);
    void cleanUpAfterCancel();
    QString withUser(const QString& url) const;

    QProcess* m_process = nullptr;
    QString m_url;
    QString m_mountedUrl;
    QString m_folder;
    QString m_output;  // standard output not yet dealt with
    QString m_message; // the text of the question in turn
    QString m_defaultUser, m_defaultDomain;
    QStringList m_choices;
    ShareCredentials m_credentials;
    bool m_haveCredentials = false;
    bool m_usedCredentials = false; // a password was sent in an earlier round
    bool m_waiting = false;         // needCredentials/needChoice is out
    QString m_waitingPrompt;        // the prompt the answer goes to
    bool m_running = false;
    bool m_timedOut = false;
    QTimer m_deadline;
    QTimer m_settle;
    int m_settleTries = 0;
    QTimer m_cleanup;
    int m_cleanupTries = 0;
};

} // namespace platform
