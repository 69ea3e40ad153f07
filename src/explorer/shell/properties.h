#pragma once

// The properties of a path as the properties dialog shows them, and the dialog itself.

#include <QDateTime>
#include <QMimeType>
#include <QString>
#include <QtGlobal>

// --- Properties ------------------------------------------------------------------

// What the properties dialog shows about a path.
struct PathProperties
{
    QString path;        // as given
    QString name;        // last component ("/" for the root)
    QString kind;        // the MIME type's comment
    QString location;    // the folder holding it, ending in "/"
    bool isDir = false;  // a folder or a link to one
    bool isLink = false; // the path itself is a symbolic link
    qint64 size = 0;     // bytes of a file (0 for folders)
    QDateTime modified;  // local time
    QDateTime accessed;  // local time
    QString owner;       // user name (or number)
    QString group;       // group name (or number)
    quint32 mode = 0;    // permission bits
    // A mount point also shows its volume.
    bool isVolume = false;
    QString fileSystem;
    QString volumeLabel;
    qint64 volumeTotal = 0; // bytes
    qint64 volumeFree = 0;  // bytes available to the user
};

// Fills props for path; false with *error = errno when it cannot be read.
bool GatherProperties(const QString& path, PathProperties& props, int* error = nullptr);

// "rwxr-xr-x" for the permission bits of mode (with s/S, t/T for the special bits).
QString PermissionText(quint32 mode);

// The English box text for a failure of the properties dialog, empty for errors that
// are not reported. ENOENT distinguishes a missing file from a missing folder above
// it by looking at path's parent.
QString PropertiesErrorText(int error, const QString& path);

// Shows the properties dialog of a file, folder or mount point (modal). When the path
// cannot be read, shows PropertiesErrorText in a plain box instead (nothing for other
// errors).
void ShowPropertiesDialog(const QString& path);
