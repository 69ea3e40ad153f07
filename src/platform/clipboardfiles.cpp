/*
 * Puts file lists, texts and file contents on the Qt clipboard and reads file lists back, in the
 * formats the freedesktop file managers exchange. setFileListData writes every format at once, and
 * readFileList tries them in order: GNOME's list or the Nautilus plain-text form first, then the
 * URI list with KDE's cut mark. Each URI line goes through spelledPath and the plain-path check,
 * and a single refused line empties the whole result. Every function that places content also
 * stores the process id under OwnerType, which readFileList and clipboardHolds compare to tell
 * this process's content from anyone else's.
 */
#include "clipboardfiles.h"

#include "namecodec.h"
#include "plainpath.h"
#include "rtftext.h"
#include "wholefile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <cctype>
#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {

const QString UriListType = QStringLiteral("text/uri-list");
const QString GnomeType = QStringLiteral("x-special/gnome-copied-files");
const QString KdeCutType = QStringLiteral("application/x-kde-cutselection");
const QString PlainType = QStringLiteral("text/plain");
const QString Utf8PlainType = QStringLiteral("text/plain;charset=utf-8");
// Marks content this process placed, so that a paste can tell its own cut from one
// made elsewhere. The process id: another instance of the program counts as elsewhere.
const QString OwnerType = QStringLiteral("application/x-tobrin-owner");

QByteArray ownerId()
{
    // Decimal text of the process id, compared byte for byte against the OwnerType data.
    return QByteArray::number(qint64(::getpid()));
}

QByteArray localHostName()
{
    char name[256] = {};
    // Passing one byte less than the buffer keeps its zeroed last byte, so the name is terminated
    // even when gethostname truncates it.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QByteArray(name);
}

QByteArray joinedPaths(const QStringList& paths)
{
    QByteArray out;
    for (const QString& p : paths) {
        out += encodeName(p);
        out += '\n';
    }
    return out;
}

// The path a file:// URI names, as it is spelt; empty for any other URI.
QString spelledPath(const QByteArray& uri)
{
    if (uri.size() < 8 || qstrnicmp(uri.constData(), "file:", 5) != 0)
        return {};
    QByteArray rest = uri.mid(5);
    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0)
            return {};
        const QByteArray host = rest.mid(2, slash - 2);
        if (!host.isEmpty() && host != "localhost" && host != localHostName())
            return {};
        rest = rest.mid(slash);
    }
    // The form without an authority, such as "file:/tmp/a", is taken as well.
    if (!rest.startsWith('/'))
        return {};
    // A fragment or query has no place in a file path; a literal "#" or "?" in a name
    // arrives percent-encoded.
    const qsizetype cut = rest.indexOf('#');
    if (cut >= 0)
        rest.truncate(cut);
    // Percent-decoding comes before decodeName, so bytes that are not UTF-8 come back unchanged.
    return decodeName(QByteArray::fromPercentEncoding(rest));
}

