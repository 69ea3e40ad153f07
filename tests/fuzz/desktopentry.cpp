// Desktop entries of the Send To folder: values, Exec lines split into arguments and the
// command lines they give for files. Each file is passed whole (never split, never two
// in one argument), a program run once per file gets its file, and a file's text stands
// in a shell's -c script only quoted for the shell, where its quotes and "$(...)" are
// read as a name.

#include "fuzzcheck.h"
#include "platform/clipboardfiles.h"
#include "platform/namecodec.h"
#include "platform/sendto.h"

#include <QCoreApplication>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// U+E000 (private use) starts every file and is taken out of the Exec line, so that
// each occurrence in a command belongs to a file.
const QChar Marker(0xE000);

const QStringList& files()
{
    static const QStringList list = {
        QStringLiteral("/tmp/") + Marker + QStringLiteral("0 a'b\"c$(touch x)`id`;d\\e %f"),
        QStringLiteral("/tmp/") + Marker + QStringLiteral("1 %U %% \n-x"),
        QStringLiteral("/") + Marker + QStringLiteral("2"),
    };
    return list;
}

// A text in single quotes, as a shell reads it back as one word.
QString shellQuoted(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

bool isShell(const QString& program)
{
    static const QStringList shells = {QStringLiteral("sh"),   QStringLiteral("bash"),
                                       QStringLiteral("dash"), QStringLiteral("zsh"),
                                       QStringLiteral("ksh"),  QStringLiteral("mksh"),
                                       QStringLiteral("ash"),  QStringLiteral("fish")};
    return shells.contains(program.section(QLatin1Char('/'), -1));
}

// "-c", "-ec", "-lc", ...: the option that makes the next argument a script.
bool isScriptOption(const QString& arg)
{
    if (arg.size() < 2 || arg[0] != QLatin1Char('-') || arg[1] == QLatin1Char('-'))
        return false;
    for (qsizetype i = 1; i < arg.size(); ++i)
        if (!arg[i].isLetter())
            return false;
    return arg.contains(QLatin1Char('c'));
}

// Whether every file code of the Exec line stands inside double quotes. A code outside
// quotes within a script's word is the entry's own choice: it gives the name as it is,
// as GLib's launcher does.
bool codesAllQuoted(const QString& exec)
{
    // The line's characters without its quotes, each with whether it stood in quotes;
    // a code counts as quoted when either of its two characters did.
    QString text;
    std::vector<bool> quoted;
    bool inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes && c == QLatin1Char('\\') && i + 1 < exec.size() &&
            QStringLiteral("\"`$\\").contains(exec[i + 1]))
            ++i;
        text += exec[i];
        quoted.push_back(inQuotes);
    }
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('%'))
            continue;
        const bool codeQuoted = quoted[size_t(i)] || quoted[size_t(i) + 1];
        if (!codeQuoted && QStringLiteral("fFuU").contains(text[i + 1]))
            return false;
        ++i;
    }
    return true;
}

void checkCommands(const QString& exec, const QStringList& given)
{
    const bool scriptsChecked = codesAllQuoted(exec);
    const std::vector<QStringList> commands = platform::execCommands(exec, given);
    for (const QStringList& command : commands) {
        bool shell = false;
        for (qsizetype a = 0; a < command.size(); ++a) {
            const QString& arg = command[a];
            // Each file stands whole: as it is, or quoted for the shell (in a script,
            // where several may stand side by side).
            int whole = 0, rawOwners = 0;
            bool quotedAny = false;
            for (const QString& f : given) {
                QString rest = arg;
                const int quoted = int(rest.count(shellQuoted(f)));
                rest.remove(shellQuoted(f));
                const int raw = int(rest.count(f));
                whole += quoted + raw;
                rawOwners += raw > 0;
                quotedAny = quotedAny || quoted > 0;
            }
            FUZZ_CHECK(arg.count(Marker) == whole, "a file split or cut short in an argument");
            // Files quoted for the shell may stand side by side (a script's list); as
            // they are, each argument holds one file at the most.
            FUZZ_CHECK(quotedAny || rawOwners <= 1, "two files merged into one argument");
            shell = shell || isShell(arg);
            if (scriptsChecked && shell && isScriptOption(arg) && a + 1 < command.size()) {
                // A file may stand in the script only quoted for the shell.
                QString script = command[a + 1];
                for (const QString& f : given) {
                    script.remove(shellQuoted(f));
                    script.remove(shellQuoted(QString::fromLatin1(platform::fileUri(f))));
                }
                FUZZ_CHECK(!script.contains(Marker),
                           "a file's text not quoted for the shell inside a -c script");
            }
        }
    }
    // A program run once per file gets that file.
    if (given.size() > 1 && commands.size() == size_t(given.size()))
        for (qsizetype i = 0; i < given.size(); ++i) {
            const QString uri = QString::fromLatin1(platform::fileUri(given[i]));
            bool found = false;
            for (const QString& arg : commands[size_t(i)])
                found = found || arg.contains(given[i]) || arg.contains(uri) ||
                        arg.contains(shellQuoted(given[i])) || arg.contains(shellQuoted(uri));
            FUZZ_CHECK(found, "a program run once per file without its file");
        }
}

QString entryFile()
{
    static QString path;
    if (path.isEmpty()) {
        std::string dir = tempFolder();
        path = QString::fromStdString(dir) + QStringLiteral("/entry.desktop");
        static const QByteArray folder = QByteArray::fromStdString(dir);
        std::atexit([] {
            ::unlink((folder + "/entry.desktop").constData());
            ::rmdir(folder.constData());
        });
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzzBytes(data, size);

    for (const char* locale : {"", "de", "de_DE.UTF-8@euro"})
        for (const char* key : {"Name", "Icon", "Type", "URL"})
            platform::desktopEntryValue(text, QLatin1String(key), QLatin1String(locale));

    // The Exec line of the entry, and the whole input as an Exec line.
    QString exec = platform::desktopEntryValue(text, QStringLiteral("Exec"));
    QString raw = platform::decodeName(text);
    for (QString* line : {&exec, &raw}) {
        line->remove(Marker);
        platform::splitExec(*line);
        checkCommands(*line, files().mid(0, 1));
        checkCommands(*line, files());
    }

    // The same text as a file of the Send To folder.
    const QString path = entryFile();
    FILE* f = std::fopen(platform::encodeName(path).constData(), "wb");
    FUZZ_CHECK(f, "cannot write the entry file");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const platform::Shortcut s = platform::readShortcut(path);
    if (s.kind == platform::Shortcut::Link)
        FUZZ_CHECK(s.target.startsWith(QLatin1Char('/')) && !s.target.contains(QChar(0)),
                   "a link entry whose target is no path");
    if (s.kind == platform::Shortcut::Application)
        FUZZ_CHECK(!s.exec.trimmed().isEmpty(), "an application entry without a program");
    return 0;
}
