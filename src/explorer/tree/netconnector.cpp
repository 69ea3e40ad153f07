#include "explorer/tree/netconnector.h"

#include "core/messages.h"
#include "explorer/tree/netlogindlg.h"
#include "platform/desktop.h"
#include "platform/netconnections.h"
#include "platform/secretstore.h"

#include <QProgressDialog>
#include <QUrl>
#include <QWidget>

TNetConnector::TNetConnector(QWidget* owner) : QObject(owner), m_owner(owner)
{
    connect(&m_mount, &platform::ShareMount::needCredentials, this, &TNetConnector::askLogin);
    connect(&m_mount, &platform::ShareMount::needChoice, this, &TNetConnector::askChoice);
    connect(&m_mount, &platform::ShareMount::finished, this, &TNetConnector::mounted);
}

TNetConnector::~TNetConnector()
{
    delete m_progress;
}

bool TNetConnector::Start(const QString& drive, const QString& url, bool reconnect)
{
    if (m_mount.running()) {
        Raise();
        return false;
    }
    m_drive = drive;
    m_url = platform::uncToUrl(url.trimmed());
    m_reconnect = reconnect;
    m_remember = false;
    const platform::NetLocation location = platform::netLocation(m_url);
    platform::ShareCredentials credentials;
    if (!location.user.isEmpty() && platform::secretStoreAvailable()) {
        credentials.user = location.user;
        credentials.domain = location.domain;
        credentials.password =
            platform::lookupSharePassword(location, location.user, location.domain);
    }

    delete m_progress;
    m_progress = new QProgressDialog(m_owner);
    m_progress->setObjectName(QStringLiteral("ConnectProgress"));
    m_progress->setWindowTitle(QStringLiteral("Netzlaufwerk verbinden"));
    m_progress->setLabelText(QStringLiteral("Verbinde mit %1 \u2026").arg(m_url));
    m_progress->setCancelButtonText(QStringLiteral("Abbrechen"));
    m_progress->setRange(0, 0);
    m_progress->setWindowModality(Qt::NonModal);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    connect(m_progress, &QProgressDialog::canceled, this, &TNetConnector::Cancel);
    m_mount.start(m_url, credentials);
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
    TNetLoginDlg dialog(m_owner, location.host, message, retry);
    m_login = &dialog;
    const platform::ShareCredentials& last = m_mount.credentials();
    dialog.SetUser(!last.user.isEmpty()       ? last.user
                   : !location.user.isEmpty() ? location.user
                                              : defaultUser);
    dialog.SetDomain(!last.domain.isEmpty()       ? last.domain
                     : !location.domain.isEmpty() ? location.domain
                                                  : defaultDomain);
    const bool ok = dialog.exec() == QDialog::Accepted;
    m_login = nullptr;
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
    m_remember = dialog.Remember();
    m_mount.answer(answer);
}

void TNetConnector::askChoice(const QString& message, const QStringList& choices)
{
    // gio's choices are a "go on" and a "stop" (an unknown host key: log in anyway or
    // not): Yes takes the first, No the last.
    QString text = message;
    if (choices.size() >= 2)
        text += QStringLiteral("\n\nJa: %1\nNein: %2").arg(choices.first(), choices.last());
    const bool yes = msg::AskYesNo(text, QStringLiteral("Netzlaufwerk verbinden"));
    if (!m_mount.running())
        return;
    if (choices.isEmpty()) {
        m_mount.cancel();
        return;
    }
    m_mount.choose(yes ? 0 : int(choices.size()) - 1);
}

void TNetConnector::mounted(bool ok, const QString& error)
{
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
    }
    if (!ok) {
        // A cancel by the user needs no box.
        if (error != QLatin1String("Das Verbinden wurde abgebrochen."))
            msg::PlainBox(QStringLiteral("An error occured while connecting:\r\n") +
                              error.trimmed(),
                          QStringLiteral("Error while connecting!"));
        Q_EMIT Finished(false);
        return;
    }
    const QString url = m_mount.mountedUrl();
    QString recordError;
    if (!platform::recordConnection(m_drive, url, m_reconnect, &recordError)) {
        msg::ErrorBox(recordError);
        Q_EMIT Finished(false);
        return;
    }
    const platform::ShareCredentials& used = m_mount.credentials();
    if (m_remember && !used.anonymous && !used.password.isEmpty()) {
        QString storeError;
        if (!platform::storeSharePassword(platform::netLocation(url), used.user, used.domain,
                                          used.password, &storeError))
            msg::WarningBox(QStringLiteral("Das Kennwort konnte nicht im Schlüsselbund gespeichert "
                                           "werden: %1")
                                .arg(storeError));
    }
    QString path = m_mount.folder();
    if (!path.isEmpty()) {
        const QString below = platform::pathBelowShare(path.section(QLatin1Char('/'), -1), url);
        if (!below.isEmpty())
            path += QLatin1Char('/') + below;
    }
    Q_EMIT Connected(m_drive, path);
    Q_EMIT Finished(true);
}
