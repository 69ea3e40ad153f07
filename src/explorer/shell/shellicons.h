#pragma once

// Small icon indexes for paths, MIME types and folders, and the type names of MIME types in the
// lists' language.

#include <QDateTime>
#include <QMimeType>
#include <QString>
#include <QtGlobal>

// --- Icons ---------------------------------------------------------------------

// Indexes into IconList::instance() for the small icon of path, respectively its
// "open" state (an open folder for folders; files have no other state). Files are
// told apart by the MIME type their name gives; mount points get a drive icon.
// Costs one or two stat calls; icons are created once per kind.
int SmallIconIndex(const QString& path);
int SmallOpenIconIndex(const QString& path);
// The type name of a MIME type in the language the explorer lists speak (the last one
// a file list applied), not the process's locale. Cached per type and language.
QString TypeNameOf(const QMimeType& type);
// The plain folder icons, for callers that already know a path is an ordinary folder
// (not a mount point) and need not ask the file system again.
int FolderIconIndex(bool open);
// The icon of files of a MIME type; created once per type. No file is looked at.
int MimeIconIndex(const QMimeType& type);
// The generic file icon, for a file whose type is not known (yet).
int GenericFileIconIndex();
// The MIME type a file name gives, by the name alone: no file is opened.
QMimeType MimeTypeOfName(const QString& name);
