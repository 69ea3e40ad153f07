/*
 * Carries out each pane operation on disk, through ShellFileOp or the platform calls, and then
 * reports every folder whose contents it changed through Changed, which emits FolderChanged on the
 * one static Notifier object. Every list and tree of either pane therefore updates from that
 * single sender, whichever controller did the work. Paths are stripped of a trailing "/" before
 * their parent is taken, so "/a/b/" and "/a/b" report the same folder. Rename also emits
 * PathRenamed before its folder reports.
 */
#include "explorer/pane/panecontroller.h"

#include "core/messages.h"
#include "explorer/lang/qvconsts.h"
#include "explorer/shell/shellfileop.h"
#include "explorer/shell/shellhelpers.h"
#include "platform/clipboardfiles.h"
#include "platform/desktop.h"
#include "platform/desktopentry.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/sendto.h"
#include "platform/volumes.h"

#include <QDrag>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace {

QString nulList(const QStringList& paths)
{
    QString list;
    for (const QString& path : paths)
        list += AppendNul(path);
    return list;
}

// The folders that held paths, each once.
QStringList parentsOf(const QStringList& paths)
{
    // Example: "/x/a" and "/x/b/" both give "/x", which removeDuplicates keeps once.
    QStringList dirs;
    for (const QString& path : paths)
        dirs.append(platform::parentPath(platform::withoutTrailingSlash(path)));
    dirs.removeDuplicates();
    return dirs;
}

// A name as a display text: bytes that are not UTF-8 show as U+FFFD.
QString displayName(const QString& name)
{
    QString out = name;
    // isRawByteAt is asked of the untouched name, and each replacement keeps the length, so index
    // i points at the same character in both strings.
    for (qsizetype i = 0; i < out.size(); ++i)
        if (platform::isRawByteAt(name, i))
            out[i] = QChar::ReplacementCharacter;
    return out;
}

void reportStartFailure(const QString& fileName)
{
    msg::ErrorBox(SharedText(TStrKey::StrErrorCant) + QStringLiteral("Open") +
                  SharedText(TStrKey::StrFileWord) + fileName);
}

} // namespace

TPaneController::TPaneController(QObject* parent) : QObject(parent) {}

TPaneController& TPaneController::Notifier()
{
    // Constructed on the first call and never parented, so it lives until the program ends.
    static TPaneController notifier;
    return notifier;
}

void TPaneController::Changed(const QString& dir)
{
    Q_EMIT Notifier().FolderChanged(platform::withoutTrailingSlash(dir));
}

void TPaneController::OpenFile(const QString& path)
{
    ShellExecuteFile(QStringLiteral("Open"), platform::fileName(path), QString(),
                     platform::parentPath(path), 1);
}

QString TPaneController::NewFolderPath(const QString& dir)
{
    const QString base = AddBackslash(dir) + SharedText(TStrKey::StrNewFolderName);
    if (!platform::exists(base))
        return base;
    int n = 2;
    // n is captured by reference, so each call reflects the current count. Example: "Neuer Ordner"
    // and "Neuer Ordner(2)" exist, so n reaches 3 and "Neuer Ordner(3)" is returned.
    auto numbered = [&] { return base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')'); };
    while (platform::exists(numbered()))
        ++n;
    return numbered();
}

bool TPaneController::CreateFolder(const QString& path)
{
    if (!platform::makeDirectory(path))
        return false;
    Changed(platform::parentPath(platform::withoutTrailingSlash(path)));
    return true;
}

bool TPaneController::Rename(const QString& from, const QString& to)
{
    const bool ok = ShellFileOp(FO_RENAME, AppendNul(from), AppendNul(to));
    // Only a successful rename is announced, and ahead of the folder reports, so listeners can
    // remap their paths before they reload.
    if (ok)
        Q_EMIT Notifier().PathRenamed(platform::withoutTrailingSlash(from),
                                      platform::withoutTrailingSlash(to));
    // The folders are reported even when ShellFileOp returned false.
    Changed(platform::parentPath(platform::withoutTrailingSlash(from)));
    const QString toDir = platform::parentPath(platform::withoutTrailingSlash(to));
    // A rename into another folder reports both folders; within one folder, that folder is
    // reported once.
    if (toDir != platform::parentPath(platform::withoutTrailingSlash(from)))
        Changed(toDir);
    return ok;
}

bool TPaneController::Trash(const QStringList& paths)
{
    if (paths.isEmpty())
        return false;
    // The parents are reported whatever ok is. An empty list returns earlier, without any
    // question.
    const bool ok = ShellFileOp(FO_DELETE, nulList(paths), QString());
    for (const QString& dir : parentsOf(paths))
        Changed(dir);
    return ok;
}

bool TPaneController::RemoveFile(const QString& path)
{
    return platform::removeFile(path);
}

bool TPaneController::Transfer(TFileOpCode operation, const QStringList& sources,
                               const QString& target)
{
    if (sources.isEmpty())
        return false;
    // Any code other than opMove copies.
    const bool ok = ShellFileOp(operation == opMove ? FO_MOVE : FO_COPY, nulList(sources),
                                AddBackslash(target));
    Changed(target);
    // The target is always reported; the source folders only lose entries on a move.
    if (operation == opMove)
        for (const QString& dir : parentsOf(sources))
            Changed(dir);
    return ok;
}