// path without the one trailing slash a folder's URI may have.
QString withoutFolderSlash(const QString& path)
{
    // Only one slash goes: "/tmp/dir/" becomes "/tmp/dir", and "/" stays "/".
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

// A refused entry as the message shows it: control characters percent-encoded, so
// that a NUL or a line break inside stays visible.
QString shownEntry(const QByteArray& entry)
{
    QByteArray shown;
    for (const char c : entry) {
        // For example, a line feed is shown as "%0A" and DEL as "%7F".
        if (uchar(c) < 0x20 || c == 0x7F)
            shown += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        else
            shown += c;
    }
    return decodeName(shown);
}

// The local paths of URI lines; the others are left out. A path that is not plain
// (see plainpath.h) refuses the whole list: refused then holds its line.
QStringList pathsOfUriLines(const QList<QByteArray>& lines, QString& refused)
{
    QStringList paths;
    for (QByteArray line : lines) {
        // Trimming drops the CR of CR LF lines; lines starting with '#' are comments in a URI
        // list.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QString path = withoutFolderSlash(spelledPath(line));
        // Remote and non-file URIs are skipped silently, unlike refused ones.
        if (path.isEmpty())
            continue;
        if (!isPlainAbsolutePath(path)) {
            refused = shownEntry(line);
            // An empty list, so that no partial selection is ever used.
            return {};
        }
        paths.append(path);
    }
    return paths;
}

QClipboard* clipboard()
{
    // Null when the application is not a QGuiApplication; every caller treats that as having no
    // clipboard.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

bool isPictureExtension(const QString& ext)
{
    static const QStringList pictures = {
        QStringLiteral("bmp"),  QStringLiteral("gif"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("png"),  QStringLiteral("wmf"), QStringLiteral("ico")};
    // The match is case-sensitive, so the caller passes a lowercased extension.
    return pictures.contains(ext);
}

} // namespace

QByteArray fileUri(const QString& path)
{
    return "file://" + encodeName(path).toPercentEncoding("/");
}

QString pathFromUri(const QByteArray& uri)
{
    const QString path = spelledPath(uri);
    // The check ignores a folder's trailing slash, but the returned path keeps it.
    return isPlainAbsolutePath(withoutFolderSlash(path)) ? path : QString();
}

void setFileListData(QMimeData& data, const QStringList& paths, bool cut)
{
    QByteArray uriList;
    // GNOME's form: the action word, then one URI per line, with no newline after the last.
    QByteArray gnome = cut ? "cut" : "copy";
    for (const QString& p : paths) {
        const QByteArray uri = fileUri(p);
        uriList += uri + "\r\n";
        gnome += '\n' + uri;
    }
    data.setData(UriListType, uriList);
    data.setData(GnomeType, gnome);
    data.setData(KdeCutType, cut ? "1" : "0");
    const QByteArray text = joinedPaths(paths);
    data.setData(PlainType, text);
    data.setData(Utf8PlainType, text);
    data.setData(OwnerType, ownerId());
}

QMimeData* fileListMimeData(const QStringList& paths, bool cut)
{
    auto* data = new QMimeData;
    setFileListData(*data, paths, cut);
    return data;
}

// Nautilus 3.30 to 42 put its file list into plain text, under a header line.
const QByteArray NautilusHeader = "x-special/nautilus-clipboard\n";

bool isNautilusText(const QMimeData* data)
{
    return data->hasFormat(PlainType) && data->data(PlainType).startsWith(NautilusHeader);
}

bool hasFileList(const QMimeData* data)
{
    return data &&
           (data->hasFormat(GnomeType) || data->hasFormat(UriListType) || isNautilusText(data));
}

ClipboardFiles readFileList(const QMimeData* data)
{
    ClipboardFiles files;
    if (!data)
        return files;
    // Content placed by another instance carries a different pid, so it does not count as ours.
    files.ours = data->hasFormat(OwnerType) && data->data(OwnerType) == ownerId();
    // When both are present, GNOME's own format wins over Nautilus's plain text.
    const bool nautilus = !data->hasFormat(GnomeType) && isNautilusText(data);
    if (data->hasFormat(GnomeType) || nautilus) {
        QList<QByteArray> lines = nautilus
                                      ? data->data(PlainType).mid(NautilusHeader.size()).split('\n')
                                      : data->data(GnomeType).split('\n');
        if (!lines.isEmpty()) {
            const QByteArray action = lines.takeFirst().trimmed();
            // An unknown first line leaves marked false but still reads the URIs after it.
            files.marked = action == "cut" || action == "copy";
            files.cut = action == "cut";
            files.paths = pathsOfUriLines(lines, files.refused);
            // When this form yields nothing, the URI list is read instead, and marked and cut are
            // taken from KDE's mark.
            if (!files.paths.isEmpty() || !files.refused.isEmpty())
                return files;
        }
    }
    files.paths = pathsOfUriLines(data->data(UriListType).split('\n'), files.refused);
    files.marked = data->hasFormat(KdeCutType);
    // Only a "1" (blanks trimmed) means cut; any other value, or no mark, means copy.
    files.cut = data->data(KdeCutType).trimmed() == "1";
    return files;
}

void setClipboardFiles(const QStringList& paths, bool cut)
{
    if (QClipboard* cb = clipboard())
        cb->setMimeData(fileListMimeData(paths, cut));
}

bool clipboardHasFiles()
{
    const QClipboard* cb = clipboard();
    return cb && hasFileList(cb->mimeData());
}

ClipboardFiles clipboardFiles()
{
    const QClipboard* cb = clipboard();
    return cb ? readFileList(cb->mimeData()) : ClipboardFiles();
}

bool clipboardHolds(const QStringList& paths)
{
    const QClipboard* cb = clipboard();
    if (!cb)
        return true;
    const ClipboardFiles files = readFileList(cb->mimeData());
    // Either content carrying our pid, or exactly the same paths in the same order.
    return files.ours || files.paths == paths;
}

void setClipboardPathsText(const QStringList& paths)
{
    QClipboard* cb = clipboard();
    if (!cb)
        return;
    auto* data = new QMimeData;
    QByteArray text = joinedPaths(paths);
    // An empty list stays empty, since chop does nothing there.
    text.chop(1); // lines between the paths, none after the last
    data->setData(PlainType, text);
    data->setData(Utf8PlainType, text);
    data->setData(OwnerType, ownerId());
    cb->setMimeData(data);
}

ClipboardContents setClipboardFileContents(const QString& path)
{
    QClipboard* cb = clipboard();
    QByteArray bytes;
    if (!cb)
        return ClipboardContents::Unreadable;
    // On either failure nothing is placed, so the clipboard keeps what it held.
    if (!readWholeFile(path, bytes, MaxClipboardFileBytes))
        return errno == EFBIG ? ClipboardContents::TooLarge : ClipboardContents::Unreadable;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 gives a hidden name such as ".png" no extension; "a.PNG" gives "png".
    const QString ext = dot > 0 ? name.mid(dot + 1).toLower() : QString();

    auto* data = new QMimeData;
    if (isPictureExtension(ext)) {
        const QImage image = QImage::fromData(bytes);
        if (!image.isNull())
            data->setImageData(image);
        else
            data->setData(QMimeDatabase().mimeTypeForFileNameAndData(name, bytes).name(), bytes);
    } else if (ext == QLatin1String("rtf")) {
        data->setData(QStringLiteral("text/rtf"), bytes);
        data->setData(QStringLiteral("application/rtf"), bytes);
        // Targets that take only plain text still get readable text.
        data->setText(rtfToPlainText(bytes));
    } else {
        QString text = QString::fromUtf8(bytes);
        // Replacement characters that the bytes do not themselves contain as encoded U+FFFD mean
        // the bytes are not valid UTF-8; Latin-1 then turns each byte into one character.
        if (text.contains(QChar::ReplacementCharacter) && !bytes.contains("\xEF\xBF\xBD"))
            text = QString::fromLatin1(bytes);
        data->setText(text);
    }
    data->setData(OwnerType, ownerId());
    // The clipboard takes ownership of data.
    cb->setMimeData(data);
    return ClipboardContents::Placed;
}

} // namespace platform
