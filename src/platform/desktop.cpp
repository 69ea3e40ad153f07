#include "desktop.h"

#include "filesystem.h"
#include "namecodec.h"
#include "uniquefd.h"
#include "wholefile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMimeDatabase>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int GioTimeoutMs = 30000;

QString withTrailingSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : QString(path + QLatin1Char('/'));
}

// An environment variable holding an absolute path, decoded without loss.
QString absoluteEnvPath(const char* name)
{
    const QByteArray value = qgetenv(name);
    if (!value.startsWith('/'))
        return QString();
    return withoutTrailingSlash(decodeName(value));
}

// The value of a shell assignment's right side as user-dirs.dirs writes it: in double
// quotes with backslash escapes, or bare up to the first blank.
QByteArray shellValue(const QByteArray& text)
{
    QByteArray out;
    if (!text.startsWith('"')) {
        const qsizetype blank = text.indexOf(' ');
        return blank < 0 ? text : text.left(blank);
    }
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            break;
        if (c == '\\' && i + 1 < text.size())
            out.append(text[++i]);
        else
            out.append(c);
    }
    return out;
}

// Resolves a user-dirs.dirs value: "$HOME/..." or an absolute path; anything else is
// not a valid entry and gives an empty text.
QString resolveUserDir(const QByteArray& value)
{
    for (const QByteArray& var : {QByteArray("$HOME"), QByteArray("${HOME}")}) {
        if (value == var || value.startsWith(QByteArray(var + '/')))
            return withoutTrailingSlash(homeDir() + decodeName(value.mid(var.size())));
    }
    if (value.startsWith('/'))
        return withoutTrailingSlash(decodeName(value));
    return QString();
}

void setError(DesktopFailure* error, DesktopFailure::Code code, const QString& subject = {},
              int value = 0, const QString& detail = {})
{
    if (error)
        *error = DesktopFailure{code, subject, value, detail};
}

// What the processes of a start write back to us through the pipe: the start failed
// (value is an errno), or the program ended (value is its wait status).
struct StartReport
{
    enum Kind : int
    {
        Failed = 1,
        Ended = 2
    };
    int kind = 0;
    int value = 0;
};

// Starts program (a path) in a session of its own, detached from us: our child forks
// again and leaves at once, so no child of ours is left to reap, and the arguments go
// to execv as the exact bytes. QProcess cannot be used: it takes the program and its
// arguments as QString and encodes them to UTF-8, which would change names that are
// not UTF-8.
//
// Returns the read end of a pipe on which the start reports, or an invalid fd with err
// set when it failed already before the program was forked. Without watch the pipe
// only ever carries a Failed report: execv closes it on success, and end-of-file then
// means the program runs. With watch a watcher process stays between us and the
// program, waits for it and reports its end (Ended), so that the caller learns how the
// program ended without a child to reap; the watcher is orphaned like the program.
UniqueFd spawnReporting(const QByteArray& program, const QList<QByteArray>& args,
                        const QByteArray& workingDir, bool watch, int& err)
{
    // Everything the child needs is prepared here: after fork only async-signal-safe
    // calls are allowed.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.constData()));
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        err = errno;
        return UniqueFd();
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return UniqueFd();
    }
    if (pid == 0) {
        ::close(fds[0]);
        auto report = [&](int kind, int value) {
            const StartReport r{kind, value};
            [[maybe_unused]] ssize_t n = ::write(fds[1], &r, sizeof r);
        };
        auto fail = [&](int e) {
            report(StartReport::Failed, e);
            ::_exit(127);
        };
        ::setsid();
        const pid_t next = ::fork();
        if (next < 0)
            fail(errno);
        if (next > 0)
            ::_exit(0);
        // Neither the watcher, which may live as long as the program, nor the program
        // keeps our files, sockets and pipes open; only the report pipe stays.
        const unsigned keep = unsigned(fds[1]);
        if (keep > 3)
            ::close_range(3, keep - 1, 0);
        ::close_range(std::max(keep + 1, 3U), ~0U, 0);
        // The watcher must see its own child end, whatever our SIGCHLD handling is,
        // and a caller that stopped listening must not kill it midway.
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGCHLD, &dfl, nullptr);
        struct sigaction ign = {};
        ign.sa_handler = SIG_IGN;
        if (watch)
            ::sigaction(SIGPIPE, &ign, nullptr);
        const pid_t started = watch ? ::fork() : 0;
        if (started < 0)
            fail(errno);
        if (started > 0) {
            int status = 0;
            pid_t r;
            do {
                r = ::waitpid(started, &status, 0);
            } while (r < 0 && errno == EINTR);
            if (r == started)
                report(StartReport::Ended, status);
            ::_exit(0);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::sigaction(SIGPIPE, &dfl, nullptr);
        if (!workingDir.isEmpty() && ::chdir(workingDir.constData()) != 0)
            fail(errno);
        ::execv(program.constData(), argv.data());
        fail(errno);
    }
    ::close(fds[1]);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return UniqueFd(fds[0]);
}

