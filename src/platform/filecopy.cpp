#include "filecopy.h"

#include "filesystem.h"
#include "namecodec.h"
#include "trash.h"

#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::atomic<bool> g_unnamedCopies{true};
std::atomic<int> g_parallelCopies{0};

CopyResult failure(CopyStatus status, int error)
{
    CopyResult result;
    result.status = status;
    result.error = error;
    return result;
}

// The file now under the target name.
CopyResult placed(const struct stat& st)
{
    CopyResult result;
    result.device = quint64(st.st_dev);
    result.inode = quint64(st.st_ino);
    result.size = qint64(st.st_size);
    result.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return result;
}

CopyStatus statusForWriteError(int error)
{
    return (error == ENOSPC || error == EDQUOT || error == EFBIG) ? CopyStatus::NoSpace
                                                                  : CopyStatus::TargetUnwritable;
}

bool sameState(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QByteArray temporaryName()
{
    // Short: the final name may already use all 255 bytes.
    return ".tobrin-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
}

// ---- the named temporary of the fallback, removed when a signal ends the process -------

// Several copies may run at once (one per thread of a transfer); each publishes its
// temporary in a slot of its own for the signal handler, which may only use what is
// async-signal-safe. A copy that finds every slot taken goes unpublished.
struct TemporarySlot
{
    std::atomic<bool> claimed{false};
    volatile sig_atomic_t armed = 0;
    int dir = -1;
    char name[64] = {};
};
constexpr int TemporarySlots = 64;
TemporarySlot g_temporaries[TemporarySlots];

void onEndingSignal(int signal)
{
    for (TemporarySlot& slot : g_temporaries)
        if (slot.armed)
            ::unlinkat(slot.dir, slot.name, 0);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

class PublishedTemporary
{
public:
    PublishedTemporary(int dir, const QByteArray& name)
    {
        if (size_t(name.size()) >= sizeof m_slot->name)
            return;
        for (TemporarySlot& slot : g_temporaries) {
            bool expected = false;
            if (slot.claimed.compare_exchange_strong(expected, true)) {
                m_slot = &slot;
                break;
            }
        }
        if (!m_slot)
            return;
        std::memcpy(m_slot->name, name.constData(), size_t(name.size()) + 1);
        m_slot->dir = dir;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        m_slot->armed = 1;
    }
    ~PublishedTemporary()
    {
        if (!m_slot)
            return;
        m_slot->armed = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        m_slot->claimed.store(false);
    }
    PublishedTemporary(const PublishedTemporary&) = delete;
    PublishedTemporary& operator=(const PublishedTemporary&) = delete;

private:
    TemporarySlot* m_slot = nullptr;
};

// ---- reading the source to its end ----------------------------------------------------

constexpr qint64 CopyChunk = 8 << 20;
constexpr size_t BufferSize = 1 << 20;

class DataCopier
{
public:
    DataCopier(int in, int out, qint64 total, const CopyOptions& options)
        : m_in(in), m_out(out), m_total(total), m_options(options)
    {
    }

    // Copies the data to end-of-file, leaving the holes of a sparse file as holes.
    // Returns false on failure or cancel (see error(), sourceFailed(), cancelled()).
    bool run(const struct stat& st)
    {
        qint64 offset = 0;
        if (qint64(st.st_blocks) * 512 < qint64(st.st_size)) {
            // Fewer blocks than bytes: there are holes to skip.
            while (offset < st.st_size) {
                const off_t data = ::lseek(m_in, offset, SEEK_DATA);
                if (data < 0) {
                    if (errno == ENXIO)
                        offset = st.st_size; // only a hole remains
                    break;                   // or no hole support: the rest is data
                }
                off_t hole = ::lseek(m_in, data, SEEK_HOLE);
                if (hole < 0 || hole > st.st_size)
                    hole = st.st_size;
                offset = data;
                bool endOfFile = false;
                if (!copyRange(offset, hole, endOfFile))
                    return false;
                if (endOfFile)
                    break;
            }
        }
        // Up to the size the file reported when it was opened: a file that grows or
        // shrinks meanwhile shows in the comparison afterwards. A pseudo-file reports 0
        // (or a block size it does not fill) and is read to its end.
        bool endOfFile = false;
        if (!copyRange(offset, st.st_size > 0 ? qint64(st.st_size) : -1, endOfFile))
            return false;
        // A hole at the end exists only as the file's length.
        if (offset > m_writtenEnd) {
            if (::ftruncate(m_out, offset) != 0)
                return writeFailed(errno);
            return reportProgress(offset);
        }
        return true;
    }

    int error() const { return m_error; }
    bool sourceFailed() const { return m_sourceFailed; }
    bool cancelled() const { return m_cancelled; }

private:
    // Copies from offset up to limit (-1: to end-of-file); offset follows the copy.
    bool copyRange(qint64& offset, qint64 limit, bool& endOfFile)
    {
        while (limit < 0 || offset < limit) {
            const qint64 want = limit < 0 ? CopyChunk : std::min(limit - offset, CopyChunk);
            ssize_t n;
            if (m_useCopyRange) {
                loff_t inOff = offset, outOff = offset;
                n = ::copy_file_range(m_in, &inOff, m_out, &outOff, size_t(want), 0);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
                        return writeFailed(errno);
                    // Not supported here, or an error that reading and writing
                    // separately will pin on its side.
                    m_useCopyRange = false;
                    continue;
                }
                if (n == 0 && !m_copiedByRange) {
                    // Pseudo-files of /proc and /sys report nothing to copy_file_range.
                    m_useCopyRange = false;
                    continue;
                }
                m_copiedByRange = m_copiedByRange || n > 0;
            } else {
                if (m_buffer.empty())
                    m_buffer.resize(BufferSize);
                n = ::pread(m_in, m_buffer.data(),
                            size_t(std::min<qint64>(want, qint64(m_buffer.size()))), offset);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    m_sourceFailed = true;
                    m_error = errno;
                    return false;
                }
                for (ssize_t written = 0; written < n;) {
                    const ssize_t w = ::pwrite(m_out, m_buffer.data() + written,
                                               size_t(n - written), offset + written);
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w < 0)
                        return writeFailed(errno);
                    written += w;
                }
            }
            if (n == 0) {
                endOfFile = true;
                return true;
            }
            offset += n;
            m_writtenEnd = offset;
            if (!reportProgress(offset))
                return false;
        }
        return true;
    }

    // Progress is the position reached: holes that are skipped count as done.
    bool reportProgress(qint64 position)
    {
        if (m_options.progress && !m_options.progress(position, std::max(position, m_total))) {
            m_cancelled = true;
            m_error = ECANCELED;
            return false;
        }
        return true;
    }

    bool writeFailed(int error)
    {
        m_error = error;
        return false;
    }

    const int m_in;
    const int m_out;
    const qint64 m_total;
    const CopyOptions& m_options;
    bool m_useCopyRange = true;
    bool m_copiedByRange = false;
    std::vector<char> m_buffer;
    qint64 m_writtenEnd = 0;
    int m_error = 0;
    bool m_sourceFailed = false;
    bool m_cancelled = false;
};

