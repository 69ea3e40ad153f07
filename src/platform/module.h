#pragma once

#include "moduleloader.h"

#include <QByteArray>
#include <QString>

// Code and files that lie beside the program and steer what it runs: the window's
// module, usethis.ini, the plugins of the toolkit. A program copied into a folder that
// others may write must not run, or take orders from, what another user placed there.
namespace platform {

// Reads a small file beside the program that steers it (usethis.ini) when it is
// trustedBesideProgram and neither its group nor others may write it. False with errno
// set when it is missing or unreadable, EPERM when it is not trusted.
bool readTrustedFile(const QString& path, QByteArray& out);

// Keeps the toolkit's plugins to its installed plugin folder and the folders the user
// names in QT_PLUGIN_PATH. Qt would also look in the program's own folder (its
// imageformats/, platforms/, platformthemes/, ...), where anyone who may write that
// folder could place code. Call it before the application object is made, so that the
// plugins loaded while it is made are covered, and again right after it.
void keepPluginsToInstalledFolders();

} // namespace platform