// Reads one report; false at end-of-file, on an error, or (non-blocking) when none is
// there yet.
bool readReport(int fd, StartReport& report)
{
    ssize_t n;
    do {
        n = ::read(fd, &report, sizeof report);
    } while (n < 0 && errno == EINTR);
    return n == sizeof report;
}

// Starts program detached from us. False with err set when it could not be started.
bool spawnDetached(const QByteArray& program, const QList<QByteArray>& args,
                   const QByteArray& workingDir, int& err)
{
    const UniqueFd reports = spawnReporting(program, args, workingDir, false, err);
    if (!reports)
        return false;
    StartReport report;
    if (readReport(reports.get(), report) && report.kind == StartReport::Failed) {
        err = report.value;
        return false;
    }
    return true;
}

int g_openerWaitMs = 5000;

// Waits up to timeoutMs for a report on fd. Events keep running meanwhile, so the
// windows are painted and answer while a program decides. Nothing is read; false when
// the time ran out or the event loop was told to quit.
bool awaitReport(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (!QCoreApplication::instance()) {
        int n;
        do {
            n = ::poll(&p, 1, timeoutMs);
        } while (n < 0 && errno == EINTR);
        return n > 0;
    }
    if (::poll(&p, 1, 0) > 0)
        return true;
    QEventLoop loop;
    bool ready = false;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        ready = true;
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    return ready;
}

bool runTool(const QString& name, const QString& program, const QStringList& args,
             DesktopFailure* error)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted()) {
        setError(error, DesktopFailure::StartFailed, name, 0, process.errorString());
        return false;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(GioTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        setError(error, DesktopFailure::TimedOut, name, GioTimeoutMs / 1000);
        return false;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (text.isEmpty())
        text = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (text.isEmpty())
        setError(error, DesktopFailure::ToolFailed,
                 name + QLatin1Char(' ') + args.join(QLatin1Char(' ')), process.exitCode());
    else
        setError(error, DesktopFailure::ToolMessage, name, 0, text);
    return false;
}

bool runGio(const QStringList& args, DesktopFailure* error)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        setError(error, DesktopFailure::ProgramMissing, QStringLiteral("gio"));
        return false;
    }
    return runTool(QStringLiteral("gio"), gio, args, error);
}

} // namespace

QString programPath()
{
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), size_t(buffer.size()));
    if (n <= 0)
        return QString();
    buffer.truncate(n);
    return decodeName(buffer);
}

QString homeDir()
{
    QString home = absoluteEnvPath("HOME");
    if (!home.isEmpty())
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return withoutTrailingSlash(decodeName(QByteArray(pw->pw_dir)));
    return QStringLiteral("/");
}

QString configHome()
{
    const QString dir = absoluteEnvPath("XDG_CONFIG_HOME");
    return dir.isEmpty() ? withoutTrailingSlash(homeDir() + QStringLiteral("/.config")) : dir;
}

