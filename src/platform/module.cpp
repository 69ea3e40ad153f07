#include "module.h"

#include "filesystem.h"
#include "namecodec.h"
#include "uniquefd.h"
#include "wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool readTrustedFile(const QString& path, QByteArray& out)
{
    out.clear();
    // O_NONBLOCK: a FIFO in its place must not keep the start waiting.
    UniqueFd fd(::open(encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return false;
    if (!trustedBesideProgram(fd.get(), S_IWGRP | S_IWOTH)) {
        errno = EPERM;
        return false;
    }
    return readOpenFile(fd.get(), out);
}

void keepPluginsToInstalledFolders()
{
    // The program's folder as Qt lists it: canonical, names decoded as Qt decodes them.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return;
    const QString programDir = QDir(QFileInfo(program).absolutePath()).canonicalPath();
    const QByteArray userPaths = qgetenv("QT_PLUGIN_PATH");
    for (const QByteArray& named : userPaths.split(':'))
        if (!named.isEmpty() && QDir(QFile::decodeName(named)).canonicalPath() == programDir)
            return; // the user's own choice

    if (QCoreApplication::instance()) {
        QStringList paths = QCoreApplication::libraryPaths();
        if (paths.removeAll(programDir) > 0)
            QCoreApplication::setLibraryPaths(paths);
        return;
    }
    // Before the application object exists Qt does not list the program's folder yet; it
    // adds it when the object is made and then keeps a change made earlier only as the
    // removal of a folder it had listed. So the folder is listed this once through
    // QT_PLUGIN_PATH, and removed.
    const bool userSet = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    qputenv("QT_PLUGIN_PATH",
            QFile::encodeName(programDir) + (userPaths.isEmpty() ? QByteArray() : ":" + userPaths));
    QStringList paths = QCoreApplication::libraryPaths();
    if (userSet)
        qputenv("QT_PLUGIN_PATH", userPaths);
    else
        qunsetenv("QT_PLUGIN_PATH");
    paths.removeAll(programDir);
    QCoreApplication::setLibraryPaths(paths);
}

} // namespace platform
