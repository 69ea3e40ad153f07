/*
 * Runs the commands that need no window: runCommandLine takes the arguments after the program
 * name, leaves window options to the window and dispatches search, transfer, undo, --version and
 * --help, while any other call prints the help and gives code 2. search streams the matching paths
 * to the output in chunks. transfer reads a path list from the input, checks the target, the list
 * and the free space, and then runs Uebertragen with hooks that watch the signal flags, report
 * failures and draw progress. undo reverses the last journaled transfer. Every command writes only
 * to the descriptors in CommandLineIo and returns its exit code instead of exiting.
 */
#include "commandline.h"
#include "windowoptions.h"

#include "core/collectionlist.h"
#include "core/filecollector.h"
#include "core/listfile.h"
#include "core/transferengine.h"
#include "core/transferjournal.h"
#include "core/transferundo.h"
#include "info/installer.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/wholefile.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Printed in full after every usage error and on its own for --help or -h; the exit codes it lists
// are the ones the run functions below return.
const char HelpText[] =
    "Aufruf:\n"
    "  tobrin                      startet das Programmfenster\n"
    "  tobrin search [-0] VERZEICHNIS MASKE\n"
    "  tobrin transfer [--move] [--no-overwrite] [--rename] [--ignore-attributes]\n"
    "                  [--keep-structure] [--no-trash] [--jobs N] [-0]\n"
    "                  [--failed DATEI] ZIELVERZEICHNIS\n"
    "  tobrin undo\n"
    "  tobrin --version\n"
    "  tobrin --help\n"
    "\n"
    "search: gibt jede Datei unter VERZEICHNIS aus, deren Name auf MASKE passt (*\n"
    "  beliebig viele Zeichen, ? ein Zeichen, Groß-/Kleinschreibung egal; mehrere Masken\n"
    "  mit \";\" trennen, etwa \"*.jpg; *.png\", Leerzeichen um jede Maske zählen nicht),\n"
    "  in der Reihenfolge der Suche im Fenster: erst die Dateien eines Verzeichnisses,\n"
    "  dann jedes Unterverzeichnis vollständig. Eine Zeile je Pfad, mit -0 durch NUL\n"
    "  beendet; eine Datei, auf die mehrere Masken passen, einmal. Passt keine Datei,\n"
    "  bleibt die Ausgabe leer (Rückgabewert 0).\n"
    "\n"
    "transfer: liest die Dateiliste von der Standardeingabe (ein Pfad je Zeile, mit -0\n"
    "  durch NUL getrennt) und kopiert die Dateien nach ZIELVERZEICHNIS. Ein Pfad, der\n"
    "  mehrmals kommt, zählt einmal.\n"
    "  --move               verschieben statt kopieren\n"
    "  --no-overwrite       bestehende Dateien nicht überschreiben\n"
    "  --rename             gleichnamige Dateien umbenennen: eine Datei, deren Name am\n"
    "                       Ziel vergeben ist, bekommt den nächsten freien Namen\n"
    "                       \"NAME (2).EXT\", \"NAME (3).EXT\" …; nichts wird ersetzt\n"
    "  --ignore-attributes  Schreibschutz der Quelle für die Übertragung aufheben\n"
    "  --keep-structure     Verzeichnisstruktur unter dem Ziel erhalten\n"
    "  --no-trash           wo am Ziel kein Papierkorb angelegt werden kann, ersetzte\n"
    "                       Dateien endgültig löschen (sonst schlagen sie fehl)\n"
    "  --jobs N             N Dateien gleichzeitig kopieren (N ab 1); ohne die Option\n"
    "                       nach Ziel und Quelle: 8 auf Netzlaufwerken, sonst 1, auf\n"
    "                       Rechnern ab 4 Kernen und nicht drehenden Platten die\n"
    "                       halbe Kernzahl, höchstens 4. Reihenfolge der Liste und\n"
    "                       Meldungen bleiben dieselben\n"
    "  --failed DATEI       die nicht übertragenen Dateien in DATEI schreiben\n"
    "                       (im Format der Eingabe)\n"
    "  Eine Datei, die am Ziel mit denselben Bytes schon liegt, gilt als übertragen\n"
    "  (beim Verschieben geht die Quelle erst nach dem Vergleich). Eine ersetzte Datei\n"
    "  kommt in den Papierkorb des Ziellaufwerks, nicht endgültig weg.\n"
    "  Am Ende steht der Status auf der Standardausgabe, etwa\n"
    "  \"3 Dateien in /ziel/ kopiert, 2 bereits vorhanden\". Fortschritt erscheint auf der "
    "Standardfehler-\n"
    "  ausgabe, wenn sie ein Terminal ist, und jede nicht übertragene Datei mit ihrem\n"
    "  Grund (\"PFAD: Grund\"). Jede Zeile muss ein absoluter Pfad sein.\n"
    "  Eine Zeile in doppelten Anführungszeichen hält einen Pfad mit Escapes\n"
    "  (\\\\ \\\" \\n \\r \\t \\xHH für ein Byte): so schreibt \"Liste speichern…\"\n"
    "  im Fenster Pfade mit Zeilenumbruch, Steuerzeichen oder Bytes, die kein UTF-8\n"
    "  sind. Jede andere Zeile ist der Pfad, so wie er dasteht.\n"
    "  Strg+C hält nach der laufenden Datei an; die übrigen bleiben in der Liste.\n"
    "  Ein zweites Strg+C, SIGTERM oder SIGHUP bricht die laufende Datei sofort ab;\n"
    "  sie bleibt mit den übrigen in der Liste, am Ziel bleibt nichts von ihr.\n"
    "  Jede Übertragung (auch im Fenster) führt ein Journal, das undo liest.\n"
    "\n"
    "undo: macht die letzte Übertragung rückgängig, eine abgebrochene so weit, wie\n"
    "  sie gekommen war: Kopien werden gelöscht, verschobene Dateien kommen an ihren\n"
    "  alten Platz zurück, Dateien, die sie ersetzt hatte, aus dem Papierkorb an\n"
    "  ihren. Eine Datei bleibt, wo sie ist, wenn sie seit der Übertragung verändert\n"
    "  wurde, ihr alter Platz inzwischen belegt ist oder bei einer Kopie die Quelle\n"
    "  fehlt; jede solche Datei steht mit ihrem Grund auf der Standardfehlerausgabe.\n"
    "  Danach ist das Journal gelöscht: ein zweites undo meldet \"Nichts rückgängig\n"
    "  zu machen\" (Rückgabewert 0).\n"
    "\n"
    "Rückgabewert: 0 alles übertragen bzw. rückgängig gemacht, 1 Dateien\n"
    "  fehlgeschlagen, angehalten oder beim undo geblieben,\n"
    "  2 abgelehnt (leere Liste, zu wenig Platz, kein oder leeres Zielverzeichnis,\n"
    "  VERZEICHNIS der Suche nicht lesbar, falscher Aufruf), 128 + Signalnummer nach\n"
    "  einem sofortigen Abbruch (130 Strg+C, 143 SIGTERM, 129 SIGHUP).\n";