QString dataHome()
{
    const QString dir = absoluteEnvPath("XDG_DATA_HOME");
    return dir.isEmpty() ? withoutTrailingSlash(homeDir() + QStringLiteral("/.local/share")) : dir;
}

QString stateHome()
{
    const QString dir = absoluteEnvPath("XDG_STATE_HOME");
    return dir.isEmpty() ? withoutTrailingSlash(homeDir() + QStringLiteral("/.local/state")) : dir;
}

QString xdgUserDir(const QString& key)
{
    QByteArray content;
    QString found;
    if (readPathToEnd(encodeName(configHome() + QStringLiteral("/user-dirs.dirs")), content)) {
        const QByteArray prefix = "XDG_" + key.toUtf8() + "_DIR=";
        for (QByteArray line : content.split('\n')) {
            line = line.trimmed();
            if (!line.startsWith(prefix))
                continue;
            const QString dir = resolveUserDir(shellValue(line.mid(prefix.size())));
            if (!dir.isEmpty())
                found = dir;
        }
    }
    if (!found.isEmpty())
        return found;
    if (key == QLatin1String("DESKTOP"))
        return withoutTrailingSlash(homeDir() + QStringLiteral("/Desktop"));
    return homeDir();
}

QString specialFolderPath(int csidl)
{
    switch (csidl) {
    case 2:
        return withTrailingSlash(dataHome() + QStringLiteral("/applications"));
    case 5:
        return withTrailingSlash(xdgUserDir(QStringLiteral("DOCUMENTS")));
    case 9: {
        const QString sendTo = dataHome() + QStringLiteral("/SendTo");
        makePath(sendTo); // a failure shows when something is written there
        return withTrailingSlash(sendTo);
    }
    case 16:
        return withTrailingSlash(xdgUserDir(QStringLiteral("DESKTOP")));
    case 26:
        return withTrailingSlash(configHome());
    default:
        return QString();
    }
}

bool openWithDefaultApp(const QString& path, DesktopFailure* error)
{
    if (path.isEmpty()) {
        setError(error, DesktopFailure::NoFileGiven);
        return false;
    }
    if (path.startsWith(QLatin1Char('/')) && !exists(path)) {
        setError(error, DesktopFailure::NotFound, path);
        return false;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        setError(error, DesktopFailure::ProgramMissing, QStringLiteral("xdg-open"));
        return false;
    }
    int err = 0;
    const UniqueFd reports =
        spawnReporting(encodeName(opener), {encodeName(path)}, QByteArray(), true, err);
    StartReport report;
    if (reports && awaitReport(reports.get(), g_openerWaitMs) &&
        readReport(reports.get(), report)) {
        if (report.kind == StartReport::Failed)
            err = report.value;
        else if (WIFEXITED(report.value) && WEXITSTATUS(report.value) == 0)
            return true;
    } else if (reports) {
        // Still running: where no desktop helper answers for it, xdg-open runs the
        // application it found in the foreground, so a long wait means it was opened.
        return true;
    }
    if (err != 0)
        setError(error, DesktopFailure::OpenFailed, path, err);
    else if (WIFEXITED(report.value))
        setError(error, DesktopFailure::OpenerExited, path, WEXITSTATUS(report.value));
    else
        setError(error, DesktopFailure::OpenerKilled, path, WTERMSIG(report.value));
    return false;
}

void setOpenerWaitLimit(int milliseconds)
{
    g_openerWaitMs = milliseconds;
}

bool openHelpPage(const QString& url, DesktopFailure* error)
{
    if (url.startsWith(QLatin1String("file://"))) {
        const QString encoded = url.mid(7).section(QLatin1Char('#'), 0, 0);
        const QString page = decodeName(QByteArray::fromPercentEncoding(encoded.toUtf8()));
        if (!exists(page)) {
            setError(error, DesktopFailure::HelpPageMissing, page);
            return false;
        }
    }
    return openWithDefaultApp(url, error);
}

