/*
 * Reads the shortcuts in a folder of desktop entries and symbolic links, and starts the programs
 * they name with given files. Entries are read through keyFileGroup, with localised keys tried in
 * the order localeKeys gives and values unescaped by unescapeValue; links are resolved with
 * realpath and given an icon from their target. sendToEntries lists a folder for display and
 * readShortcut reads one shortcut for use. startApplication turns a shortcut's Exec line into
 * commands through execCommands, which splits the line with parseExec and expands its file codes,
 * and then starts each command.
 */
#include "sendto.h"

#include "clipboardfiles.h"
#include "desktop.h"
#include "filesystem.h"
#include "keyfile.h"
#include "namecodec.h"
#include "wholefile.h"

#include <QHash>
#include <QMimeDatabase>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace platform {

namespace {

// Undoes the key file escapes \s, \n, \t, \r and \\; any other backslash pair stays as it is, and
// a backslash at the very end is kept on its own. So a\sb gives "a b", while \" stays \" for
// parseExec to unquote.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar e = value[++i];
        if (e == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (e == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + e; // kept for the Exec quoting to read
    }
    return out;
}

// The keys of the [Desktop Entry] group, raw values.
QHash<QString, QString> desktopGroup(const QByteArray& text)
{
    return keyFileGroup(text, QStringLiteral("Desktop Entry"));
}

// The locale keys to try, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang. The encoding (".UTF-8") is no part of them.
QStringList localeKeys(QString locale)
{
    QStringList out;
    QString modifier;
    // For "de_DE.UTF-8@euro" the modifier "@euro" is split off first, then ".UTF-8" is cut,
    // leaving "de_DE" and the keys de_DE@euro, de_DE, de@euro, de.
    const qsizetype at = locale.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = locale.mid(at);
        locale.truncate(at);
    }
    const qsizetype dot = locale.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        locale.truncate(dot);
    // "de-DE" is treated like "de_DE".
    locale.replace(QLatin1Char('-'), QLatin1Char('_'));
    // "C", "POSIX" or an empty locale give no keys, so only the unlocalised key is read.
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        return out;
    const QString lang = locale.section(QLatin1Char('_'), 0, 0);
    const bool hasCountry = locale.contains(QLatin1Char('_'));
    if (hasCountry && !modifier.isEmpty())
        out << locale + modifier;
    if (hasCountry)
        out << locale;
    if (!modifier.isEmpty())
        out << lang + modifier;
    out << lang;
    return out;
}

QString localisedValue(const QHash<QString, QString>& keys, const QString& key,
                       const QString& locale)
{
    // Key[l] is tried for each l in localeKeys order. The plain key is the fallback, and a key
    // that is missing altogether gives an empty string.
    for (const QString& l : localeKeys(locale)) {
        const auto it = keys.find(key + QLatin1Char('[') + l + QLatin1Char(']'));
        if (it != keys.end())
            return unescapeValue(it.value());
    }
    return unescapeValue(keys.value(key));
}

bool isDesktopFile(const QString& name)
{
    return name.endsWith(QLatin1String(".desktop"));
}

// The final target of a symbolic link, or empty when it dangles.
QString resolvedLink(const QString& path)
{
    // realpath follows every link on the path; any failure of it, a dangling link among them,
    // gives an empty target.
    char buffer[PATH_MAX];
    if (!::realpath(encodeName(path).constData(), buffer))
        return {};
    return decodeName(QByteArray(buffer));
}

QString iconForTarget(const QString& target)
{
    // Folders and executable regular files get fixed icon names, and other files get the icon of
    // the MIME type their extension gives, without reading the file; a target that cannot be
    // stat'ed gets no icon.
    FileInfo info;
    if (!statPath(target, info))
        return {};
    if (info.isDir())
        return QStringLiteral("folder");
    if (S_ISREG(info.mode) && (info.mode & 0111))
        return QStringLiteral("application-x-executable");
    return QMimeDatabase().mimeTypeForFile(target, QMimeDatabase::MatchExtension).iconName();
}

Shortcut readDesktopShortcut(const QString& path, const QString& locale)
{
    Shortcut s;
    QByteArray text;
    // An unreadable file, or one without a [Desktop Entry] group, gives the Shortcut as
    // default-constructed.
    if (!readWholeFile(path, text))
        return s;
    const QHash<QString, QString> keys = desktopGroup(text);
    if (keys.isEmpty())
        return s;
    s.name = localisedValue(keys, QStringLiteral("Name"), locale);
    s.icon = localisedValue(keys, QStringLiteral("Icon"), locale);
    const QString type = keys.value(QStringLiteral("Type"));
    // Only an Application with a non-blank Exec, or a Link whose URL gives a path, gets a kind;
    // any other type keeps just its name and icon.
    if (type == QLatin1String("Application")) {
        s.exec = unescapeValue(keys.value(QStringLiteral("Exec")));
        s.workingDir = unescapeValue(keys.value(QStringLiteral("Path")));
        if (!s.exec.trimmed().isEmpty())
            s.kind = Shortcut::Application;
    } else if (type == QLatin1String("Link")) {
        // An empty result of pathFromUri leaves the kind unset.
        s.target = pathFromUri(unescapeValue(keys.value(QStringLiteral("URL"))).toUtf8());
        if (!s.target.isEmpty())
            s.kind = Shortcut::Link;
    }
    return s;
}

} // namespace

