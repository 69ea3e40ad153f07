/*
 * Wraps the secret-tool program for share passwords. storeSharePassword runs "secret-tool store"
 * and waits for it through runSecretTool, while SecretLookup runs "secret-tool lookup" in the
 * background and reports through found; attributes builds the same attribute list for both.
 * g_timeoutMs, set by setSecretStoreTimeout, bounds both ways. A lookup ends when its process
 * finishes, fails to start or the single-shot deadline fires, and ended then clears m_process
 * through stop, so later signals of that process emit nothing.
 */
#include "platform/secretstore.h"

#include "platform/netconnections.h"

#include <QProcess>
#include <QStandardPaths>
#include <utility>

namespace platform {

namespace {

// Milliseconds allowed for secret-tool to start and again to finish in runSecretTool, and for a
// whole lookup.
int g_timeoutMs = 5000;

QString secretTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
}

// Pairs of key and value in the order secret-tool takes them. The domain pair is added only for a
// non-empty domain, so a store and a lookup with the same arguments name the same item.
QStringList attributes(const NetLocation& location, const QString& user, const QString& domain)
{
    QStringList out{
        QStringLiteral("xdg:schema"), QStringLiteral("org.gnome.keyring.NetworkPassword"),
        QStringLiteral("protocol"),   location.scheme,
        QStringLiteral("server"),     location.host,
        QStringLiteral("user"),       user};
    if (!domain.isEmpty())
        out << QStringLiteral("domain") << domain;
    return out;
}

// Runs secret-tool with input on its standard input; false when it cannot be started,
// does not end in time or fails.
bool runSecretTool(const QStringList& args, const QByteArray& input, QByteArray* output,
                   DesktopFailure* error)
{
    const QString tool = secretTool();
    if (tool.isEmpty()) {
        if (error)
            *error = {DesktopFailure::ProgramMissing, QStringLiteral("secret-tool")};
        return false;
    }
    QProcess process;
    process.start(tool, args);
    if (!process.waitForStarted(g_timeoutMs)) {
        if (error)
            *error = {DesktopFailure::ToolMessage, {}, 0, process.errorString()};
        return false;
    }
    // The password goes in on standard input, not on the command line; closing the channel lets
    // secret-tool see its end.
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(g_timeoutMs)) {
        // A process that hangs is killed and given up to a second to end before the QProcess goes
        // out of scope.
        process.kill();
        process.waitForFinished(1000);
        if (error)
            *error = {DesktopFailure::KeyringNotAnswering};
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error) {
            // secret-tool's own error text is passed on when it wrote any; otherwise the failure
            // is KeyringRefused.
            const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            *error = said.isEmpty() ? DesktopFailure{DesktopFailure::KeyringRefused}
                                    : DesktopFailure{DesktopFailure::ToolMessage, {}, 0, said};
        }
        return false;
    }
    return true;
}

} // namespace

void setSecretStoreTimeout(int milliseconds)
{
    g_timeoutMs = milliseconds;
}

bool secretStoreAvailable()
{
    return !secretTool().isEmpty();
}

SecretLookup::SecretLookup(QObject* parent) : QObject(parent)
{
    m_deadline.setSingleShot(true);
    // The deadline ends the lookup as failed; ended does nothing once no process is running.
    connect(&m_deadline, &QTimer::timeout, this, [this] { ended(false); });
}

SecretLookup::~SecretLookup()
{
    stop();
}

void SecretLookup::stop()
{
    m_deadline.stop();
    if (!m_process)
        return;
    // m_process is cleared first, so an ended reached from a late signal returns without emitting
    // found.
    QProcess* process = std::exchange(m_process, nullptr);
    // Dropping the finished and errorOccurred handlers keeps found from following the stopped
    // lookup.
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // A secret-tool that hangs is killed; QProcess reaps it once it has ended.
    process->setParent(nullptr);
    // The process loses its parent so that deleting this object cannot delete it while it runs; it
    // deletes itself once it has finished after the kill.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void SecretLookup::start(const NetLocation& location, const QString& user, const QString& domain)
{
    stop();
    m_user = user;
    const QString tool = secretTool();
    // With no user, no host or no secret-tool there is nothing to look up; found still follows,
    // with an empty password, queued so that it comes after start returns.
    if (user.isEmpty() || location.host.isEmpty() || tool.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, user] { Q_EMIT found(user, QString()); }, Qt::QueuedConnection);
        return;
    }
    m_process = new QProcess(this);
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        ended(status == QProcess::NormalExit && code == 0);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // Only FailedToStart ends the lookup here; any other error is left to finished or to the
        // deadline.
        if (e == QProcess::FailedToStart)
            ended(false);
    });
    m_process->start(tool,
                     QStringList{QStringLiteral("lookup")} + attributes(location, user, domain));
    // lookup reads nothing from standard input, so the channel is closed at once.
    m_process->closeWriteChannel();
    m_deadline.start(g_timeoutMs);
}

void SecretLookup::ended(bool ok)
{
    if (!m_process)
        return;
    // The password is the whole standard output, read before stop hands the process over for
    // deletion.
    const QString password = ok ? QString::fromUtf8(m_process->readAllStandardOutput()) : QString();
    stop();
    Q_EMIT found(m_user, password);
}

bool storeSharePassword(const NetLocation& location, const QString& user, const QString& domain,
                        const QString& password, DesktopFailure* error)
{
    // The label reads, for example, "Tobrin: u@srv (smb)"; it is only the item's title and is not
    // among the attributes matched.
    const QString label =
        QStringLiteral("Tobrin: %1@%2 (%3)").arg(user, location.host, location.scheme);
    return runSecretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=") + label} +
                             attributes(location, user, domain),
                         password.toUtf8(), nullptr, error);
}

} // namespace platform
