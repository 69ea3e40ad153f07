/*
 * Drives "gio mount" as a child process and turns its run into one finished signal. start ends at
 * once when the location is already mounted; otherwise it launches gio and arms a deadline.
 * readOutput gathers gio's standard output, spots its prompts and either answers them from the
 * stored credentials or asks the owner through needCredentials or needChoice, pausing the deadline
 * until answer or choose writes the reply. After gio exits, processEnded either reports gio's
 * reason or polls every 100 ms until the FUSE folder lists. cancel kills gio and then polls for a
 * late mount to unmount.
 */
#include "platform/sharemount.h"

#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/netconnections.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <vector>

namespace platform {

namespace {

// Shared by every instance and changed only through setTimeouts. With 100 ms settle steps the
// default 3000 ms gives 30 checks; cleanup runs 120 tries of 500 ms, one minute.
int g_mountMs = 120000;
int g_settleMs = 3000;
constexpr int SettleStepMs = 100;
constexpr int CleanupStepMs = 500;
constexpr int CleanupTries = 120;

// gio's last line of a question: "User [anna]: ", "Password: ", "Choice: ". gio writes
// these words untranslated.
const QRegularExpression& promptPattern()
{
    // The trailing "$" matches only when the prompt is the very end of the gathered output. For
    // "User [anna]: ", capture 1 is "User" and capture 2 is "anna".
    static const QRegularExpression pattern(
        QStringLiteral("(?:^|\\n)(User|Domain|Password|Choice)(?: \\[([^\\]\\n]*)\\])?: $"));
    return pattern;
}

// gio's reason for a failure: its "gio: ..." lines; without any, its other lines
// except GLib's log lines (warnings about volume monitors and the like).
QString gioReason(const QString& errorText, const QString& outputText)
{
    // Both streams are searched, error text first. For example, "gio: Connection refused" on
    // stderr alone makes the reason, and other lines are used only when no "gio: " line exists.
    QStringList reason, other;
    for (const QString& text : {errorText, outputText})
        for (const QString& raw : text.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.contains(QLatin1String("-WARNING **")) ||
                line.contains(QLatin1String("-CRITICAL **")) ||
                line.contains(QLatin1String("-Message:")))
                continue;
            (line.startsWith(QLatin1String("gio: ")) ? reason : other).append(line);
        }
    return (reason.isEmpty() ? other : reason).join(QLatin1Char('\n'));
}

// The listing's entries are thrown away; the folder counts as answering only if listing it
// succeeds.
bool folderAnswers(const QString& folder)
{
    std::vector<FileInfo> entries;
    return listDirectory(folder + QLatin1Char('/'), entries);
}

} // namespace

// A deadline already running keeps its old interval until it is started again.
void ShareMount::setTimeouts(int mountMs, int settleMs)
{
    g_mountMs = mountMs;
    g_settleMs = settleMs;
}

ShareMount::ShareMount(QObject* parent) : QObject(parent)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        cancel();
    });
    m_settle.setInterval(SettleStepMs);
    connect(&m_settle, &QTimer::timeout, this, &ShareMount::settle);
    m_cleanup.setInterval(CleanupStepMs);
    connect(&m_cleanup, &QTimer::timeout, this, &ShareMount::cleanUpAfterCancel);
}

ShareMount::~ShareMount()
{
    // Disconnecting first keeps processEnded and the errorOccurred lambda from running while this
    // object is being destroyed.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QString ShareMount::withUser(const QString& url) const
{
    QUrl u(uncToUrl(url));
    if (m_credentials.anonymous || m_credentials.user.isEmpty() || !u.userName().isEmpty())
        return u.toString();
    u.setUserName(m_credentials.user);
    return u.toString();
}

void ShareMount::start(const QString& url, const ShareCredentials& credentials)
{
    m_url = uncToUrl(url.trimmed());
    m_mountedUrl = m_url;
    m_folder.clear();
    m_output.clear();
    m_credentials = credentials;
    // A user name without a password does not count, so gio's password prompt then goes to the
    // owner.
    m_haveCredentials = !credentials.password.isEmpty() || credentials.anonymous;
    m_usedCredentials = false;
    m_waiting = false;
    m_timedOut = false;
    m_running = true;
    // A new start ends any cleanup polling left by an earlier cancel.
    m_cleanup.stop();
    if (const QString folder = mountedFolderFor(m_url); !folder.isEmpty()) {
        m_folder = folder;
        // finished is emitted inside start here, before start returns.
        finish(true);
        return;
    }
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        finish(false, {DesktopFailure::ProgramMissing, QStringLiteral("gio")});
        return;
    }
    stopProcess();
    m_process = new QProcess(this);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ShareMount::readOutput);
    connect(m_process, &QProcess::finished, this, &ShareMount::processEnded);
    // Only FailedToStart is handled here; a started gio reports its end through processEnded.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish(false, {DesktopFailure::StartFailed, QStringLiteral("gio"), 0,
                           m_process->errorString()});
    });
    QStringList args{QStringLiteral("mount")};
    if (credentials.anonymous)
        args << QStringLiteral("-a");
    args << m_url;
    m_process->start(gio, args);
    // The deadline covers gio's whole run except the time spent waiting for the owner.
    m_deadline.start(g_mountMs);
}