QString sendToFolder()
{
    return specialFolderPath(9);
}

QString desktopEntryValue(const QByteArray& text, const QString& key, const QString& locale)
{
    return localisedValue(desktopGroup(text), key, locale);
}

Shortcut readShortcut(const QString& path, const QString& locale)
{
    FileInfo self;
    // lstat is used so that a link is seen as a link and not as its target; a path that cannot be
    // read this way gives an empty Shortcut.
    if (!lstatPath(path, self))
        return {};
    const QString name = fileName(path);
    // Names ending in ".desktop" are read as desktop entries; any other file counts only when it
    // is a symbolic link.
    if (isDesktopFile(name))
        return readDesktopShortcut(path, locale);
    Shortcut s;
    if (!self.isLink)
        return s;
    s.target = resolvedLink(path);
    if (s.target.isEmpty())
        return s;
    s.kind = Shortcut::Link;
    s.name = name;
    s.icon = iconForTarget(s.target);
    return s;
}

std::vector<SendToEntry> sendToEntries(const QString& folder, const QString& locale)
{
    const QString dir = folder.isEmpty() ? sendToFolder() : folder;
    std::vector<FileInfo> listing;
    std::vector<SendToEntry> entries;
    if (dir.isEmpty() || !listDirectory(dir, listing))
        return entries;
    // The names are compared as encoded bytes, so the order is that of the bytes on disk and does
    // not depend on locale collation.
    std::sort(listing.begin(), listing.end(), [](const FileInfo& a, const FileInfo& b) {
        return encodeName(a.name) < encodeName(b.name);
    });
    // The folder works with or without a trailing slash.
    const QString base = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    for (const FileInfo& info : listing) {
        const QString path = base + info.name;
        if (isDesktopFile(info.name)) {
            QByteArray text;
            if (!readWholeFile(path, text))
                continue;
            const QHash<QString, QString> keys = desktopGroup(text);
            const QString type = keys.value(QStringLiteral("Type"));
            // Entries with Hidden=true and types other than Application and Link are left out, as
            // is any .desktop file that cannot be read.
            if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
                (type != QLatin1String("Application") && type != QLatin1String("Link")))
                continue;
            SendToEntry e{path, localisedValue(keys, QStringLiteral("Name"), locale),
                          localisedValue(keys, QStringLiteral("Icon"), locale)};
            // Without a Name, the file name minus ".desktop" (8 characters) is shown:
            // "mail.desktop" gives "mail".
            if (e.name.isEmpty())
                e.name = info.name.chopped(8);
            // A Link without an Icon takes its target's icon; an Application without one keeps an
            // empty icon.
            if (e.iconName.isEmpty() && type == QLatin1String("Link"))
                e.iconName = iconForTarget(
                    pathFromUri(unescapeValue(keys.value(QStringLiteral("URL"))).toUtf8()));
            entries.push_back(std::move(e));
        } else if (info.isLink) {
            const QString target = resolvedLink(path);
            if (target.isEmpty())
                continue;
            entries.push_back({path, info.name, iconForTarget(target)});
        }
    }
    return entries;
}

namespace {

// One Exec argument with, for each of its characters, whether it stood in double quotes.
struct ExecArgument
{
    QString text;
    std::vector<bool> quoted;
};

std::vector<ExecArgument> parseExec(const QString& exec)
{
    std::vector<ExecArgument> args;
    ExecArgument current;
    bool inArg = false;
    bool quoted = false;
    const auto add = [&current](QChar c, bool q) {
        current.text += c;
        current.quoted.push_back(q);
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                const QChar e = exec[i + 1];
                if (e == QLatin1Char('"') || e == QLatin1Char('`') || e == QLatin1Char('$') ||
                    e == QLatin1Char('\\')) {
                    add(e, true);
                    ++i;
                    continue;
                }
            }
            if (c == QLatin1Char('"'))
                quoted = false;
            else
                add(c, true);
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArg)
                args.push_back(std::move(current));
            current = {};
            inArg = false;
            continue;
        }
        // Outside quotes a backslash has no special meaning here and is kept as it is.
        inArg = true;
        if (c == QLatin1Char('"'))
            quoted = true;
        else
            add(c, false);
    }
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

// A word the shell reads back as text exactly: in single quotes, a ' as '\''.
QString shellQuoted(QString text)
{
    // it's gives 'it'\''s': the quote closes, an escaped ' follows, and a new quote opens.
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The files (paths or URIs) a field code stands for, as the text inside a quoted
// argument: each quoted for the shell, separated by blanks. A quoted argument is most
// often a script for "sh -c", which must read every name as a name.
QString quotedList(const QStringList& items)
{
    QStringList out;
    for (const QString& item : items)
        out += shellQuoted(item);
    return out.join(QLatin1Char(' '));
}

QStringList fileUris(const QStringList& files)
{
    QStringList out;
    for (const QString& f : files)
        out += QString::fromLatin1(fileUri(f));
    return out;
}

} // namespace

