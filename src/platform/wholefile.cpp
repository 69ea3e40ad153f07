/*
 * Reads and writes whole files through raw descriptors. readWholeFile opens a path and hands the
 * descriptor to readOpenFile, which accepts only regular files and then calls readToEnd. readToEnd
 * enforces the maxBytes limit while reading, because the file may grow after it was checked.
 * writeFileAtomically writes a temporary file next to the target, takes over the target's owner
 * and mode, syncs it and renames it over the target. writeFileInPlace truncates and overwrites the
 * existing file instead. Both writers use writeAll.
 */
#include "wholefile.h"

#include "errnoguard.h"
#include "namecodec.h"
#include "uniquefd.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool readWholeFile(const QString& path, QByteArray& out, FollowLinks links, qint64 maxBytes)
{
    // The output is cleared first, so it is empty on every failure.
    out.clear();
    // O_NONBLOCK only matters for a FIFO, whose open would otherwise wait for a writer.
    const int flags =
        O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == FollowLinks::No ? O_NOFOLLOW : 0);
    UniqueFd fd(::open(encodeName(path).constData(), flags));
    if (!fd)
        return false;
    const bool read = readOpenFile(fd.get(), out, maxBytes);
    const ErrnoGuard keep;
    fd.reset();
    return read;
}

bool readOpenFile(int fd, QByteArray& out, qint64 maxBytes)
{
    out.clear();
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    // FIFOs, devices and sockets are rejected here, so the non-blocking FIFO open never leads to a
    // read.
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // This check fails early on a file that is already too large. readToEnd checks again in case
    // the file grows.
    if (maxBytes >= 0 && st.st_size > maxBytes) {
        errno = EFBIG;
        return false;
    }
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    if (!readToEnd(fd, data, maxBytes))
        return false;
    // out is assigned only on success, so a failed read leaves it empty.
    out = std::move(data);
    return true;
}

bool readToEnd(int fd, QByteArray& out, qint64 maxBytes)
{
    out.clear();
    char buf[65536];
    for (;;) {
        // With a limit, the total requested is at most maxBytes + 1, which is just enough to
        // detect growth past the limit. Example: with maxBytes 10 and 10 bytes read, want becomes
        // min(65536, 11 - 10) = 1. One more byte makes the size 11, which gives EFBIG. A negative
        // maxBytes means no limit.
        size_t want = sizeof buf;
        if (maxBytes >= 0)
            want = size_t(std::min<qint64>(qint64(want), maxBytes + 1 - out.size()));
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buf, n);
        if (maxBytes >= 0 && out.size() > maxBytes) {
            errno = EFBIG;
            return false;
        }
    }
}

bool readPathToEnd(const QByteArray& path, QByteArray& out)
{
    // The path is used as raw bytes, without encodeName, and links are followed.
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    return fd && readToEnd(fd.get(), out);
}

bool writeFileAtomically(const QString& path, const QByteArray& data, FollowLinks links)
{
    QByteArray target = encodeName(path);
    struct stat st;
    // The target is resolved so that the link survives and its destination is replaced. If
    // realpath fails, as on a dangling link, the target stays the link path; fstatat then fails,
    // and the rename puts a plain file where the link was.
    if (links == FollowLinks::Yes && ::lstat(target.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replacing the link itself would cut the user's link to the real file.
        if (char* real = ::realpath(target.constData(), nullptr)) {
            target = real;
            std::free(real);
        }
    }

    const qsizetype slash = target.lastIndexOf('/');
    // Examples: "notes.txt" gives dir "." and "/x" gives dir "/". A path ending in "/" has an
    // empty name and is refused with EISDIR.
    const QByteArray dirPath = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : target.left(slash);
    const QByteArray name = target.mid(slash + 1);
    if (name.isEmpty()) {
        errno = EISDIR;
        return false;
    }
    UniqueFd dir(::open(dirPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return false;

    // A link that is to be replaced gives the new file neither its own mode (0777) nor
    // the mode and owner of what it leads to.
    const int statFlags = links == FollowLinks::No ? AT_SYMLINK_NOFOLLOW : 0;
    bool replacing = ::fstatat(dir.get(), name.constData(), &st, statFlags) == 0;
    if (replacing && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (replacing && S_ISLNK(st.st_mode))
        replacing = false;

    // A short name: the final name may already use all 255 bytes.
    QByteArray temp;
    UniqueFd out;
    // The temporary file is created in the target's folder so the final renameat stays on one file
    // system. O_EXCL makes each name unique. Up to 100 random names are tried, and any error other
    // than EEXIST stops the loop. Mode 0666 is reduced by the umask.
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        temp =
            ".tobrin-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        out.reset(
            ::openat(dir.get(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!out && errno != EEXIST)
            break;
    }
    if (!out)
        return false;

    // Closes and deletes the temporary file after a failure, so no stray file is left behind.
    auto discard = [&] {
        ErrnoGuard keep;
        out.reset();
        ::unlinkat(dir.get(), temp.constData(), 0);
        return false;
    };

    if (!writeAll(out.get(), data))
        return discard();
    if (replacing) {
        // Keeps the owner where we may (root editing a user's file); anyone else cannot
        // and leaves the file as theirs.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(out.get(), st.st_uid, st.st_gid) != 0 && errno != EPERM)
            return discard();
        // Copies all mode bits, including setuid, setgid and sticky, from the file being replaced.
        if (::fchmod(out.get(), st.st_mode & 07777) != 0)
            return discard();
    }
    // The data reaches the disk before the rename makes it visible under the final name.
    if (::fsync(out.get()) != 0)
        return discard();
    // release hands the descriptor to close, so the UniqueFd does not close it a second time. A
    // failing close also deletes the temporary file.
    if (::close(out.release()) != 0) {
        ErrnoGuard keep;
        ::unlinkat(dir.get(), temp.constData(), 0);
        return false;
    }
    if (::renameat(dir.get(), temp.constData(), dir.get(), name.constData()) != 0) {
        ErrnoGuard keep;
        ::unlinkat(dir.get(), temp.constData(), 0);
        return false;
    }
    // Makes the rename itself durable; the new content is in place either way.
    ::fsync(dir.get());
    return true;
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A zero-byte write is reported as EIO rather than retried, which would loop forever.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

bool writeFileInPlace(const QString& path, const QByteArray& data)
{
    UniqueFd fd(
        ::open(encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd)
        return false;
    const bool ok = writeAll(fd.get(), data);
    return ::close(fd.release()) == 0 && ok;
}

} // namespace platform
