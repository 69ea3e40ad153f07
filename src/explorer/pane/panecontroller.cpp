#include "explorer/pane/panecontroller.h"

#include "explorer/lang/qvconsts.h"
#include "explorer/shell/shellfileop.h"
#include "explorer/shell/shellhelpers.h"
#include "platform/filesystem.h"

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
    QStringList dirs;
    for (const QString& path : paths)
        dirs.append(platform::parentPath(platform::withoutTrailingSlash(path)));
    dirs.removeDuplicates();
    return dirs;
}

} // namespace

TPaneController::TPaneController(QObject* parent) : QObject(parent) {}

TPaneController& TPaneController::Notifier()
{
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
    if (ok)
        Q_EMIT Notifier().PathRenamed(platform::withoutTrailingSlash(from),
                                      platform::withoutTrailingSlash(to));
    Changed(platform::parentPath(platform::withoutTrailingSlash(from)));
    const QString toDir = platform::parentPath(platform::withoutTrailingSlash(to));
    if (toDir != platform::parentPath(platform::withoutTrailingSlash(from)))
        Changed(toDir);
    return ok;
}

bool TPaneController::Trash(const QStringList& paths)
{
    if (paths.isEmpty())
        return false;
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
    const bool ok = ShellFileOp(operation == opMove ? FO_MOVE : FO_COPY, nulList(sources),
                                AddBackslash(target));
    Changed(target);
    if (operation == opMove)
        for (const QString& dir : parentsOf(sources))
            Changed(dir);
    return ok;
}