// ---- the source ----------------------------------------------------------------------

// The opened source, with its read-only lifted for as long as this lives when asked.
class Source
{
public:
    CopyResult open(const QByteArray& p, bool liftReadOnly)
    {
        // Never open anything but a regular file: opening a device can act (a tape
        // rewinds, a watchdog starts), opening a pipe waits for a writer. The name is
        // looked up once (O_PATH opens nothing of the file) and its file opened
        // through that lookup: one stat before the copy, and the file read is the file
        // looked at. On a network file system each call is a round trip.
        UniqueFd looked(::open(p.constData(), O_PATH | O_CLOEXEC));
        if (!looked)
            return failure(errno == ENOENT ? CopyStatus::SourceMissing
                                           : CopyStatus::SourceUnreadable,
                           errno);
        if (::fstat(looked.get(), &m_before) != 0)
            return failure(CopyStatus::SourceUnreadable, errno);
        if (!S_ISREG(m_before.st_mode))
            return failure(CopyStatus::SourceUnreadable,
                           S_ISDIR(m_before.st_mode) ? EISDIR : EINVAL);
        const QByteArray through = "/proc/self/fd/" + QByteArray::number(looked.get());
        m_fd.reset(::open(through.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!m_fd && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
            // No /proc: the name once more, and the file checked to be the one seen.
            m_fd.reset(::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
            struct stat opened;
            if (m_fd && (::fstat(m_fd.get(), &opened) != 0 || opened.st_dev != m_before.st_dev ||
                         opened.st_ino != m_before.st_ino))
                return failure(CopyStatus::SourceChanged, 0);
        }
        if (!m_fd)
            return failure(errno == ENOENT ? CopyStatus::SourceMissing
                                           : CopyStatus::SourceUnreadable,
                           errno);
        m_mode = m_before.st_mode;
        if (liftReadOnly && !(m_mode & S_IWUSR) &&
            ::fchmod(m_fd.get(), (m_mode | S_IWUSR) & 07777) == 0) {
            m_lifted = true;
            ::fstat(m_fd.get(), &m_before); // the change time moved
        }
        return {};
    }
    ~Source()
    {
        // Put back through the descriptor: the file it points to, wherever it is now.
        if (m_lifted)
            ::fchmod(m_fd.get(), m_mode & 07777);
    }

    int fd() const { return m_fd.get(); }
    const struct stat& before() const { return m_before; }
    quint32 originalMode() const { return m_mode; }
    bool unchanged() const
    {
        struct stat now;
        return ::fstat(m_fd.get(), &now) == 0 && sameState(m_before, now);
    }

private:
    UniqueFd m_fd;
    struct stat m_before = {};
    quint32 m_mode = 0;
    bool m_lifted = false;
};

// ---- what is under the target name --------------------------------------------------

// Reads size bytes at offset, or fails (a file that ends early is not the same).
bool readAt(int fd, char* buffer, size_t size, qint64 offset)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, off_t(offset + qint64(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Whether two open files hold the same size bytes.
bool sameContent(int a, int b, qint64 size)
{
    constexpr qint64 Chunk = 256 << 10;
    // Kept per thread: comparing many small files allocates nothing per file.
    thread_local std::vector<char> left, right;
    const size_t room = size_t(std::min(size, Chunk));
    if (left.size() < room) {
        left.resize(room);
        right.resize(room);
    }
    for (qint64 offset = 0; offset < size;) {
        const size_t want = size_t(std::min(size - offset, Chunk));
        if (!readAt(a, left.data(), want, offset) || !readAt(b, right.data(), want, offset) ||
            std::memcmp(left.data(), right.data(), want) != 0)
            return false;
        offset += qint64(want);
    }
    return true;
}

// Whether name in dir (there: its lstat) is a regular file holding the bytes of the
// open source.
bool holdsSameBytes(int dir, const char* name, const struct stat& there, int sourceFd,
                    const struct stat& source)
{
    if (!S_ISREG(there.st_mode) || there.st_size != source.st_size)
        return false;
    UniqueFd fd(::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat opened;
    if (!fd || ::fstat(fd.get(), &opened) != 0 || opened.st_dev != there.st_dev ||
        opened.st_ino != there.st_ino)
        return false;
    return sameContent(sourceFd, fd.get(), qint64(source.st_size));
}

// "NAME (n).EXT": the number before the last extension; a leading dot starts no
// extension (".profile (2)"). Cut so that it fits the file system's name limit,
// without splitting a UTF-8 sequence.
QByteArray numberedName(const QByteArray& name, int n)
{
    qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        dot = name.size();
    QByteArray stem = name.left(dot);
    const QByteArray extension = name.mid(dot);
    const QByteArray number = " (" + QByteArray::number(n) + ")";
    qsizetype room = NAME_MAX - number.size() - extension.size();
    if (room < 1)
        return stem.left(std::max<qsizetype>(1, NAME_MAX - number.size())) + number;
    if (stem.size() > room) {
        while (room > 1 && (static_cast<unsigned char>(stem[room]) & 0xC0) == 0x80)
            --room;
        stem.truncate(room);
    }
    return stem + number + extension;
}

enum class TargetState
{
    Free,      // nothing under the name
    Identical, // a regular file with the source's bytes
    Replace,   // something that may be replaced
    Rename,    // something that stays: the file takes a numbered name
};

struct TargetCheck
{
    CopyResult refusal; // not Ok: the file must not go there
    TargetState state = TargetState::Free;
    struct stat there = {}; // what is under the name, when something is
};

// What is under the target name now. sourceFd may be -1 when no content is compared.
TargetCheck checkTarget(int dir, const char* name, int sourceFd, const struct stat& source,
                        const CopyOptions& options)
{
    TargetCheck check;
    struct stat& st = check.there;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            check.refusal = failure(CopyStatus::TargetUnwritable, errno);
        return check;
    }
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) {
        check.refusal = failure(CopyStatus::SameFile, EINVAL);
        return check;
    }
    if (options.identicalIsDone && sourceFd >= 0 &&
        holdsSameBytes(dir, name, st, sourceFd, source)) {
        check.state = TargetState::Identical;
        return check;
    }
    if (options.renameTaken) {
        check.state = TargetState::Rename;
        return check;
    }
    if (S_ISDIR(st.st_mode))
        check.refusal = failure(CopyStatus::TargetIsDirectory, EISDIR);
    else if (!options.replace)
        check.refusal = failure(CopyStatus::TargetExists, EEXIST);
    // A symbolic link there is replaced itself, never written through.
    else if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
        check.refusal = failure(CopyStatus::TargetReadOnly, EACCES);
    else if (options.mayReplace && !options.mayReplace(st.st_dev, st.st_ino))
        check.refusal = failure(CopyStatus::TargetTaken, EEXIST);
    else
        check.state = TargetState::Replace;
    return check;
}

// The first numbered name from n on that is free or holds the source's bytes already
// (then identical is set and there is its lstat). Fails only when the folder cannot
// be read.
struct NumberedName
{
    int n = 2;
    QByteArray name;
    bool identical = false;
    struct stat there = {};
    int error = 0;
};

NumberedName nextNumberedName(int dir, const QByteArray& name, int from, int sourceFd,
                              const struct stat& source, const CopyOptions& options)
{
    NumberedName found;
    for (found.n = std::max(from, 2); found.n < 1000000; ++found.n) {
        found.name = numberedName(name, found.n);
        if (::fstatat(dir, found.name.constData(), &found.there, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                found.error = errno;
            return found;
        }
        if (options.identicalIsDone && sourceFd >= 0 &&
            holdsSameBytes(dir, found.name.constData(), found.there, sourceFd, source)) {
            found.identical = true;
            return found;
        }
    }
    found.error = EEXIST;
    return found;
}

// The folder an open directory is, for the trash's record of where a file was.
QByteArray directoryPath(int dir)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link, buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer || buffer[0] != '/')
        return {};
    return QByteArray(buffer, qsizetype(n));
}

// A place in the trash for the file under name in dir before it is replaced. Invalid
// when the file may go for good instead (no trash wanted, or none there and the caller
// agreed); refused is set when it may not be replaced at all.
TrashSlot trashSlotFor(int dir, const QByteArray& name, const CopyOptions& options, bool& refused)
{
    refused = false;
    if (!options.trashReplaced)
        return {};
    const QByteArray folder = directoryPath(dir);
    TrashSlot slot;
    if (!folder.isEmpty())
        slot = TrashSlot::reserve(decodeName(folder == "/" ? "/" + name : folder + "/" + name));
    if (!slot.valid())
        refused = !(options.replaceWithoutTrash && options.replaceWithoutTrash());
    return slot;
}

// Owner, group, extended attributes and ACLs of a moved file, as far as permitted.
// True when owner and group are both kept.
bool keepOwnership(int in, int out, const struct stat& st)
{
    bool kept = ::fchown(out, st.st_uid, st.st_gid) == 0;
    if (!kept)
        (void)::fchown(out, uid_t(-1), st.st_gid);
    // After the owner: changing it drops file capabilities.
    const ssize_t size = ::flistxattr(in, nullptr, 0);
    if (size > 0) {
        std::vector<char> names(static_cast<size_t>(size));
        const ssize_t got = ::flistxattr(in, names.data(), names.size());
        std::vector<char> value;
        for (ssize_t i = 0; i < got; i += ssize_t(std::strlen(names.data() + i)) + 1) {
            const char* name = names.data() + i;
            const ssize_t length = ::fgetxattr(in, name, nullptr, 0);
            if (length < 0)
                continue;
            value.resize(size_t(length) + 1);
            const ssize_t n = ::fgetxattr(in, name, value.data(), value.size());
            if (n >= 0)
                (void)::fsetxattr(out, name, value.data(), size_t(n), 0);
        }
    }
    return kept;
}

// ---- the target ----------------------------------------------------------------------

// A file being written for the target name: unnamed until place() gives it a name.
class PendingCopy
{
public:
    explicit PendingCopy(int dir) : m_dir(dir) {}
    ~PendingCopy()
    {
        if (!m_temp.isEmpty())
            ::unlinkat(m_dir, m_temp.constData(), 0);
    }
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;

    int create()
    {
        if (g_unnamedCopies.load(std::memory_order_relaxed)) {
            m_fd.reset(::openat(m_dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
            if (m_fd)
                return 0;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray temp = temporaryName();
            m_fd.reset(::openat(m_dir, temp.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (m_fd) {
                m_temp = temp;
                m_published.emplace(m_dir, m_temp);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int fd() const { return m_fd.get(); }

    // Gives the complete file the name, never replacing what is there: EEXIST when
    // the name is taken. Returns 0 or an errno value.
    int placeFree(const QByteArray& name)
    {
        const int error = m_temp.isEmpty() ? linkUnnamed(name)
                                           : renameNoReplaceAt(m_dir, m_temp.constData(), m_dir,
                                                               name.constData());
        if (error == 0) {
            m_placed = name;
            forgetTemporary();
        }
        return error;
    }

    // Gives the complete file the name in place of what is there. With keepDisplaced
    // the replaced file is kept under a temporary name until commit() or rollback(), so
    // that a move can still be taken back; with a trash slot it goes into the trash
    // (where the swap is impossible, it goes there first and the copy takes the freed
    // name). trashFailed() tells whether the trash refused. Returns 0 or an errno value.
    int placeReplacing(const QByteArray& name, bool keepDisplaced, TrashSlot* trash)
    {
        m_placed = name;
        if (m_temp.isEmpty()) {
            // Unnamed: a temporary name first, so that the replacing rename is atomic.
            int error = EEXIST;
            for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
                m_temp = temporaryName();
                error = linkUnnamed(m_temp);
            }
            if (error != 0) {
                m_temp.clear();
                return error;
            }
        }
        if (keepDisplaced || trash) {
            if (::renameat2(m_dir, m_temp.constData(), m_dir, name.constData(), RENAME_EXCHANGE) ==
                0) {
                m_displaced = m_temp; // now holds the file that was there
                forgetTemporary();
                return trash ? trashDisplaced(*trash) : 0;
            }
            if (trash) {
                if (errno == ENOENT) // gone meanwhile: nothing to keep
                    return placeFree(name);
                if (errno != EINVAL && errno != ENOTSUP)
                    return errno;
                // No swapping on this file system: the old file goes to the trash first.
                if (const int error = trash->take(m_dir, name)) {
                    m_trashFailed = true;
                    return error;
                }
                m_trash = trash;
                if (const int error = placeFree(name)) {
                    (void)trash->giveBack(m_dir, name);
                    m_trash = nullptr;
                    return error;
                }
                return 0;
            }
        }
        if (::renameat(m_dir, m_temp.constData(), m_dir, name.constData()) != 0)
            return errno;
        forgetTemporary();
        return 0;
    }

    // Closes the file; errors that a file system reports only now count. A named
    // temporary is closed before it gets its name, so that such an error keeps it
    // from ever being seen; an unnamed file needs its descriptor to be linked.
    int close()
    {
        if (!m_fd)
            return 0;
        const int fd = m_fd.release();
        return ::close(fd) == 0 ? 0 : errno;
    }
    bool named() const { return !m_temp.isEmpty(); }
    bool trashFailed() const { return m_trashFailed; }
    // Where the replaced file went in the trash; empty when it did not.
    QString trashedFile() const { return m_trash ? m_trash->trashedFile() : QString(); }

    // The placed copy stays; a replaced file that was kept goes.
    void commit()
    {
        if (!m_displaced.isEmpty())
            ::unlinkat(m_dir, m_displaced.constData(), 0);
        m_displaced.clear();
    }

    // Takes the placed copy away again and puts back what was there, out of the trash
    // if it went there.
    void rollback(const struct stat& copy)
    {
        if (m_trash && m_trash->taken()) {
            for (int attempt = 0; attempt < 100; ++attempt) {
                const QByteArray back = temporaryName();
                const int error = m_trash->giveBack(m_dir, back);
                if (error == 0)
                    m_displaced = back;
                if (error != EEXIST)
                    break;
            }
        }
        m_trash = nullptr;
        if (!m_displaced.isEmpty() && ::renameat2(m_dir, m_displaced.constData(), m_dir,
                                                  m_placed.constData(), RENAME_EXCHANGE) == 0) {
            ::unlinkat(m_dir, m_displaced.constData(), 0);
            m_displaced.clear();
            return;
        }
        struct stat st;
        if (::fstatat(m_dir, m_placed.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            st.st_dev == copy.st_dev && st.st_ino == copy.st_ino)
            ::unlinkat(m_dir, m_placed.constData(), 0);
        if (!m_displaced.isEmpty() &&
            renameNoReplaceAt(m_dir, m_displaced.constData(), m_dir, m_placed.constData()) == 0)
            m_displaced.clear();
    }

private:
    // Moves the swapped-out file into the trash; where the trash refuses, the swap is
    // undone and the copy removed.
    int trashDisplaced(TrashSlot& trash)
    {
        const int error = trash.take(m_dir, m_displaced);
        if (error == 0) {
            m_displaced.clear();
            m_trash = &trash;
            return 0;
        }
        m_trashFailed = true;
        if (::renameat2(m_dir, m_displaced.constData(), m_dir, m_placed.constData(),
                        RENAME_EXCHANGE) == 0) {
            ::unlinkat(m_dir, m_displaced.constData(), 0); // the copy, swapped back out
            m_displaced.clear();
        }
        return error;
    }

    void forgetTemporary()
    {
        m_published.reset();
        m_temp.clear();
    }

    int linkUnnamed(const QByteArray& name)
    {
        // Linking the descriptor itself saves a walk through /proc per file; kernels
        // before 6.10 allow it only with CAP_DAC_READ_SEARCH and say ENOENT otherwise,
        // which is remembered, so that they are asked once per process.
        static std::atomic<bool> emptyPathRefused = false;
        if (!emptyPathRefused.load(std::memory_order_relaxed)) {
            if (::linkat(m_fd.get(), "", m_dir, name.constData(), AT_EMPTY_PATH) == 0)
                return 0;
            if (errno != ENOENT && errno != EPERM && errno != EINVAL)
                return errno;
            emptyPathRefused.store(true, std::memory_order_relaxed);
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", m_fd.get());
        if (::linkat(AT_FDCWD, path, m_dir, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        return errno;
    }

    const int m_dir;
    QByteArray m_placed; // the name the copy was given
    UniqueFd m_fd;
    QByteArray m_temp;            // the copy's current temporary name, if any
    QByteArray m_displaced;       // the replaced file, kept until commit or rollback
    TrashSlot* m_trash = nullptr; // holds the replaced file
    bool m_trashFailed = false;
    std::optional<PublishedTemporary> m_published;
};

enum class Purpose
{
    Copy,
    Move // the copy stands in for the source: owner, group and attributes are kept
};

CopyResult identicalAt(const QByteArray& asked, const QByteArray& name, const struct stat& there)
{
    CopyResult result = placed(there);
    result.identical = true;
    if (name != asked)
        result.renamedTo = name;
    return result;
}

// Copies the opened source under dir/name (or a numbered name, see renameTaken). For
// a move the placed copy stays pending: the caller commits or rolls it back once it
// knows whether the source could go. trash receives the replaced file.
CopyResult copyOpened(const Source& source, int dir, const QByteArray& name,
                      const CopyOptions& options, Purpose purpose, PendingCopy& pending,
                      TrashSlot& trash, struct stat& written)
{
    const struct stat& st = source.before();
    const TargetCheck check = checkTarget(dir, name.constData(), source.fd(), st, options);
    if (!check.refusal.ok())
        return check.refusal;
    if (check.state == TargetState::Identical)
        return source.unchanged() ? identicalAt(name, name, check.there)
                                  : failure(CopyStatus::SourceChanged, 0);
    NumberedName numbered;
    if (check.state == TargetState::Rename) {
        numbered = nextNumberedName(dir, name, 2, source.fd(), st, options);
        if (numbered.error)
            return failure(CopyStatus::TargetUnwritable, numbered.error);
        if (numbered.identical)
            return source.unchanged() ? identicalAt(name, numbered.name, numbered.there)
                                      : failure(CopyStatus::SourceChanged, 0);
    }
    if (check.state == TargetState::Replace) {
        bool refused = false;
        trash = trashSlotFor(dir, name, options, refused);
        if (refused)
            return failure(CopyStatus::NoTrash, errno);
    }
    if (const int error = pending.create())
        return failure(statusForWriteError(error), error);
    const int out = pending.fd();

    DataCopier data(source.fd(), out, qint64(st.st_size), options);
    if (!data.run(st)) {
        if (data.cancelled())
            return failure(CopyStatus::Cancelled, ECANCELED);
        if (data.sourceFailed())
            return failure(CopyStatus::SourceUnreadable, data.error());
        return failure(statusForWriteError(data.error()), data.error());
    }
    if (!source.unchanged())
        return failure(CopyStatus::SourceChanged, 0);

    const bool keepIds = purpose == Purpose::Move && keepOwnership(source.fd(), out, st);
    // Set-user-ID and set-group-ID only go with the owner and group they were given for.
    const mode_t mode = source.originalMode() & (keepIds ? 07777 : 01777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchmod(out, mode) != 0 || ::futimens(out, times) != 0 || ::fstat(out, &written) != 0)
        return failure(CopyStatus::TargetUnwritable, errno);

    if (pending.named()) {
        if (const int error = pending.close())
            return failure(statusForWriteError(error), error);
    }
    TargetState state = check.state;
    int error = 0;
    if (state == TargetState::Free) {
        error = pending.placeFree(name);
        // Taken since it was looked at: looked at again.
        if (error == EEXIST && (options.replace || options.renameTaken)) {
            const TargetCheck again = checkTarget(dir, name.constData(), -1, st, options);
            if (!again.refusal.ok())
                return again.refusal;
            state = again.state;
            if (state == TargetState::Free)
                error = pending.placeFree(name);
            else if (state == TargetState::Replace) {
                bool refused = false;
                trash = trashSlotFor(dir, name, options, refused);
                if (refused)
                    return failure(CopyStatus::NoTrash, errno);
            } else if (state == TargetState::Rename) {
                numbered = nextNumberedName(dir, name, 2, source.fd(), st, options);
                if (numbered.error)
                    return failure(CopyStatus::TargetUnwritable, numbered.error);
                if (numbered.identical)
                    return identicalAt(name, numbered.name, numbered.there);
            }
        }
    }
    QByteArray finalName = name;
    if (state == TargetState::Rename) {
        // Claimed without replacing: a name taken meanwhile sends it on to the next.
        while ((error = pending.placeFree(numbered.name)) == EEXIST) {
            numbered = nextNumberedName(dir, name, numbered.n, source.fd(), st, options);
            if (numbered.error)
                return failure(CopyStatus::TargetUnwritable, numbered.error);
            if (numbered.identical)
                return identicalAt(name, numbered.name, numbered.there);
        }
        finalName = numbered.name;
    } else if (state == TargetState::Replace) {
        error = pending.placeReplacing(name, purpose == Purpose::Move,
                                       trash.valid() ? &trash : nullptr);
    }
    if (error) {
        if (pending.trashFailed())
            return failure(CopyStatus::NoTrash, error);
        if (error == EEXIST)
            return failure(CopyStatus::TargetExists, error);
        return failure(statusForWriteError(error), error);
    }
    if (const int closeError = pending.close()) {
        pending.rollback(written);
        return failure(statusForWriteError(closeError), closeError);
    }
    CopyResult result = placed(written);
    if (finalName != name)
        result.renamedTo = finalName;
    result.trashedFile = pending.trashedFile();
    return result;
}

// The source went because the target holds its bytes already: only when it is still
// the file that was compared.
CopyResult removeIdenticalSource(const QByteArray& path, const Source& opened,
                                 const QByteArray& asked, const QByteArray& name,
                                 const struct stat& there)
{
    struct stat now;
    if (::lstat(path.constData(), &now) != 0 || now.st_dev != opened.before().st_dev ||
        now.st_ino != opened.before().st_ino || !opened.unchanged())
        return failure(CopyStatus::SourceChanged, 0);
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return failure(CopyStatus::SourceNotRemovable, errno);
    return identicalAt(asked, name, there);
}

// A move within one file system onto a name that is taken: the target holds the
// source's bytes already (the source goes), the file takes a numbered name, or it
// replaces what is there, which goes to the trash. Nothing, with error set, where a
// rename failed: the caller copies on EXDEV and EINVAL.
std::optional<CopyResult> renameOnto(const QByteArray& path, const struct stat& st,
                                     const Source& opened, int dir, const QByteArray& name,
                                     const CopyOptions& options, int& error)
{
    const TargetCheck check = checkTarget(dir, name.constData(), opened.fd(), st, options);
    if (!check.refusal.ok())
        return check.refusal;
    switch (check.state) {
    case TargetState::Identical:
        return removeIdenticalSource(path, opened, name, name, check.there);
    case TargetState::Free: // gone meanwhile
        if ((error = renameNoReplaceAt(AT_FDCWD, path.constData(), dir, name.constData())) == 0)
            return placed(st);
        return std::nullopt;
    case TargetState::Rename:
        for (int n = 2;; ++n) {
            const NumberedName numbered = nextNumberedName(dir, name, n, opened.fd(), st, options);
            if (numbered.error)
                return failure(CopyStatus::TargetUnwritable, numbered.error);
            if (numbered.identical)
                return removeIdenticalSource(path, opened, name, numbered.name, numbered.there);
            if (::renameat2(AT_FDCWD, path.constData(), dir, numbered.name.constData(),
                            RENAME_NOREPLACE) == 0) {
                CopyResult result = placed(st);
                result.renamedTo = numbered.name;
                return result;
            }
            if (errno != EEXIST) {
                error = errno;
                return std::nullopt;
            }
            n = numbered.n - 1; // that one again: taken meanwhile, perhaps by the same bytes
        }
    case TargetState::Replace:
        break;
    }
    bool refused = false;
    TrashSlot trash = trashSlotFor(dir, name, options, refused);
    if (refused)
        return failure(CopyStatus::NoTrash, errno);
    if (!trash.valid()) {
        if (::renameat(AT_FDCWD, path.constData(), dir, name.constData()) == 0)
            return placed(st);
        error = errno;
        return std::nullopt;
    }
    // Swapped in one step; the old file, now where the source was, goes to the trash.
    CopyResult result = placed(st);
    if (::renameat2(AT_FDCWD, path.constData(), dir, name.constData(), RENAME_EXCHANGE) == 0) {
        if (const int taken = trash.take(AT_FDCWD, path)) {
            (void)::renameat2(AT_FDCWD, path.constData(), dir, name.constData(), RENAME_EXCHANGE);
            return failure(CopyStatus::NoTrash, taken);
        }
        result.trashedFile = trash.trashedFile();
        return result;
    }
    if (errno != EINVAL && errno != ENOTSUP) {
        error = errno;
        return std::nullopt;
    }
    // No swapping here: the old file goes to the trash first, then the name is free.
    if (const int taken = trash.take(dir, name))
        return failure(CopyStatus::NoTrash, taken);
    if ((error = renameNoReplaceAt(AT_FDCWD, path.constData(), dir, name.constData())) != 0) {
        (void)trash.giveBack(dir, name);
        return std::nullopt;
    }
    result.trashedFile = trash.trashedFile();
    return result;
}

} // namespace

TargetDirectory TargetDirectory::open(const QString& path)
{
    return TargetDirectory(::open(encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

TargetDirectory TargetDirectory::enter(const QByteArray& step) const
{
    constexpr int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(m_fd.get(), step.constData(), flags);
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(m_fd.get(), step.constData(), 0777) == 0 || errno == EEXIST)
            fd = ::openat(m_fd.get(), step.constData(), flags);
    }
    if (fd < 0 && errno == ENOTDIR) {
        // O_PATH with O_NOFOLLOW opens nothing on a link and says "not a directory".
        struct stat st;
        if (::fstatat(m_fd.get(), step.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            errno = ELOOP;
        else
            errno = ENOTDIR;
    }
    return TargetDirectory(fd);
}

int TargetDirectory::sync() const
{
    const UniqueFd readable(::openat(m_fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable)
        return errno;
    return ::fsync(readable.get()) == 0 ? 0 : errno;
}

CopyResult copyInto(const QByteArray& source, const TargetDirectory& dir, const QByteArray& name,
                    const CopyOptions& options)
{
    Source in;
    if (CopyResult opened = in.open(source, options.liftReadOnly); !opened.ok())
        return opened;
    PendingCopy pending(dir.fd());
    TrashSlot trash;
    struct stat written = {};
    return copyOpened(in, dir.fd(), name, options, Purpose::Copy, pending, trash, written);
}

// ---- moves that wait for their copies to reach the disk --------------------------------

struct MoveBatch::Held
{
    UniqueFd dir; // the target directory (perhaps O_PATH)
    // A descriptor syncfs takes, on the directory's file system; empty when none could
    // be opened (a folder we may write but not read).
    std::shared_ptr<UniqueFd> fileSystem;
};

struct MoveBatch::Waiting
{
    quint64 ticket = 0;
    qint64 bytes = 0;
    std::shared_ptr<Held> dir;
    QByteArray path; // the source
    struct stat reference
    {
    };               // the source as it must be when it goes
    QByteArray name; // the copy's name in dir
    std::unique_ptr<PendingCopy> pending;
    TrashSlot trash;
    struct stat written
    {
    };
    CopyResult copied;
};

namespace {
// Moves whose sync runs on a thread of its own (see MoveBatch::startSync).
struct Syncing
{
    std::vector<std::unique_ptr<MoveBatch::Waiting>> moves;
    std::map<const UniqueFd*, int> errors; // by file system: the syncfs's errno or 0
    std::thread thread;
};
} // namespace

struct MoveBatch::State
{
    Limits limits;
    mutable std::mutex lock;
    std::vector<std::unique_ptr<Waiting>> waiting;
    std::vector<std::unique_ptr<Syncing>> syncing;
    qint64 bytes = 0;
    quint64 lastTicket = 0;
    // Held open until the next settle, so that a folder of many files is opened once.
    std::map<std::pair<dev_t, ino_t>, std::shared_ptr<Held>> folders;
    std::map<dev_t, std::shared_ptr<UniqueFd>> fileSystems;
};

CopyResult moveInto(const QByteArray& path, const TargetDirectory& dir, const QByteArray& name,
                    const CopyOptions& options)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return failure(errno == ENOENT ? CopyStatus::SourceMissing : CopyStatus::SourceUnreadable,
                       errno);
    const bool isLink = S_ISLNK(st.st_mode);
    if (!isLink && !S_ISREG(st.st_mode))
        return failure(CopyStatus::SourceUnreadable, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

    if (!isLink) {
        // Within one file system: a rename. Read-only is lifted through a descriptor,
        // so that it is put back on the file wherever the rename took it.
        Source lifted;
        if (options.liftReadOnly && !(st.st_mode & S_IWUSR))
            (void)lifted.open(path, true);
        // Usually nothing is there yet: one call, and it never replaces anything.
        if (::renameat2(AT_FDCWD, path.constData(), dir.fd(), name.constData(), RENAME_NOREPLACE) ==
            0)
            return placed(st);
        int error = errno;
        if (error == EEXIST) {
            Source compared;
            if (options.identicalIsDone && lifted.fd() < 0)
                (void)compared.open(path, false);
            if (const auto result = renameOnto(path, st, lifted.fd() >= 0 ? lifted : compared,
                                               dir.fd(), name, options, error))
                return *result;
        }
        if (error == ENOENT)
            return failure(CopyStatus::SourceMissing, error);
        // EINVAL: no RENAME_NOREPLACE here; copying and removing is slower but as safe.
        if (error != EXDEV && error != EINVAL)
            return failure(statusForWriteError(error), error);
    }

    // Another file system, or a link whose file is what the list means: copy, and remove
    // the source only once the copy is complete under its final name, on the disk, and
    // the source is still what was copied.
    MoveBatch own;
    MoveBatch& batch = options.batch ? *options.batch : own;
    std::shared_ptr<MoveBatch::Held> held = batch.hold(dir.fd());
    if (!held)
        return failure(CopyStatus::TargetUnwritable, errno);
    auto waiting = std::make_unique<MoveBatch::Waiting>();
    waiting->pending = std::make_unique<PendingCopy>(held->dir.get());
    struct stat before;
    {
        Source in;
        if (CopyResult opened = in.open(path, options.liftReadOnly); !opened.ok())
            return opened;
        waiting->copied =
            copyOpened(in, held->dir.get(), name, options, isLink ? Purpose::Copy : Purpose::Move,
                       *waiting->pending, waiting->trash, waiting->written);
        if (!waiting->copied.ok())
            return waiting->copied;
        if (!in.unchanged()) {
            waiting->pending->rollback(waiting->written);
            return failure(CopyStatus::SourceChanged, 0);
        }
        before = in.before();
    } // a lifted read-only is put back here
    // The name must still lead to the file that was copied; as it is now, it must be
    // when it goes.
    struct stat& reference = waiting->reference;
    if (::stat(path.constData(), &reference) != 0 || reference.st_dev != before.st_dev ||
        reference.st_ino != before.st_ino) {
        waiting->pending->rollback(waiting->written);
        return failure(CopyStatus::SourceChanged, 0);
    }
    waiting->path = path;
    waiting->name = waiting->copied.renamedTo.isEmpty() ? name : waiting->copied.renamedTo;
    waiting->dir = std::move(held);
    CopyResult copied = waiting->copied;
    copied.ticket = batch.add(std::move(waiting), copied.identical ? 0 : copied.size);
    if (options.batch)
        return copied;
    return own.settle().front().second;
}

MoveBatch::MoveBatch() : MoveBatch(Limits{}) {}

MoveBatch::MoveBatch(Limits limits) : m_state(std::make_unique<State>())
{
    m_state->limits = limits;
}

MoveBatch::~MoveBatch()
{
    (void)settle();
}

bool MoveBatch::empty() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->waiting.empty();
}

bool MoveBatch::full() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    const Limits& limits = m_state->limits;
    return int(m_state->waiting.size()) >= limits.files || m_state->bytes >= limits.bytes ||
           int(m_state->folders.size()) >= limits.folders;
}

std::shared_ptr<MoveBatch::Held> MoveBatch::hold(int dir)
{
    struct stat st;
    if (::fstat(dir, &st) != 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_state->lock);
    std::shared_ptr<Held>& held = m_state->folders[{st.st_dev, st.st_ino}];
    if (held)
        return held;
    auto opened = std::make_shared<Held>();
    opened->dir.reset(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    if (!opened->dir) {
        m_state->folders.erase({st.st_dev, st.st_ino});
        return nullptr;
    }
    std::shared_ptr<UniqueFd>& fileSystem = m_state->fileSystems[st.st_dev];
    if (!fileSystem || !fileSystem->valid())
        fileSystem = std::make_shared<UniqueFd>(
            ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    opened->fileSystem = fileSystem;
    held = std::move(opened);
    return held;
}

quint64 MoveBatch::add(std::unique_ptr<Waiting> waiting, qint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    waiting->ticket = ++m_state->lastTicket;
    waiting->bytes = bytes;
    m_state->bytes += bytes;
    m_state->waiting.push_back(std::move(waiting));
    return m_state->lastTicket;
}

std::vector<std::pair<quint64, CopyResult>> MoveBatch::settle()
{
    return settle(nullptr);
}

std::vector<std::pair<quint64, CopyResult>> MoveBatch::settle(const std::vector<quint64>& only)
{
    return settle(&only);
}

std::vector<std::unique_ptr<MoveBatch::Waiting>> MoveBatch::take(const std::vector<quint64>* only)
{
    std::vector<std::unique_ptr<Waiting>> taken;
    if (!only) {
        taken.swap(m_state->waiting);
    } else {
        std::vector<quint64> wanted(*only);
        std::sort(wanted.begin(), wanted.end());
        std::vector<std::unique_ptr<Waiting>> staying;
        for (std::unique_ptr<Waiting>& w : m_state->waiting)
            (std::binary_search(wanted.begin(), wanted.end(), w->ticket) ? taken : staying)
                .push_back(std::move(w));
        m_state->waiting.swap(staying);
    }
    m_state->bytes = 0;
    for (const std::unique_ptr<Waiting>& w : m_state->waiting)
        m_state->bytes += w->bytes;
    m_state->folders.clear();
    m_state->fileSystems.clear();
    return taken;
}

void MoveBatch::startSync(const std::vector<quint64>& only)
{
    auto group = std::make_unique<Syncing>();
    std::lock_guard<std::mutex> lock(m_state->lock);
    group->moves = take(&only);
    if (group->moves.empty())
        return;
    // Every copy was in place before it was handed in: a sync that begins now covers
    // its data and the entry that names it.
    std::vector<const UniqueFd*> fileSystems;
    for (const std::unique_ptr<Waiting>& w : group->moves) {
        const UniqueFd* fileSystem = w->dir->fileSystem.get();
        if (fileSystem && fileSystem->valid() && !group->errors.count(fileSystem)) {
            group->errors[fileSystem] = 0;
            fileSystems.push_back(fileSystem);
        }
    }
    const auto sync = [fileSystems, errors = &group->errors] {
        for (const UniqueFd* fileSystem : fileSystems)
            (*errors)[fileSystem] = ::syncfs(fileSystem->get()) == 0 ? 0 : errno;
    };
    try {
        group->thread = std::thread(sync);
    } catch (const std::system_error&) {
        sync(); // no thread to be had: here and now
    }
    m_state->syncing.push_back(std::move(group));
}

std::vector<std::pair<quint64, CopyResult>> MoveBatch::settle(const std::vector<quint64>* only)
{
    std::vector<std::unique_ptr<Syncing>> groups;
    std::vector<std::unique_ptr<Waiting>> taken;
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        std::vector<quint64> wanted(only ? *only : std::vector<quint64>{});
        std::sort(wanted.begin(), wanted.end());
        std::vector<std::unique_ptr<Syncing>> staying;
        for (std::unique_ptr<Syncing>& group : m_state->syncing) {
            const bool asked =
                !only || std::any_of(group->moves.begin(), group->moves.end(), [&](const auto& w) {
                    return std::binary_search(wanted.begin(), wanted.end(), w->ticket);
                });
            (asked ? groups : staying).push_back(std::move(group));
        }
        m_state->syncing.swap(staying);
        taken = take(only);
    }
    // A group whose sync began earlier is done when its thread is; the moves taken from
    // the batch are synced now.
    std::map<const UniqueFd*, int> synced;
    const auto syncNow = [&synced](const Waiting& w) {
        const UniqueFd* fileSystem = w.dir->fileSystem.get();
        if (!fileSystem || !fileSystem->valid()) {
            // No directory descriptor to sync with: the copy itself leads to its file
            // system.
            const UniqueFd copy(::openat(w.dir->dir.get(), w.name.constData(),
                                         O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
            return copy && ::syncfs(copy.get()) == 0 ? 0 : errno;
        }
        const auto it = synced.find(fileSystem);
        if (it != synced.end())
            return it->second;
        const int error = ::syncfs(fileSystem->get()) == 0 ? 0 : errno;
        synced.emplace(fileSystem, error);
        return error;
    };
    std::vector<std::pair<quint64, CopyResult>> results;
    for (const std::unique_ptr<Syncing>& group : groups) {
        if (group->thread.joinable())
            group->thread.join();
        for (const std::unique_ptr<Waiting>& w : group->moves) {
            const auto it = group->errors.find(w->dir->fileSystem.get());
            results.emplace_back(
                w->ticket, removeSource(*w, it != group->errors.end() ? it->second : syncNow(*w)));
        }
    }
    for (const std::unique_ptr<Waiting>& w : taken)
        results.emplace_back(w->ticket, removeSource(*w, syncNow(*w)));
    return results;
}

CopyResult MoveBatch::removeSource(Waiting& w, int syncError)
{
    CopyResult result = w.copied;
    result.ticket = 0;
    struct stat now;
    if (syncError) {
        w.pending->rollback(w.written);
        result = failure(statusForWriteError(syncError), syncError);
    } else if (::stat(w.path.constData(), &now) != 0 || !sameState(now, w.reference)) {
        w.pending->rollback(w.written);
        result = failure(CopyStatus::SourceChanged, 0);
    } else if (::unlink(w.path.constData()) != 0 && errno != ENOENT) {
        const int unlinkError = errno;
        w.pending->rollback(w.written);
        result = failure(CopyStatus::SourceNotRemovable, unlinkError);
    } else {
        w.pending->commit();
    }
    return result;
}

CopyStatus copyFile(const QString& source, const QString& target, const CopyOptions& options)
{
    const TargetDirectory dir = TargetDirectory::open(parentPath(target));
    if (!dir.valid())
        return CopyStatus::TargetUnwritable;
    return copyInto(encodeName(source), dir, encodeName(fileName(target)), options).status;
}

namespace {

// Whether the block device dev (a partition's disk for a partition) rotates; false
// where it is not a block device or cannot be told.
bool rotates(dev_t dev)
{
    for (const char* queue : {"queue/rotational", "../queue/rotational"}) {
        char path[96];
        std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/%s", major(dev), minor(dev), queue);
        UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
        if (!fd)
            continue;
        char c = 0;
        return ::read(fd.get(), &c, 1) == 1 && c == '1';
    }
    return false;
}

// File systems where each call is a round trip to a server.
bool isNetworkType(__fsword_t type)
{
    switch (static_cast<unsigned long>(type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE (sshfs, gvfs)
    case 0x01021997UL: // 9p
    case 0x00C36400UL: // Ceph
        return true;
    default:
        return false;
    }
}

} // namespace

bool isNetworkFileSystem(const QString& path)
{
    struct statfs fs;
    return ::statfs(encodeName(path).constData(), &fs) == 0 && isNetworkType(fs.f_type);
}

int parallelCopies(const QString& target)
{
    if (const int fixed = g_parallelCopies.load(std::memory_order_relaxed); fixed > 0)
        return fixed;
    const QByteArray path = encodeName(target);
    struct statfs fs;
    if (::statfs(path.constData(), &fs) != 0)
        return 1;
    if (isNetworkType(fs.f_type))
        return 8;
    const unsigned cores = std::thread::hardware_concurrency();
    struct stat st;
    if (cores < 4 || ::stat(path.constData(), &st) != 0 || rotates(st.st_dev))
        return 1;
    return int(std::min(cores / 2, 4u));
}

void installTemporaryCleanup()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void setParallelCopies(int copies)
{
    g_parallelCopies = copies;
}

void setUnnamedCopies(bool enabled)
{
    g_unnamedCopies = enabled;
}

} // namespace platform
