/*
 * Mounts a network share for a drive and leads the user through the mount's questions. Start
 * checks the URL and may begin a keyring lookup when the URL names a user; it then opens a
 * non-modal busy dialog whose cancel stops the mount, and starts the ShareMount. The mount then
 * asks back. needCredentials goes to askLogin, which answers once with a kept password or with a
 * login dialog. needChoice goes to askChoice, a yes/no box. finished goes to mounted, which
 * records the connection, may store the password, and emits Connected and Finished. The lookup and
 * askLogin share the kept-password state (m_keptPassword, m_keptDone, m_keptUsed), which Start
 * resets for each run.
 */
#include "explorer/tree/netconnector.h"

#include "core/desktopfailuretext.h"
#include "core/messages.h"
#include "core/netdriveautostarttexts.h"
#include "explorer/tree/netlogindlg.h"
#include "platform/desktop.h"
#include "platform/netconnections.h"
#include "platform/secretstore.h"

#include <QLineEdit>
#include <QProgressDialog>
#include <QUrl>
#include <QWidget>

// The owner is both the QObject parent and the parent of every dialog shown. The signals are
// connected once, for all runs.
TNetConnector::TNetConnector(QWidget* owner) : QObject(owner), m_owner(owner)
{
    connect(&m_mount, &platform::ShareMount::needCredentials, this, &TNetConnector::askLogin);
    connect(&m_mount, &platform::ShareMount::needChoice, this, &TNetConnector::askChoice);
    connect(&m_mount, &platform::ShareMount::finished, this, &TNetConnector::mounted);
    connect(&m_lookup, &platform::SecretLookup::found, this, &TNetConnector::keptPasswordFound);
}

TNetConnector::~TNetConnector()
{
    delete m_progress;
}

bool TNetConnector::Start(const QString& drive, const QString& url, bool reconnect)
{
    // While a mount runs, a second Start only raises the progress dialog and returns false.
    // Otherwise Start returns true, even if the mount ends at once.
    if (m_mount.running()) {
        Raise();
        return false;
    }
    m_drive = drive;
    // The URL is trimmed and turned from UNC form into a URL before anything reads it.
    m_url = platform::uncToUrl(url.trimmed());
    m_reconnect = reconnect;
    // The remember choice and the kept-password flags from an earlier run must not carry over.
    m_remember = false;
    const platform::NetLocation location = platform::netLocation(m_url);
    platform::ShareCredentials credentials;
    credentials.user = location.user;
    credentials.domain = location.domain;
    m_lookup.stop();
    m_keptPassword.clear();
    m_keptDone = false;
    m_keptUsed = false;
    if (!location.user.isEmpty())
        lookUpKept(location.user, location.domain);

    delete m_progress;
    m_progress = new QProgressDialog(m_owner);
    m_progress->setObjectName(QStringLiteral("ConnectProgress"));
    m_progress->setWindowTitle(QStringLiteral("Netzlaufwerk verbinden"));
    m_progress->setLabelText(QStringLiteral("Verbinde mit %1 \u2026").arg(m_url));
    m_progress->setCancelButtonText(QStringLiteral("Abbrechen"));
    // A 0..0 range gives a busy indicator. With auto-close and auto-reset off, the dialog stays
    // until mounted hides it. A minimum duration of 0 shows it without delay.
    m_progress->setRange(0, 0);
    m_progress->setWindowModality(Qt::NonModal);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    connect(m_progress, &QProgressDialog::canceled, this, &TNetConnector::Cancel);
    m_mount.start(m_url, credentials);
    // Shown only when the mount is still running after start returns.
    if (m_mount.running() && m_progress)
        m_progress->show();
    return true;
}

void TNetConnector::Raise()
{
    if (m_progress) {
        m_progress->raise();
        m_progress->activateWindow();
    }
}

void TNetConnector::Cancel()
{
    m_mount.cancel();
}