using platform::writeAll;

// Encodes with the same codec used for path names, not with toUtf8, and appends one newline.
void say(int fd, const QString& text)
{
    writeAll(fd, platform::encodeName(text) + '\n');
}

// Every argument error goes to the error descriptor with the program name in front, followed by a
// blank line and the full help, and gives exit code 2.
int usageError(const CommandLineIo& io, const QByteArray& what)
{
    writeAll(io.err, "tobrin: " + what + "\n\n" + HelpText);
    return 2;
}

QByteArray readAll(int fd)
{
    // What could be read before an error is taken, as before.
    QByteArray data;
    platform::readToEnd(fd, data);
    return data;
}

// Starts with a PATH_MAX buffer and doubles it for as long as getcwd reports ERANGE; any other
// failure, such as a removed working directory, falls back to the root. The result ends at the NUL
// that getcwd wrote.
QByteArray currentDirectory()
{
    QByteArray buffer(PATH_MAX, '\0');
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE)
            return QByteArrayLiteral("/");
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.constData());
}

// A path argument as a full path: relative ones below the current directory.
QByteArray absolute(const QByteArray& path, QByteArray& cwd)
{
    if (path.startsWith('/'))
        return path;
    // The working directory is looked up only when a relative path needs it and is kept in cwd
    // with a trailing slash; for example cwd /home/a and path x give /home/a/x.
    if (cwd.isEmpty()) {
        cwd = currentDirectory();
        if (!cwd.endsWith('/'))
            cwd += '/';
    }
    return cwd + path;
}

