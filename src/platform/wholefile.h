#pragma once

#include <QByteArray>
#include <QString>

// Small files read and written as a whole: settings and other INI files. On failure
// both functions return false and leave errno telling why.
namespace platform {

// What a read or a write does when the path itself is a symbolic link.
enum class FollowLinks
{
    Yes, // works on the file the link leads to
    No   // reading fails with ELOOP; writing replaces the link itself by the file
};

// Reads the whole regular file at path into out (cleared first). Anything that is
// not a regular file is refused (a FIFO would block, a directory has no content).
// With maxBytes >= 0 a file larger than that is refused with EFBIG: by its size
// before anything is read, and by reading at most maxBytes + 1 bytes when it grows.
bool readWholeFile(const QString& path, QByteArray& out, FollowLinks links, qint64 maxBytes = -1);
inline bool readWholeFile(const QString& path, QByteArray& out, qint64 maxBytes = -1)
{
    return readWholeFile(path, out, FollowLinks::Yes, maxBytes);
}

// The same for a file already open at fd (read from where it stands).
bool readOpenFile(int fd, QByteArray& out, qint64 maxBytes = -1);

// The one loop that reads a descriptor to its end: from where fd stands into out
// (cleared first), going on after interrupts. With maxBytes >= 0, more than that fails
// with EFBIG after reading at most maxBytes + 1 bytes. Any kind of file: a pipe, a
// terminal, /proc files whose size says 0. False (errno set) on a read error.
bool readToEnd(int fd, QByteArray& out, qint64 maxBytes = -1);
// The same for the file at an encoded path, opened read-only (links followed).
bool readPathToEnd(const QByteArray& path, QByteArray& out);

// Replaces the file at path with data so that no reader ever sees a partial file:
// the data goes into a new temporary file in the same directory (O_EXCL), is synced
// to disk and then renamed onto path. An existing file's permission bits and owner
// are kept. A symbolic link stays a link and its target gets the new content; with
// FollowLinks::No the rename replaces the link itself and whatever it leads to stays
// untouched (a file that must never be written elsewhere, such as the settings). On
// any failure (missing directory, full disk, read-only file system) the temporary file
// is removed and the old file is left as it was.
bool writeFileAtomically(const QString& path, const QByteArray& data,
                         FollowLinks links = FollowLinks::Yes);

// Writes data to path in place (created or truncated), as a shell redirection does:
// also right for /dev/stdout or a pipe, where a rename cannot work.
bool writeFileInPlace(const QString& path, const QByteArray& data);

// Writes all of data to an open descriptor, going on after interrupts and short
// writes. False (errno set) when the descriptor takes no more.
bool writeAll(int fd, const QByteArray& data);

} // namespace platform
