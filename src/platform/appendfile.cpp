#include "appendfile.h"

#include "errnoguard.h"
#include "filesystem.h"
#include "namecodec.h"
#include "wholefile.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The folder at path, created 0700 where missing, held open; invalid (errno set) when
// it is a link, not a directory or not ours.
UniqueFd openPrivateFolder(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    if (slash < 0 || name.isEmpty()) {
        errno = EINVAL;
        return UniqueFd();
    }
    const QByteArray parentPath = slash == 0 ? QByteArray("/") : path.left(slash);
    if (!makePath(decodeName(parentPath)))
        return UniqueFd();
    const UniqueFd parent(::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return UniqueFd();
    if (::mkdirat(parent.get(), name.constData(), 0700) != 0 && errno != EEXIST)
        return UniqueFd();
    // A link planted in the folder's place fails here with ELOOP.
    UniqueFd dir(
        ::openat(parent.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir)
        return UniqueFd();
    struct stat st;
    if (::fstat(dir.get(), &st) != 0)
        return UniqueFd();
    if (st.st_uid != ::geteuid()) {
        errno = EPERM;
        return UniqueFd();
    }
    if ((st.st_mode & 07777) != 0700 && ::fchmod(dir.get(), 0700) != 0)
        return UniqueFd();
    return dir;
}

} // namespace

AppendFile AppendFile::create(const QString& dir, const QByteArray& name, const QByteArray& first)
{
    AppendFile file;
    const UniqueFd folder = openPrivateFolder(encodeName(dir));
    if (!folder) {
        file.m_error = errno;
        return file;
    }
    // A short name: the final name may already use all 255 bytes.
    QByteArray temp;
    UniqueFd out;
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        temp =
            ".tobrin-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        out.reset(::openat(folder.get(), temp.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out && errno != EEXIST)
            break;
    }
    if (!out) {
        file.m_error = errno;
        return file;
    }
    if (!writeAll(out.get(), first) || ::fdatasync(out.get()) != 0 ||
        ::renameat(folder.get(), temp.constData(), folder.get(), name.constData()) != 0) {
        file.m_error = errno;
        const ErrnoGuard keep;
        ::unlinkat(folder.get(), temp.constData(), 0);
        return file;
    }
    // Makes the rename itself durable; the file is in place either way.
    ::fsync(folder.get());
    file.m_fd = std::move(out);
    return file;
}

bool AppendFile::append(const QByteArray& data)
{
    if (!m_fd) {
        errno = m_error ? m_error : EBADF;
        return false;
    }
    ssize_t n;
    do
        n = ::write(m_fd.get(), data.constData(), size_t(data.size()));
    while (n < 0 && errno == EINTR);
    if (n == data.size())
        return true;
    // Only a full disk writes part of an entry.
    m_error = n < 0 ? errno : ENOSPC;
    errno = m_error;
    return false;
}

bool AppendFile::sync()
{
    if (!m_fd) {
        errno = m_error ? m_error : EBADF;
        return false;
    }
    if (::fdatasync(m_fd.get()) == 0)
        return true;
    m_error = errno;
    return false;
}

} // namespace platform
