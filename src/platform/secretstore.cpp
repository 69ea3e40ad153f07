#include "platform/secretstore.h"

#include "platform/netconnections.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

int g_timeoutMs = 5000;

QString secretTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
}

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
                   QString* error)
{
    const QString tool = secretTool();
    if (tool.isEmpty()) {
        if (error)
            *error = QStringLiteral("Das Programm \"secret-tool\" wurde nicht gefunden.");
        return false;
    }
    QProcess process;
    process.start(tool, args);
    if (!process.waitForStarted(g_timeoutMs)) {
        if (error)
            *error = process.errorString();
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(g_timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        if (error)
            *error = QStringLiteral("Der Schlüsselbund des Desktops antwortet nicht.");
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error) {
            *error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            if (error->isEmpty())
                *error = QStringLiteral("Der Schlüsselbund des Desktops hat das Kennwort nicht "
                                        "angenommen.");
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

QString lookupSharePassword(const NetLocation& location, const QString& user, const QString& domain)
{
    if (user.isEmpty() || location.host.isEmpty())
        return QString();
    QByteArray out;
    if (!runSecretTool(QStringList{QStringLiteral("lookup")} + attributes(location, user, domain),
                       QByteArray(), &out, nullptr))
        return QString();
    return QString::fromUtf8(out);
}

bool storeSharePassword(const NetLocation& location, const QString& user, const QString& domain,
                        const QString& password, QString* error)
{
    const QString label =
        QStringLiteral("Tobrin: %1@%2 (%3)").arg(user, location.host, location.scheme);
    return runSecretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=") + label} +
                             attributes(location, user, domain),
                         password.toUtf8(), nullptr, error);
}

} // namespace platform