bool TPaneController::CopyToFolder(const QStringList& paths, const QString& target)
{
    if (paths.isEmpty() || target.isEmpty())
        return false;
    if (!platform::isDirectory(target)) {
        // The folder that gets the first new one is the one the views see change.
        QString first = platform::withoutTrailingSlash(target);
        // Climbs until the parent exists or parentPath stops changing at the root. Example: for
        // target /a/b/c with only /a present, first goes from /a/b/c to /a/b, and /a is reported
        // after makePath.
        while (!platform::exists(platform::parentPath(first)) &&
               platform::parentPath(first) != first)
            first = platform::withoutTrailingSlash(platform::parentPath(first));
        // When makePath fails nothing is reported here; Transfer still runs and its error box
        // shows the failure.
        if (platform::makePath(target))
            Changed(platform::parentPath(first));
    }
    return Transfer(opCopy, paths, target);
}

Qt::DropAction TPaneController::DragFiles(QObject* source, const QStringList& paths,
                                          TFileOpCode preferred)
{
    if (paths.isEmpty())
        return Qt::IgnoreAction;
    auto* drag = new QDrag(source);
    drag->setMimeData(platform::fileListMimeData(paths, false));
    // The trees of this program report their drops as copies: they did the move
    // themselves, through a controller that reported it.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction,
                                             preferred == opCopy ? Qt::CopyAction : Qt::MoveAction);
    // Only a move lets this side report the emptied folders, since the trees of this program
    // report their drops as copies.
    if (action == Qt::MoveAction)
        for (const QString& dir : parentsOf(paths))
            Changed(dir);
    return action;
}

QString TPaneController::ResolveShortcut(const QString& entry)
{
    const platform::Shortcut shortcut = platform::readShortcut(entry);
    switch (shortcut.kind) {
    case platform::Shortcut::Link:
        return shortcut.target;
    case platform::Shortcut::Application: {
        const QStringList args = platform::splitExec(shortcut.exec);
        if (args.isEmpty())
            return QString();
        // An absolute program path is taken as it is; any other name is searched for on PATH,
        // which gives an empty string when it is not found.
        if (args.first().startsWith(QLatin1Char('/')))
            return args.first();
        return QStandardPaths::findExecutable(args.first());
    }
    case platform::Shortcut::Invalid:
        break;
    }
    return QString();
}

QString TPaneController::SendToFolder(const QString& entry, bool* removable)
{
    *removable = false;
    switch (platform::readShortcut(entry).kind) {
    case platform::Shortcut::Application:
        return QString();
    case platform::Shortcut::Invalid:
        // A plain folder in the Send To folder is a target as well.
        return platform::isDirectory(entry) ? entry : QString();
    case platform::Shortcut::Link:
        break;
    }
    const QString target = ResolveShortcut(entry);
    if (target.isEmpty())
        return QString();
    *removable = platform::volumeForPath(target).type == platform::DriveType::Removable;
    return *removable || platform::isDirectory(target) ? target : QString();
}

bool TPaneController::StartSendTo(const QString& entry, const QStringList& files)
{
    if (files.isEmpty())
        return false;
    const platform::Shortcut shortcut = platform::readShortcut(entry);
    // An Application gets all the files, and its working folder is the folder of the first file.
    if (shortcut.kind == platform::Shortcut::Application) {
        platform::DesktopFailure error;
        if (platform::startApplication(shortcut, files, platform::parentPath(files.first()),
                                       &error))
            return true;
        reportStartFailure(entry);
        return false;
    }
    const QString target =
        shortcut.kind == platform::Shortcut::Link ? ResolveShortcut(entry) : QString();
    // Invalid entries, and links that lead nowhere, return false without an error box.
    if (target.isEmpty())
        return false;
    const QString file = files.first();
    // A link gets only the first file.
    if (platform::startProgram(target, {file}, platform::parentPath(file)))
        return true;
    reportStartFailure(target);
    return false;
}

bool TPaneController::CreateDesktopShortcut(const QString& path)
{
    const QString desktop = ShellFolderPath(sfDesktop);
    const QString name = NameWithoutExt(path);
    if (desktop.isEmpty() || name.isEmpty())
        return false;
    platform::DesktopEntry entry;
    entry.type = QStringLiteral("Link");
    entry.name = displayName(name);
    entry.url = QString::fromLatin1(platform::fileUri(path));
    // A file takes the icon name of its first MIME type matched by name; when there is none,
    // value(0) gives a default type and an empty icon name.
    entry.icon =
        platform::isDirectory(path)
            ? QStringLiteral("folder")
            : QMimeDatabase().mimeTypesForFileName(platform::fileName(path)).value(0).iconName();
    // The desktop folder is made only when missing, and its parent is reported because the new
    // folder appears there.
    if (!platform::isDirectory(desktop) && platform::makePath(desktop))
        Changed(platform::parentPath(platform::withoutTrailingSlash(desktop)));
    // Beside an entry of that name, never over it or through a link there.
    if (!platform::createDesktopEntry(desktop, name, entry))
        return false;
    // The desktop is reported only after the entry exists.
    Changed(desktop);
    return true;
}