bool isProgram(const QString& path)
{
    const QByteArray encoded = encodeName(path);
    UniqueFd fd(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(encoded.constData(), X_OK) != 0)
        return false;
    // As much of the start as the type database looks at.
    QByteArray head(16384, '\0');
    qsizetype got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd.get(), head.data() + got, size_t(head.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    head.truncate(got);
    // The name decides where it names a kind ("README.txt" is a text, whatever it
    // starts with); the content where it does not.
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(fileName(path), head);
    // Binaries. The scripting types derive from x-executable too, and so does JSON
    // (through JavaScript), but they are texts.
    if (type.inherits(QStringLiteral("application/x-sharedlib")) ||
        (type.inherits(QStringLiteral("application/x-executable")) &&
         !type.inherits(QStringLiteral("text/plain"))))
        return true;
    static const char* const scripts[] = {
        "application/x-shellscript", "text/x-python", "application/x-perl",
        "application/x-ruby",        "text/x-lua",    "application/x-awk"};
    for (const char* script : scripts)
        if (type.inherits(QLatin1String(script)))
            return true;
    // JavaScript itself, not the data kinds derived from it (JSON).
    return type.name() == QLatin1String("application/javascript") ||
           type.name() == QLatin1String("text/javascript");
}

bool startProgram(const QString& program, const QStringList& args, const QString& workingDir,
                  DesktopFailure* error)
{
    if (program.isEmpty()) {
        setError(error, DesktopFailure::NoProgramGiven);
        return false;
    }
    QString path = program;
    if (!program.contains(QLatin1Char('/'))) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            setError(error, DesktopFailure::ProgramMissing, program);
            return false;
        }
    }
    const QByteArray encoded = encodeName(path);
    struct stat st;
    if (::stat(encoded.constData(), &st) != 0) {
        setError(error, DesktopFailure::NotFound, program);
        return false;
    }
    const bool byName = !program.contains(QLatin1Char('/'));
    if (!S_ISREG(st.st_mode) || ::access(encoded.constData(), X_OK) != 0 ||
        (!byName && !isProgram(path)))
        return openWithDefaultApp(path, error);

    QList<QByteArray> encodedArgs;
    encodedArgs.reserve(args.size());
    for (const QString& a : args)
        encodedArgs.append(encodeName(a));
    int err = 0;
    if (spawnDetached(encoded, encodedArgs, encodeName(workingDir), err))
        return true;
    if (err == ENOEXEC) // executable bit but no program the kernel knows
        return openWithDefaultApp(path, error);
    setError(error, DesktopFailure::StartFailed, program, err);
    return false;
}

bool mountNetworkShare(const QString& url, DesktopFailure* error)
{
    return runGio({QStringLiteral("mount"), uncToUrl(url)}, error);
}

bool unmountNetworkShare(const QString& mountOrUrl, DesktopFailure* error)
{
    return runGio({QStringLiteral("mount"), QStringLiteral("-u"), uncToUrl(mountOrUrl)}, error);
}

bool unmountFuse(const QString& mountPoint, DesktopFailure* error)
{
    for (const QString& name : {QStringLiteral("fusermount3"), QStringLiteral("fusermount")}) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty())
            return runTool(name, program, {QStringLiteral("-u"), mountPoint}, error);
    }
    setError(error, DesktopFailure::ProgramMissing, QStringLiteral("fusermount3"));
    return false;
}

QString uncToUrl(const QString& text)
{
    if (!text.startsWith(QLatin1String("\\\\")) || text.size() < 3 || text[2] == QLatin1Char('\\'))
        return text;
    const QStringList parts = text.mid(2).split(QLatin1Char('\\'));
    QString url = QStringLiteral("smb://") + parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i)
        url += QLatin1Char('/') +
               QString::fromLatin1(QUrl::toPercentEncoding(parts[i], "!$&'()*+,;=:@"));
    return url;
}

} // namespace platform
