/*
 * Builds the text of .desktop files and writes it to disk. desktopEntryText checks every value
 * first and returns empty text when any cannot be represented, then emits the keys through
 * escapedValue, with Exec assembled from desktopExecArgument. writeDesktopEntry and
 * createDesktopEntry both refuse empty text with EILSEQ, open the folder as a descriptor with
 * openFolder and create files relative to it with O_EXCL and O_NOFOLLOW. writeDesktopEntry
 * replaces a file through a temporary one and a rename; createDesktopEntry picks a free numbered
 * name. Failures are reported through errno.
 */
#include "desktopentry.h"

#include "filesystem.h"
#include "errnoguard.h"
#include "namecodec.h"
#include "uniquefd.h"
#include "wholefile.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control; // C0, DEL and C1
}

// A string value may hold line breaks and tabs, which it escapes.
bool writable(const QString& text)
{
    if (hasRawBytes(text))
        return false;
    for (const QChar c : text)
        if (isControl(c) && c != QLatin1Char('\n') && c != QLatin1Char('\t') &&
            c != QLatin1Char('\r'))
            return false;
    return true;
}

// A program or Exec argument: no control character at all, not even escaped, since
// some readers take the unescaped value apart before they parse the quotes.
bool writableArgument(const QString& text)
{
    return !hasRawBytes(text) && std::none_of(text.begin(), text.end(), isControl);
}

// The check for 0x80 and above is needed because isLetterOrNumber also accepts non-ASCII letters
// such as "é"; an empty key would give a line starting with "=".
bool validKey(const QString& key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key)
        if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || c == QLatin1Char('-')))
            return false;
    return true;
}

// A string value: backslash escapes for what a line cannot hold as it is.
QString escapedValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && i == 0) // readers trim blanks after "="
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

// The key is written unescaped; callers pass fixed names or keys that validKey accepted.
void addLine(QString& text, const QString& key, const QString& value)
{
    text += key + QLatin1Char('=') + escapedValue(value) + QLatin1Char('\n');
}

void addLine(QString& text, const char* key, const QString& value)
{
    addLine(text, QLatin1String(key), value);
}

// The folder of path and the entry's name in it.
bool splitPath(const QString& path, QByteArray& folder, QByteArray& name)
{
    const QByteArray bytes = encodeName(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : bytes.left(slash);
    name = bytes.mid(slash + 1);
    if (name.isEmpty()) {
        errno = EISDIR;
        return false;
    }
    return true;
}

// O_NOFOLLOW applies to the last component only. With O_DIRECTORY a link there can fail as
// ENOTDIR; lstat tells a link from a plain file so callers get ELOOP for the link alone.
UniqueFd openFolder(const QByteArray& folder, EntryFolder links)
{
    if (links == EntryFolder::MayBeLink)
        return UniqueFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    UniqueFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!dir && errno == ENOTDIR && ::lstat(folder.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        errno = ELOOP; // a link, not some other file
    return dir;
}

// Fills a file we have just created: the text, mode 0755 on the descriptor, on disk.
bool fill(int fd, const QByteArray& text)
{
    return writeAll(fd, text) && ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
}

} // namespace

// "my app" becomes "my app" in double quotes, "50%" becomes "50%%" (doubled quoted or not), and an
// empty program becomes "" so it still counts as an argument. A backslash added here is doubled
// again by escapedValue when addLine writes the Exec line.
QString desktopExecArgument(const QString& program)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    bool quote = program.isEmpty();
    for (const QChar c : program)
        quote = quote || reserved.contains(c);
    QString out;
    if (quote)
        out += QLatin1Char('"');
    for (const QChar c : program) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                      c == QLatin1Char('\\')))
            out += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    if (quote)
        out += QLatin1Char('"');
    return out;
}