void ShareMount::write(const QString& line)
{
    if (m_process)
        m_process->write(line.toUtf8() + '\n');
}

void ShareMount::readOutput()
{
    if (!m_process)
        return;
    // Output accumulates across reads, so a prompt split between two chunks still matches later.
    m_output += QString::fromLocal8Bit(m_process->readAllStandardOutput());
    const QRegularExpressionMatch prompt = promptPattern().match(m_output);
    // While a question is out, further output piles up unanswered.
    if (!prompt.hasMatch() || m_waiting)
        return;
    const QString kind = prompt.captured(1);
    const QString proposed = prompt.captured(2);
    const QString before = m_output.left(prompt.capturedStart(0)).trimmed();
    m_output.clear();
    // Text before the prompt marks a new round. The Domain and Password prompts that follow "User:
    // " arrive without any text before them, so they are answered from the stored credentials.
    const bool newQuestion = !before.isEmpty();
    if (kind == QLatin1String("Choice")) {
        QStringList message;
        m_choices.clear();
        // Lines like "[1] Yes" become choices; every other line goes into the message.
        static const QRegularExpression choiceLine(QStringLiteral("^\\[(\\d+)\\] (.*)$"));
        for (const QString& line : before.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = choiceLine.match(line);
            if (m.hasMatch())
                m_choices.append(m.captured(2));
            else
                message.append(line);
        }
        m_waiting = true;
        m_waitingPrompt = kind;
        m_deadline.stop();
        Q_EMIT needChoice(message.join(QLatin1Char('\n')).trimmed(), m_choices);
        return;
    }
    if (kind == QLatin1String("User"))
        m_defaultUser = proposed;
    if (kind == QLatin1String("Domain"))
        m_defaultDomain = proposed;
    if (newQuestion) {
        m_message = before;
        // A password already sent means the earlier login was refused, so the owner is asked again
        // with retry set.
        if (!m_haveCredentials || m_usedCredentials) {
            m_waiting = true;
            m_waitingPrompt = kind;
            m_deadline.stop();
            Q_EMIT needCredentials(m_message, m_defaultUser, m_defaultDomain, m_usedCredentials);
            return;
        }
    }
    // Set before answer, because answer writes the field that this prompt names.
    m_waitingPrompt = kind;
    answer(m_credentials);
}

void ShareMount::answer(const ShareCredentials& credentials)
{
    if (!m_running || !m_process)
        return;
    // Only a switch to anonymous restarts gio with -a. The restarted start resets all state,
    // including the deadline.
    const bool restartAnonymous = credentials.anonymous && !m_credentials.anonymous;
    m_credentials = credentials;
    m_haveCredentials = true;
    m_waiting = false;
    if (!m_deadline.isActive())
        m_deadline.start(g_mountMs);
    if (restartAnonymous) {
        // Only gio mount -a answers with a guest login: gio starts again so.
        stopProcess();
        start(m_url, credentials);
        return;
    }
    // An empty user or domain falls back to what gio proposed. Sending the password sets
    // m_usedCredentials, so a second Password prompt counts as a refusal.
    if (m_waitingPrompt == QLatin1String("User")) {
        write(credentials.user.isEmpty() ? m_defaultUser : credentials.user);
    } else if (m_waitingPrompt == QLatin1String("Domain")) {
        write(credentials.domain.isEmpty() ? m_defaultDomain : credentials.domain);
    } else if (m_waitingPrompt == QLatin1String("Password")) {
        write(credentials.password);
        m_usedCredentials = true;
    }
}