// A directory argument as the full directory path the status text names: absolute,
// single slashes, ending in "/". "." and ".." are resolved by the file system itself,
// since a step back over a link does not lead where the text suggests.
QString directoryArgument(const QByteArray& arg)
{
    QByteArray cwd;
    QByteArray path = absolute(arg, cwd);
    // Only a path with a literal . or .. step goes through realpath; when realpath fails, for
    // example because the directory does not exist, the path is kept as written.
    bool dots = false;
    for (const QByteArray& step : path.split('/'))
        dots = dots || step == "." || step == "..";
    if (dots) {
        if (char* real = ::realpath(path.constData(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    QByteArray clean;
    clean.reserve(path.size() + 1);
    // Collapses runs of slashes and adds a final slash, so //a///b becomes /a/b/.
    for (char c : path)
        if (c != '/' || !clean.endsWith('/'))
            clean += c;
    if (!clean.endsWith('/'))
        clean += '/';
    return platform::decodeName(clean);
}

// ---- search ------------------------------------------------------------------------

int runSearch(const QList<QByteArray>& args, const CommandLineIo& io)
{
    // Options count only before --; a lone - is positional, and -0 may appear anywhere before --.
    bool nul = false;
    bool optionsEnd = false;
    QList<QByteArray> positional;
    for (const QByteArray& arg : args) {
        if (!optionsEnd && arg == "--")
            optionsEnd = true;
        else if (!optionsEnd && arg == "-0")
            nul = true;
        else if (!optionsEnd && arg.startsWith('-') && arg.size() > 1)
            return usageError(io, "unbekannte Option " + arg);
        else
            positional.append(arg);
    }
    if (positional.size() != 2)
        return usageError(io, "search erwartet VERZEICHNIS und MASKE");

    const char end = nul ? '\0' : '\n';
    QByteArray out;
    const bool read =
        SucheDateienStream(platform::encodeName(directoryArgument(positional[0])),
                           platform::decodeName(positional[1]), [&](const QByteArray& path) {
                               out += path;
                               out += end;
                               // Paths are collected and written once 64 KiB (1 << 16 bytes) have
                               // gathered, so a large tree neither needs one write per path nor
                               // holds every path until the end.
                               if (out.size() >= (1 << 16)) {
                                   writeAll(io.out, out);
                                   out.clear();
                               }
                           });
    // A failed walk that leaves no error number is reported as ENOTDIR, so the message always
    // carries a reason; the exit code is 2.
    if (!read) {
        const int error = platform::lastError();
        writeAll(io.err, "tobrin: " + positional[0] + ": " +
                             platform::errorText(error ? error : ENOTDIR).toUtf8() + '\n');
        return 2;
    }
    writeAll(io.out, out);
    return 0;
}

// ---- transfer ----------------------------------------------------------------------

// The first SIGINT asks to stop after the current file; a second one, SIGTERM or SIGHUP
// stops the current file at once (it stays listed, nothing is left of it).
volatile sig_atomic_t g_interrupted = 0;
// Holds the number of the signal that asks for an immediate stop, 0 while none has; fileProgress
// returns false once it is set, and runTransfer turns it into exit code 128 plus that number.
volatile sig_atomic_t g_stopSignal = 0;

// A first SIGINT only sets g_interrupted; any later SIGINT, and every SIGTERM or SIGHUP, also
// records the signal. For example Ctrl+C twice leaves SIGINT (2) in g_stopSignal, so the run exits
// with 130.
void onInterrupt(int signal)
{
    if (signal != SIGINT || g_interrupted)
        g_stopSignal = signal;
    g_interrupted = 1;
}

// Installs onInterrupt for SIGINT, SIGTERM and SIGHUP for as long as it lives and puts the
// previous handlers back when destroyed; the constructor clears both flags, so no request from an
// earlier run carries over.
class InterruptGuard
{
public:
    InterruptGuard()
    {
        g_interrupted = 0;
        g_stopSignal = 0;
        struct sigaction action = {};
        action.sa_handler = onInterrupt;
        // SA_RESTART lets a read or write cut short by the signal resume instead of failing with
        // EINTR; the handler only sets flags that the transfer polls.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < Signals; ++i)
            ::sigaction(SignalList[i], &action, &m_previous[i]);
    }
    ~InterruptGuard()
    {
        for (int i = 0; i < Signals; ++i)
            ::sigaction(SignalList[i], &m_previous[i], nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    static constexpr int Signals = 3;
    static constexpr int SignalList[Signals] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previous[Signals] = {};
};

// Links the transfer engine to the terminal: it answers the engine from the signal flags and the
// --no-trash choice, counts removed lines and finished files, and draws a progress line on the
// error descriptor only when that is a terminal.
class CommandLineHooks : public TransferHooks
{
public:
    CommandLineHooks(const CollectionList& list, const CommandLineIo& io, bool withoutTrash)
        : m_list(list), m_io(io), m_progress(::isatty(io.err) == 1), m_withoutTrash(withoutTrash)
    {
        m_shown.start();
    }
    ~CommandLineHooks() override { clearProgress(); }
    CommandLineHooks(const CommandLineHooks&) = delete;
    CommandLineHooks& operator=(const CommandLineHooks&) = delete;

    // aborted turns true after any handled signal, which ends the run after the current file;
    // fileProgress returning false ends the current file itself, and only a second SIGINT, a
    // SIGTERM or a SIGHUP causes that.
    bool aborted() override { return g_interrupted != 0; }
    bool replaceWithoutTrash(const QString&) override { return m_withoutTrash; }
    bool fileProgress(qint64, qint64) override { return g_stopSignal == 0; }
    void lineRemoved(int) override { ++m_transferred; }
    // The progress line is erased first so the failure message starts at the left edge; because
    // m_drawn is then false, the next afterFile redraws at once.
    void lineFailed(int, const QString& line, const QString& reason) override
    {
        clearProgress();
        writeAll(m_io.err, platform::encodeName(line) + ": " + reason.toUtf8() + '\n');
    }
    void afterFile() override
    {
        ++m_done;
        if (m_io.afterFile)
            m_io.afterFile();
        // Redraws at most every 100 ms, and always the first time after a clear. Failed files are
        // those finished but not removed, and open is the list size minus those failed lines,
        // which stay listed: 10 done, 8 removed and 50 lines left give 8 transferred, 2 failed, 48
        // open. The carriage return and the erase-to-end-of-line sequence keep a shorter text from
        // leaving remnants.
        if (m_progress && (!m_drawn || m_shown.elapsed() >= 100)) {
            m_shown.restart();
            const int failed = m_done - m_transferred;
            writeAll(m_io.err, QStringLiteral("\r%1 übertragen, %2 fehlgeschlagen, %3 offen\x1b[K")
                                   .arg(m_transferred)
                                   .arg(failed)
                                   .arg(m_list.count() - failed)
                                   .toUtf8());
            m_drawn = true;
        }
    }

private:
    // Erases only a progress line that is actually on screen; the destructor calls it too, so what
    // follows a run starts on a clean line.
    void clearProgress()
    {
        if (m_progress && m_drawn)
            writeAll(m_io.err, "\r\x1b[K");
        m_drawn = false;
    }

    // Both references must outlive the hooks, which holds because runTransfer creates the hooks in
    // a nested scope after the list exists.
    const CollectionList& m_list;
    const CommandLineIo& m_io;
    const bool m_progress;
    const bool m_withoutTrash;
    bool m_drawn = false;
    int m_done = 0;
    int m_transferred = 0;
    QElapsedTimer m_shown;
};

QStringList readList(const CommandLineIo& io, bool nul)
{
    const QByteArray data = readAll(io.in);
    // Lines are taken as they are (or as the quoted path of a list file): one that is
    // no plain absolute path (relative, with empty, "." or ".." steps, or with a NUL
    // from the \x00 escape) fails in the transfer and stays listed, rather than naming
    // a file of the current directory or another file than it says.
    if (!nul)
        return parseListFile(data);
    // With -0 the input is split at each NUL and empty pieces are dropped, so a trailing NUL or
    // doubled separators add no lines; names are decoded without any quote or escape handling.
    QStringList lines;
    for (const QByteArray& line : data.split('\0'))
        if (!line.isEmpty())
            lines.append(platform::decodeName(line));
    return lines;
}

// Writes the remaining lines in the format they were read in: NUL-terminated raw names with -0,
// otherwise the list file text, so the file can be given to transfer again.
bool writeList(const QByteArray& file, const CollectionList& list, bool nul)
{
    QByteArray data;
    if (nul) {
        for (int i = 0, n = list.count(); i < n; ++i) {
            data += platform::encodeName(list.line(i));
            data += '\0';
        }
    } else {
        data = listFileText(list.lines());
    }
    // A file of its own is replaced in one step and is on the disk before the run reports;
    // a pipe or /dev/stdout is written as a shell redirection would.
    const QString path = platform::decodeName(file);
    platform::FileInfo info;
    // A path that does not exist yet counts as a regular file and is written atomically; a path
    // that cannot be examined for any other reason is written in place.
    const bool regular =
        platform::statPath(path, info) ? S_ISREG(info.mode) : platform::lastError() == ENOENT;
    return regular ? platform::writeFileAtomically(path, data)
                   : platform::writeFileInPlace(path, data);
}

// Exit codes: 2 for an argument error or a refusal, 0 when the list ends empty, 1 when lines
// remain or a first Ctrl+C stopped the run, and 128 plus the signal after an immediate stop.
int runTransfer(const QList<QByteArray>& args, const CommandLineIo& io)
{
    TransferOptions options;
    bool nul = false;
    bool optionsEnd = false;
    QByteArray failedFile;
    bool failedWanted = false;
    bool withoutTrash = false;
    QList<QByteArray> positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray& arg = args[i];
        // A lone - and everything after -- are positional; options and positional arguments may be
        // mixed in any order.
        if (optionsEnd || !arg.startsWith('-') || arg.size() == 1) {
            positional.append(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--move") {
            options.copy = false;
        } else if (arg == "--no-overwrite") {
            options.noOverwrite = true;
        } else if (arg == "--rename") {
            options.renameSameNames = true;
        } else if (arg == "--no-trash") {
            withoutTrash = true;
        } else if (arg == "--ignore-attributes") {
            options.ignoreAttributes = true;
        } else if (arg == "--keep-structure") {
            options.keepStructure = true;
        } else if (arg == "-0") {
            nul = true;
        } else if (arg == "--jobs" || arg.startsWith("--jobs=")) {
            // Accepts --jobs N and --jobs=N; besides what toInt rejects, a leading + and any space
            // are refused, and 0 fails the lower bound.
            QByteArray value;
            if (arg == "--jobs") {
                if (++i == args.size())
                    return usageError(io, "--jobs erwartet eine Zahl ab 1");
                value = args[i];
            } else {
                value = arg.mid(7);
            }
            bool ok = false;
            const int jobs = value.toInt(&ok);
            if (!ok || jobs < 1 || value.startsWith('+') || value.contains(' '))
                return usageError(io, "--jobs erwartet eine Zahl ab 1: " + value);
            options.jobs = jobs;
        } else if (arg == "--failed") {
            if (++i == args.size())
                return usageError(io, "--failed erwartet eine DATEI");
            failedFile = args[i];
            failedWanted = true;
        } else if (arg.startsWith("--failed=")) {
            failedFile = arg.mid(9);
            failedWanted = true;
        } else {
            return usageError(io, "unbekannte Option " + arg);
        }
    }
    if (positional.size() != 1)
        return usageError(io, "transfer erwartet ein ZIELVERZEICHNIS");
    // --failed= with nothing after it is an error, not a write to an empty path.
    if (failedWanted && failedFile.isEmpty())
        return usageError(io, "--failed erwartet eine DATEI");

    CollectionList list;
    list.appendBatch(readList(io, nul));

    // The list that stays is recorded on every way out, refusals included.
    auto finish = [&](int rc) {
        if (failedWanted && !writeList(failedFile, list, nul)) {
            writeAll(io.err, "tobrin: " + failedFile + ": " + std::strerror(errno) + "\n");
            return rc == 0 ? 1 : rc;
        }
        return rc;
    };
    // Carriage returns in the message become newlines; the code is 2, and since no file has been
    // transferred yet, the failed list receives every line read.
    auto refuse = [&](QString text) {
        say(io.err, text.replace(QLatin1Char('\r'), QLatin1Char('\n')));
        return finish(2);
    };

    // An empty argument is an unset variable, never the current directory.
    if (positional[0].isEmpty())
        return refuse(QStringLiteral("tobrin: ZIELVERZEICHNIS ist leer"));
    const QString target = directoryArgument(positional[0]);
    if (!platform::isDirectory(target))
        return refuse(TextKeinZiel);
    if (list.isEmpty())
        return refuse(TextListeLeer);
    const SpaceCheck space = checkFreeSpace(list, target, !options.copy);
    if (!space.passes)
        return refuse(space.refusalText());

    // Until the failed list is written: a second Ctrl+C must not end the program first.
    const InterruptGuard interrupt;
    // The journal reaches the engine through options, so each step is recorded for undo; a journal
    // error is reported but does not change the exit code.
    TransferJournal journal;
    options.journal = &journal;
    TransferResult result;
    {
        // The hooks get their own scope so that their destructor erases the progress line before
        // the journal error, the summary or the status is printed.
        CommandLineHooks hooks(list, io, withoutTrash);
        result = Uebertragen(list, target, options, hooks);
    }
    journal.finish();
    if (journal.failed())
        say(io.err, QStringLiteral("tobrin: ") + journal.errorText());
    if (result.aborted) {
        // After a first Ctrl+C alone g_stopSignal is still 0, giving Angehalten and code 1; an
        // immediate stop gives Abgebrochen and 128 plus the signal, so SIGTERM (15) gives 143.
        const int signal = g_stopSignal;
        say(io.err, QStringLiteral("%1: %2 Dateien übertragen, %3 bleiben in der Liste")
                        .arg(signal ? QStringLiteral("Abgebrochen") : QStringLiteral("Angehalten"))
                        .arg(result.transferred)
                        .arg(list.count()));
        return finish(signal ? 128 + signal : 1);
    }
    say(io.out, result.statusText);
    // Success means no line stayed listed: any failed line makes the code 1, even though the
    // status is still printed.
    return finish(list.isEmpty() ? 0 : 1);
}

// ---- undo --------------------------------------------------------------------------

int runUndo(const QList<QByteArray>& args, const CommandLineIo& io)
{
    // Problems go to the error descriptor and the summary to the output; the code is 0 only when
    // the result reports itself complete.
    if (!args.isEmpty())
        return usageError(io, "undo erwartet keine Argumente");
    const UndoResult result = undoLastTransfer();
    for (const QString& problem : result.problems)
        say(io.err, problem);
    for (const QString& line : result.summaryLines())
        say(io.out, line);
    return result.complete() ? 0 : 1;
}

} // namespace

// No arguments, or a first argument that isWindowOption accepts, leave the run to the window.
bool commandLineHandles(const QList<QByteArray>& args)
{
    return !args.isEmpty() && !isWindowOption(args.first().constData());
}

// handled is set before anything else, so a caller that gets 0 back can tell whether to start the
// window. --version, --help and -h count only with nothing after them; otherwise they end in the
// unknown-call error with code 2.
int runCommandLine(const QList<QByteArray>& args, const CommandLineIo& io, bool& handled)
{
    handled = commandLineHandles(args);
    if (!handled)
        return 0;
    const QByteArray& command = args.first();
    const QList<QByteArray> rest = args.mid(1);
    if (command == "search")
        return runSearch(rest, io);
    if (command == "transfer")
        return runTransfer(rest, io);
    if (command == "undo")
        return runUndo(rest, io);
    if (command == "--version" && rest.isEmpty()) {
        QString version;
        installer::VersionText(version);
        writeAll(io.out, "Tobrin " + version.toUtf8() + '\n');
        return 0;
    }
    if ((command == "--help" || command == "-h") && rest.isEmpty()) {
        writeAll(io.out, HelpText);
        return 0;
    }
    return usageError(io, "unbekannter Aufruf " + command);
}

// Drops argv[0] and runs with a default-constructed CommandLineIo.
int runCommandLine(int argc, char** argv, bool& handled)
{
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.append(QByteArray(argv[i]));
    return runCommandLine(args, CommandLineIo{}, handled);
}