void TNetConnector::askLogin(const QString& message, const QString& defaultUser,
                             const QString& defaultDomain, bool retry)
{
    const platform::NetLocation location = platform::netLocation(m_url);
    const platform::ShareCredentials& last = m_mount.credentials();
    const QString user = !last.user.isEmpty()       ? last.user
                         : !location.user.isEmpty() ? location.user
                                                    : defaultUser;
    const QString domain = !last.domain.isEmpty()       ? last.domain
                           : !location.domain.isEmpty() ? location.domain
                                                        : defaultDomain;
    // A kept password that is there already answers the first question.
    if (!retry && !m_keptUsed && m_keptDone && m_lookup.user() == user &&
        !m_keptPassword.isEmpty()) {
        m_keptUsed = true;
        platform::ShareCredentials kept;
        kept.user = user;
        kept.domain = domain;
        kept.password = m_keptPassword;
        m_mount.answer(kept);
        return;
    }
    TNetLoginDlg dialog(m_owner, location.host, message, retry);
    // While the dialog is open, keptPasswordFound can reach it through this pointer; it is cleared
    // as soon as exec returns.
    m_login = &dialog;
    m_loginRetry = retry;
    dialog.SetUser(user);
    dialog.SetDomain(domain);
    if (!retry) {
        // The keyring may answer while the dialog is open; another user asks it again.
        if (m_lookup.user() != user)
            lookUpKept(user, domain);
        // When the typed user differs from the one last looked up, the keyring is asked for the
        // new user.
        connect(dialog.UserEdit(), &QLineEdit::editingFinished, this, [this, &dialog] {
            if (!dialog.User().isEmpty() && dialog.User() != m_lookup.user())
                lookUpKept(dialog.User(), dialog.Domain());
        });
    }
    const bool ok = dialog.exec() == QDialog::Accepted;
    m_login = nullptr;
    // The mount may have ended while the dialog was open, for example by a cancel in the progress
    // dialog; then nothing is answered.
    if (!m_mount.running())
        return;
    if (!ok) {
        m_mount.cancel();
        return;
    }
    platform::ShareCredentials answer;
    answer.user = dialog.User();
    answer.domain = dialog.Domain();
    answer.password = dialog.Password();
    answer.anonymous = dialog.Anonymous();
    // Read only by mounted, after a successful mount.
    m_remember = dialog.Remember();
    m_mount.answer(answer);
}

void TNetConnector::lookUpKept(const QString& user, const QString& domain)
{
    // Without a secret store m_keptDone stays false, so askLogin never uses a kept password.
    if (!platform::secretStoreAvailable())
        return;
    m_keptPassword.clear();
    m_keptDone = false;
    m_lookup.start(platform::netLocation(m_url), user, domain);
}

void TNetConnector::keptPasswordFound(const QString& user, const QString& password)
{
    // Answers for a user no longer looked up are dropped.
    if (user != m_lookup.user())
        return;
    m_keptDone = true;
    m_keptPassword = password;
    // The login dialog open for this user gets the password unless one was typed.
    if (m_login && !m_loginRetry && !password.isEmpty() && m_login->User() == user &&
        m_login->Password().isEmpty())
        m_login->PasswordEdit()->setText(password);
}

void TNetConnector::askChoice(const QString& message, const QStringList& choices)
{
    // gio's choices are a "go on" and a "stop" (an unknown host key: log in anyway or
    // not): Yes takes the first, No the last.
    QString text = message;
    // With fewer than two choices the message is shown alone. With three choices, No picks index
    // 2; with one choice, both answers pick 0.
    if (choices.size() >= 2)
        text += QStringLiteral("\n\nJa: %1\nNein: %2").arg(choices.first(), choices.last());
    const bool yes = msg::AskYesNo(text, QStringLiteral("Netzlaufwerk verbinden"));
    if (!m_mount.running())
        return;
    // With no choices, the mount is cancelled whatever the answer.
    if (choices.isEmpty()) {
        m_mount.cancel();
        return;
    }
    m_mount.choose(yes ? 0 : int(choices.size()) - 1);
}

void TNetConnector::mounted(bool ok, const platform::DesktopFailure& error)
{
    // Stopped in every outcome; the progress dialog goes too, freed later.
    m_lookup.stop();
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
    }
    if (!ok) {
        // A cancel by the user needs no box.
        if (error.code != platform::DesktopFailure::MountCancelled)
            msg::PlainBox(QStringLiteral("An error occured while connecting:\r\n") +
                              desktopFailureText(error).trimmed(),
                          QStringLiteral("Error while connecting!"));
        Q_EMIT Finished(false);
        return;
    }
    const QString url = m_mount.mountedUrl();
    platform::DesktopFailure recordError;
    // If recording fails, there is an error box and Finished(false). No password is stored and
    // Connected is not emitted.
    if (!platform::recordConnection(m_drive, url, m_reconnect, netDriveAutostartTexts(),
                                    &recordError)) {
        msg::ErrorBox(desktopFailureText(recordError));
        Q_EMIT Finished(false);
        return;
    }
    const platform::ShareCredentials& used = m_mount.credentials();
    // The password is stored only when remembered, not anonymous and non-empty. A failure only
    // warns; the connection still counts as made.
    if (m_remember && !used.anonymous && !used.password.isEmpty()) {
        platform::DesktopFailure storeError;
        if (!platform::storeSharePassword(platform::netLocation(url), used.user, used.domain,
                                          used.password, &storeError))
            msg::WarningBox(QStringLiteral("Das Kennwort konnte nicht im Schlüsselbund gespeichert "
                                           "werden: %1")
                                .arg(desktopFailureText(storeError)));
    }
    // The mounted folder is extended by the URL's part below the share. E.g. a result "a/b"
    // appends "/a/b". An empty folder is passed on empty.
    QString path = m_mount.folder();
    if (!path.isEmpty()) {
        const QString below = platform::pathBelowShare(path.section(QLatin1Char('/'), -1), url);
        if (!below.isEmpty())
            path += QLatin1Char('/') + below;
    }
    Q_EMIT Connected(m_drive, path);
    Q_EMIT Finished(true);
}