void ShareMount::choose(int index)
{
    if (!m_running || !m_waiting || m_waitingPrompt != QLatin1String("Choice"))
        return;
    m_waiting = false;
    m_deadline.start(g_mountMs);
    // gio numbers its choices from 1, so index 0 is written as "1".
    write(QString::number(index + 1));
}

void ShareMount::processEnded()
{
    // Ignores an exit after the run already finished, for example after FailedToStart.
    if (!m_running || !m_process)
        return;
    m_deadline.stop();
    const bool ok = m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    const QString errorText = QString::fromLocal8Bit(m_process->readAllStandardError());
    // Output still held in m_output is included, since it may carry gio's message.
    const QString outputText =
        m_output + QString::fromLocal8Bit(m_process->readAllStandardOutput());
    if (!ok) {
        const QString reason = gioReason(errorText, outputText);
        if (reason.isEmpty())
            finish(false, {DesktopFailure::ToolFailed, QStringLiteral("gio mount ") + m_url,
                           m_process->exitCode()});
        else
            finish(false, {DesktopFailure::ToolMessage, QStringLiteral("gio"), 0, reason});
        return;
    }
    // gvfs names the share's folder for the user that logged in.
    m_mountedUrl = withUser(m_url);
    m_settleTries = 0;
    // One check runs at once; the timer is started only if that check did not already finish the
    // run.
    settle();
    if (m_running)
        m_settle.start();
}

void ShareMount::settle()
{
    // gvfs's FUSE folder shows a new share a moment after gio returned, and its first
    // reads may fail with an input/output error meanwhile.
    m_folder = mountedFolderFor(m_mountedUrl);
    // When nothing shows under the user's URL, the plain URL is tried, and mountedUrl then reverts
    // to it.
    if (m_folder.isEmpty() && m_mountedUrl != m_url) {
        m_folder = mountedFolderFor(m_url);
        if (!m_folder.isEmpty())
            m_mountedUrl = m_url;
    }
    if (!m_folder.isEmpty() && folderAnswers(m_folder)) {
        finish(true);
        return;
    }
    // The counter includes the first check, so with 3000 ms the 30th check is the last.
    if (++m_settleTries * SettleStepMs < g_settleMs)
        return;
    if (m_folder.isEmpty()) {
        finish(true); // mounted; gvfs shows no folder for it
        return;
    }
    finish(false, {DesktopFailure::ShareFolderNotAnswering, m_folder, lastError()});
}

void ShareMount::finish(bool ok, const DesktopFailure& error)
{
    m_settle.stop();
    m_deadline.stop();
    // Timers stop even after the end, and the guard makes finished fire once per start. m_running
    // is cleared before the emit so a receiver may call start again.
    if (!m_running)
        return;
    m_running = false;
    m_waiting = false;
    Q_EMIT finished(ok, error);
}

void ShareMount::stopProcess()
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(1000);
    // deleteLater is used because this may run inside a handler for one of the process's own
    // signals.
    m_process->deleteLater();
    m_process = nullptr;
}

void ShareMount::cancel()
{
    if (!m_running)
        return;
    stopProcess();
    // With the default timeout, TimedOut carries 120000 / 1000 = 120 seconds.
    finish(false, m_timedOut ? DesktopFailure{DesktopFailure::TimedOut, QStringLiteral("gio"),
                                              g_mountMs / 1000}
                             : DesktopFailure{DesktopFailure::MountCancelled});
    if (m_running)
        return; // started again by the receiver of finished
    // Whatever gvfs mounts for this start from now on is unmounted.
    m_cleanupTries = 0;
    // The first check runs at once, then one follows every 500 ms.
    m_cleanup.start();
    cleanUpAfterCancel();
}

void ShareMount::cleanUpAfterCancel()
{
    // Gives up after 120 tries, or as soon as a new start is running.
    if (++m_cleanupTries > CleanupTries || m_running) {
        m_cleanup.stop();
        return;
    }
    QString folder = mountedFolderFor(m_url);
    if (folder.isEmpty() && withUser(m_url) != m_url)
        folder = mountedFolderFor(withUser(m_url));
    if (folder.isEmpty())
        return;
    // Polling stops before the unmount, so at most one detached "gio mount -u" is started, and its
    // result is not checked.
    m_cleanup.stop();
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty())
        QProcess::startDetached(gio, {QStringLiteral("mount"), QStringLiteral("-u"), folder});
}

} // namespace platform