QStringList splitExec(const QString& exec)
{
    QStringList out;
    for (const ExecArgument& a : parseExec(exec))
        out += a.text;
    return out;
}

// Builds the argument lists to start for files. An argument that is exactly an unquoted %F or %U
// becomes one argument per file; any other code is replaced inside its argument's text, %% gives
// %, and unknown codes vanish.
std::vector<QStringList> execCommands(const QString& exec, const QStringList& files)
{
    const std::vector<ExecArgument> args = parseExec(exec);
    // Which file codes the line holds decides how often the program runs.
    bool single = false;
    // %% is skipped as a pair, so %%f does not count as a code.
    for (const ExecArgument& a : args)
        for (qsizetype i = 0; i + 1 < a.text.size(); ++i)
            if (a.text[i] == QLatin1Char('%')) {
                const QChar code = a.text[++i];
                single = single || code == QLatin1Char('f') || code == QLatin1Char('u');
            }
    // With "prog %f" and the files a and b there are two runs, [prog, a] and [prog, b]; with %F,
    // or with a single file, there is one run.
    const int runs = single && files.size() > 1 ? int(files.size()) : 1;

    std::vector<QStringList> commands;
    for (int run = 0; run < runs; ++run) {
        // When the program runs once per file, run picks the file. Otherwise a %f, %u, or an
        // unquoted %F or %U inside a longer argument takes only the first file.
        const QString one = files.isEmpty() ? QString() : files[single ? run : 0];
        const QStringList oneList = one.isEmpty() ? QStringList() : QStringList{one};
        QStringList command;
        for (const ExecArgument& a : args) {
            // quoted is true when any character of the argument stood in quotes; a quoted "%F" is
            // then expanded as text below.
            const bool quoted = std::find(a.quoted.begin(), a.quoted.end(), true) != a.quoted.end();
            if (a.text == QLatin1String("%F") && !quoted) {
                command += files;
                continue;
            }
            if (a.text == QLatin1String("%U") && !quoted) {
                command += fileUris(files);
                continue;
            }
            QString out;
            bool onlyCodes = true;
            for (qsizetype i = 0; i < a.text.size(); ++i) {
                if (a.text[i] != QLatin1Char('%') || i + 1 == a.text.size()) {
                    out += a.text[i];
                    onlyCodes = false;
                    continue;
                }
                // A code in quotes stands in a shell script as often as not: the
                // name goes in quoted for the shell, as GLib's launcher does it.
                const bool inQuotes = a.quoted[size_t(i)] || a.quoted[size_t(i) + 1];
                // The code counts as quoted when either its % or its letter stood in quotes.
                const QChar code = a.text[++i];
                QStringList items;
                if (code == QLatin1Char('%')) {
                    out += QLatin1Char('%');
                    onlyCodes = false;
                    continue;
                }
                // In quotes, %F and %U take every file as blank-separated, shell-quoted words: sh
                // -c "cat %F" with a and b gives the script cat 'a' 'b'. Unquoted, they take only
                // this run's file.
                if (code == QLatin1Char('f'))
                    items = oneList;
                else if (code == QLatin1Char('F'))
                    items = inQuotes ? files : oneList;
                else if (code == QLatin1Char('u'))
                    items = fileUris(oneList);
                else if (code == QLatin1Char('U'))
                    items = fileUris(inQuotes ? files : oneList);
                else
                    continue;
                out += inQuotes ? quotedList(items) : items.join(QLatin1Char(' '));
                // onlyCodes stays true while the argument has held nothing but codes that gave no
                // files.
                onlyCodes = onlyCodes && items.isEmpty();
            }
            // An argument that ends up empty, such as a lone %f with no files or a "" written in
            // Exec, is dropped instead of being passed as an empty argument.
            if (!(onlyCodes && out.isEmpty()))
                command += out;
        }
        // A run with no arguments left is not started.
        if (!command.isEmpty())
            commands.push_back(command);
    }
    return commands;
}

bool startApplication(const Shortcut& shortcut, const QStringList& files, const QString& workingDir,
                      DesktopFailure* error)
{
    // Only Application shortcuts can be started; any other kind gives false and leaves error
    // untouched.
    if (shortcut.kind != Shortcut::Application)
        return false;
    // The shortcut's own Path is used when it names an existing folder; otherwise the caller's
    // workingDir is used.
    const QString dir = !shortcut.workingDir.isEmpty() && isDirectory(shortcut.workingDir)
                            ? shortcut.workingDir
                            : workingDir;
    const std::vector<QStringList> commands = execCommands(shortcut.exec, files);
    if (commands.empty()) {
        if (error)
            *error = {DesktopFailure::EntryWithoutProgram};
        return false;
    }
    // Every command is started even after one fails; error keeps the first failure, and the result
    // is false if any command failed.
    bool ok = true;
    for (const QStringList& command : commands) {
        DesktopFailure why;
        if (!startProgram(command.first(), command.mid(1), dir, &why)) {
            if (ok && error)
                *error = why;
            ok = false;
        }
    }
    return ok;
}

} // namespace platform
