/*
 * Resolves freedesktop desktop entry ids to installed files and finds the default application for
 * a MIME type by walking mimeapps.list files in precedence order. searchDirs and dataDirs build
 * the absolute folder lists from XDG variables. defaultIn reads one list file and returns the
 * first id that desktopEntryPath resolves, so an association naming an uninstalled entry is
 * skipped rather than ending the search. launchDesktopEntry reads an entry with readShortcut and
 * passes it to startApplication only when it is an application.
 */
#include "desktopapps.h"

#include "desktop.h"
#include "keyfile.h"
#include "namecodec.h"
#include "sendto.h"
#include "wholefile.h"

#include <sys/stat.h>

namespace platform {

namespace {

// The variable's value, or fallback when it is unset or empty, split at ":" keeping absolute
// folders only: "/opt/share:rel:/usr/share" gives two. A set value holding only relative folders
// gives an empty list, not the fallback.
QStringList searchDirs(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    QStringList dirs;
    for (const QString& dir : (value.isEmpty() ? fallback : value).split(QLatin1Char(':')))
        if (dir.startsWith(QLatin1Char('/')))
            dirs.append(dir);
    return dirs;
}

// The data directories, the user's first.
QStringList dataDirs()
{
    QStringList dirs{dataHome()};
    dirs += searchDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    return dirs;
}

// stat follows links, so a link to a regular file counts; a missing path, a folder or a dangling
// link is false.
bool isFile(const QString& path)
{
    struct stat st;
    return ::stat(encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first installed entry named in the default list of mimeType in one list file.
QString defaultIn(const QString& listFile, const QString& mimeType)
{
    QByteArray content;
    if (!readWholeFile(listFile, content))
        return {};
    for (const QString& id : keyFileGroup(content, QStringLiteral("Default Applications"))
                                 .value(mimeType)
                                 .split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString path = desktopEntryPath(id.trimmed());
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace

// An id with ".." or a leading "/" is refused, so the id stays a name below an applications
// folder.
QString desktopEntryPath(const QString& id)
{
    if (id.isEmpty() || id.contains(QLatin1String("..")) || id.startsWith(QLatin1Char('/')))
        return {};
    for (const QString& dir : dataDirs()) {
        const QString apps = dir + QStringLiteral("/applications/");
        if (isFile(apps + id))
            return apps + id;
        // "kde-foo.desktop" may live at kde/foo.desktop.
        QString nested = id;
        // One dash at a time becomes "/": "kde-foo-bar.desktop" tries kde/foo-bar.desktop, then
        // kde-foo/bar.desktop, each after the plain name in the same folder.
        for (qsizetype dash = nested.indexOf(QLatin1Char('-')); dash > 0;
             dash = nested.indexOf(QLatin1Char('-'), dash + 1)) {
            QString candidate = nested;
            candidate[dash] = QLatin1Char('/');
            if (isFile(apps + candidate))
                return apps + candidate;
        }
    }
    return {};
}

// With XDG_CURRENT_DESKTOP "GNOME:ubuntu" each folder yields gnome-mimeapps.list,
// ubuntu-mimeapps.list, then mimeapps.list; the first list naming an installed entry decides.
QString defaultApplicationFor(const QString& mimeType)
{
    QStringList desktops;
    for (const QString& d :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops.append(d.toLower());
    QStringList lists;
    auto addListsIn = [&](const QString& dir) {
        for (const QString& d : desktops)
            lists.append(dir + QLatin1Char('/') + d + QStringLiteral("-mimeapps.list"));
        lists.append(dir + QStringLiteral("/mimeapps.list"));
    };
    addListsIn(configHome());
    for (const QString& dir : searchDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        addListsIn(dir);
    for (const QString& dir : dataDirs())
        addListsIn(dir + QStringLiteral("/applications"));
    // Every defaults.list comes after all mimeapps.list files, so it only decides when none of
    // them names an installed entry.
    for (const QString& dir : dataDirs())
        lists.append(dir + QStringLiteral("/applications/defaults.list"));
    for (const QString& list : lists) {
        const QString entry = defaultIn(list, mimeType);
        if (!entry.isEmpty())
            return entry;
    }
    return {};
}

bool launchDesktopEntry(const QString& entryPath, const QStringList& files,
                        const QString& workingDir, DesktopFailure* error)
{
    const Shortcut entry = readShortcut(entryPath);
    if (entry.kind != Shortcut::Application) {
        if (error)
            *error = {DesktopFailure::NotAnApplication, entryPath};
        return false;
    }
    return startApplication(entry, files, workingDir, error);
}

} // namespace platform