// Every value is checked before any text is built, so the result is either complete or empty, and
// empty is the only failure signal. Type and Name are always written, even when empty; the other
// fixed keys only when set, and moreKeys follow in vector order.
QString desktopEntryText(const DesktopEntry& entry)
{
    for (const QString* value : {&entry.type, &entry.name, &entry.comment, &entry.workingDir,
                                 &entry.url, &entry.icon, &entry.categories})
        if (!writable(*value))
            return QString();
    if (!writableArgument(entry.exec) ||
        !std::all_of(entry.arguments.begin(), entry.arguments.end(), writableArgument))
        return QString();
    for (const auto& [key, value] : entry.moreKeys)
        if (!validKey(key) || !writable(value))
            return QString();
    QString text = QStringLiteral("[Desktop Entry]\n");
    addLine(text, "Type", entry.type);
    addLine(text, "Name", entry.name);
    if (!entry.comment.isEmpty())
        addLine(text, "Comment", entry.comment);
    if (!entry.exec.isEmpty()) {
        QString exec = desktopExecArgument(entry.exec);
        for (const QString& argument : entry.arguments)
            exec += QLatin1Char(' ') + desktopExecArgument(argument);
        addLine(text, "Exec", exec);
    }
    if (!entry.workingDir.isEmpty())
        addLine(text, "Path", entry.workingDir);
    if (!entry.url.isEmpty())
        addLine(text, "URL", entry.url);
    if (!entry.icon.isEmpty())
        addLine(text, "Icon", entry.icon);
    if (!entry.categories.isEmpty())
        addLine(text, "Categories", entry.categories);
    for (const auto& [key, value] : entry.moreKeys)
        addLine(text, key, value);
    return text;
}

// The entry text is checked before anything on disk is touched, so an unwritable entry leaves the
// folder unchanged.
bool writeDesktopEntry(const QString& path, const DesktopEntry& entry, EntryFolder folder)
{
    const QString text = desktopEntryText(entry);
    if (text.isEmpty()) {
        errno = EILSEQ;
        return false;
    }
    QByteArray folderPath;
    QByteArray name;
    if (!splitPath(path, folderPath, name))
        return false;
    const UniqueFd dir = openFolder(folderPath, folder);
    if (!dir)
        return false;
    // A new file beside the old one, renamed onto its name: a link there is replaced,
    // never written through.
    QByteArray temp;
    UniqueFd out;
    // Each attempt picks a random base-36 name; only EEXIST leads to another of at most 100 tries,
    // any other error ends at once.
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        temp =
            ".tobrin-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        out.reset(::openat(dir.get(), temp.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out && errno != EEXIST)
            return false;
    }
    if (!out)
        return false;
    // A failed close is checked because a write error can show only then. On any failure the
    // temporary file is removed, with ErrnoGuard keeping the errno of the failing step.
    if (!fill(out.get(), text.toUtf8()) || ::close(out.release()) != 0 ||
        ::renameat(dir.get(), temp.constData(), dir.get(), name.constData()) != 0) {
        ErrnoGuard keep;
        ::unlinkat(dir.get(), temp.constData(), 0);
        return false;
    }
    ::fsync(dir.get());
    return true;
}

// The name is checked before the text so a "/" gives EINVAL even for an invalid entry.
bool createDesktopEntry(const QString& folder, const QString& name, const DesktopEntry& entry,
                        QString* created)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        errno = EINVAL;
        return false;
    }
    const QString text = desktopEntryText(entry);
    if (text.isEmpty()) {
        errno = EILSEQ;
        return false;
    }
    const UniqueFd dir = openFolder(encodeName(folder), EntryFolder::MayBeLink);
    if (!dir)
        return false;
    // Names tried run "X.desktop", "X (2).desktop" up to "X (9999).desktop"; O_CREAT with O_EXCL
    // fails with EEXIST for any existing name, a dangling link included, so nothing is followed.
    // When all are taken the result is EEXIST.
    for (int n = 1; n < 10000; ++n) {
        const QString file = n == 1 ? name + QStringLiteral(".desktop")
                                    : name + QStringLiteral(" (%1).desktop").arg(n);
        const QByteArray fileBytes = encodeName(file);
        UniqueFd out(::openat(dir.get(), fileBytes.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (!fill(out.get(), text.toUtf8())) {
            ErrnoGuard keep;
            // Only the file made here goes, not one that took its name meanwhile.
            struct stat made;
            struct stat there;
            // The file is removed only when the name still refers to the same device and inode as
            // the descriptor written to.
            if (::fstat(out.get(), &made) == 0 &&
                ::fstatat(dir.get(), fileBytes.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                made.st_dev == there.st_dev && made.st_ino == there.st_ino)
                ::unlinkat(dir.get(), fileBytes.constData(), 0);
            return false;
        }
        // The folder and file are joined with one "/": "/d" and "/d/" both give "/d/X.desktop".
        if (created)
            *created =
                (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + file;
        return true;
    }
    errno = EEXIST;
    return false;
}

} // namespace platform
