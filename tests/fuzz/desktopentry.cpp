// Desktop entries of the Send To folder: values, Exec lines split into arguments and the
// command lines they give for files. Each file is passed whole (never split, never two
// in one argument), a program run once per file gets its file, and no file's text ends
// up inside a shell's -c script, where its quotes and "$(...)" would be run.

#include "fuzzcheck.h"
#include "platform/clipboardfiles.h"
#include "platform/namecodec.h"
#include "platform/sendto.h"

#include <QCoreApplication>
#include <cstdlib>
#include <unistd.h>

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

void checkCommands(const QString& exec, const QStringList& given)
{
    const std::vector<QStringList> commands = platform::execCommands(exec, given);
    for (const QStringList& command : commands) {
        bool shell = false;
        for (qsizetype a = 0; a < command.size(); ++a) {
            const QString& arg = command[a];
            int whole = 0, owners = 0;
            for (const QString& f : given) {
                const int n = int(arg.count(f));
                whole += n;
                owners += n > 0;
            }
            FUZZ_CHECK(arg.count(Marker) == whole, "a file split or cut short in an argument");
            FUZZ_CHECK(owners <= 1, "two files merged into one argument");
            shell = shell || isShell(arg);
            if (shell && isScriptOption(arg) && a + 1 < command.size())
                FUZZ_CHECK(!command[a + 1].contains(Marker),
                           "a file's text inside a shell -c script");
        }
    }
    // A program run once per file gets that file.
    if (given.size() > 1 && commands.size() == size_t(given.size()))
        for (qsizetype i = 0; i < given.size(); ++i) {
            const QString uri = QString::fromLatin1(platform::fileUri(given[i]));
            bool found = false;
            for (const QString& arg : commands[size_t(i)])
                found = found || arg.contains(given[i]) || arg.contains(uri);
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
