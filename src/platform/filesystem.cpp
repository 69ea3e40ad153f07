/*
 * Wraps the POSIX calls the program uses on files: stat, directory listing, creating, renaming,
 * removing and the path text helpers. Each failing call stores errno in a per-thread slot through
 * failed(), and lastError() reads it back, so a caller must ask on the same thread before its next
 * call here. Listings decode each raw name before stat, since fill() derives the attributes from
 * the name. listEntries pipelines a large folder: it reads one batch with readdir while a helper
 * thread and this one stat the previous batch, then hands the found entries to visit in read
 * order.
 */
#include "filesystem.h"

#include "namecodec.h"
#include "uniquefd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {
// Per thread, so concurrent listings on other threads never overwrite one another's error.
thread_local int t_lastError = 0;

// Used as "return failed();": copies errno before any later call can change it.
bool failed()
{
    t_lastError = errno;
    return false;
}

bool succeeded()
{
    t_lastError = 0;
    return true;
}

// Example: 2 s and 500 ns give 2000000500.
qint64 nanos(const struct timespec& ts)
{
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// info.name must be set before this, because attributesFor marks names starting with "." as
// hidden.
void fill(FileInfo& info, const struct stat& st, bool isLink)
{
    info.mode = st.st_mode;
    info.isLink = isLink;
    info.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    info.mtimeNs = nanos(st.st_mtim);
    info.device = st.st_dev;
    info.inode = st.st_ino;
    info.owner = st.st_uid;
    info.group = st.st_gid;
    info.atimeNs = nanos(st.st_atim);
    info.attributes = attributesFor(st.st_mode, info.name);
}

// Follows the link; a dangling link is described by the link itself.
bool statAt(int dirfd, const char* name, FileInfo& info)
{
    // Looks at the entry itself first; only a link needs the second, following call.
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISLNK(st.st_mode)) {
        fill(info, st, false);
        return true;
    }
    struct stat target;
    // A dangling link fails here and keeps the link's own lstat data, so it still appears, with
    // isLink set.
    if (::fstatat(dirfd, name, &target, 0) == 0)
        fill(info, target, true);
    else
        fill(info, st, true);
    return true;
}

} // namespace

int lastError()
{
    return t_lastError;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

quint32 attributesFor(quint32 mode, const QString& name)
{
    quint32 a = 0;
    // Example: mode 0100444 and name ".rc" give AttrReadOnly | AttrHidden = 0x03.
    if (!(mode & S_IWUSR))
        a |= AttrReadOnly;
    if (name.startsWith(QLatin1Char('.')))
        a |= AttrHidden;
    if (S_ISDIR(mode))
        a |= AttrDirectory;
    else if (!S_ISREG(mode) && !S_ISLNK(mode))
        a |= AttrSystem;
    return a;
}

bool listDirectory(const QString& dir, std::vector<FileInfo>& out)
{
    return listDirectory(dir, [&out](FileInfo& info) { out.push_back(std::move(info)); });
}

namespace {

// Names read but not yet looked at; a large folder is taken in batches of these.
struct PendingEntry
{
    // Raw bytes from readdir, passed undecoded to fstatat.
    QByteArray name;
    FileInfo info;
    // Set only when the stat succeeded and, for folder listings, the entry turned out to be a
    // directory.
    bool found = false;
};

// A batch that two threads look at together, each taking the next entries nobody has
// taken yet.
struct Batch
{
    std::vector<PendingEntry> entries;
    // Shared claim counter; whichever thread fetches an index owns that entry.
    std::atomic<std::size_t> next = 0;
};

void statShare(int dirfd, bool foldersOnly, Batch& batch)
{
    constexpr std::size_t Step = 16;
    const std::size_t size = batch.entries.size();
    // Claims 16 entries at a time. Example: with 40 entries, claims start at 0, 16 and 32; the
    // claim at 48 ends the loop. Relaxed order is enough, because the helper's writes are seen
    // only after join().
    for (std::size_t from; (from = batch.next.fetch_add(Step, std::memory_order_relaxed)) < size;) {
        for (std::size_t i = from; i < std::min(from + Step, size); ++i) {
            PendingEntry& entry = batch.entries[i];
            entry.info.name = decodeName(entry.name); // the attributes depend on it
            entry.found = statAt(dirfd, entry.name.constData(), entry.info) &&
                          (!foldersOnly || entry.info.isDir());
        }
    }
}

// Lists dir in batches. Most of a listing's time is the kernel's lookup of each entry:
// in a large folder a second thread looks at the entries of one batch while this one
// reads the next batch and hands the last one to visit, and this one joins in for
// what is left of the batch. visit sees the entries in the order they were read, and
// only on this thread.
// Opens a directory to list. A share that gvfs has only just mounted answers with an
// input/output error for a moment: its folder is tried again for up to half a second.
int openDirectory(const QString& dir)
{
    const QByteArray path = encodeName(dir);
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Retries only EIO on paths containing "/gvfs/", ten times at 50 ms, about half a second in
    // all.
    for (int i = 0; fd < 0 && errno == EIO && i < 10 && dir.contains(QLatin1String("/gvfs/"));
         ++i) {
        ::usleep(50000);
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return fd;
}

bool listEntries(const QString& dir, bool foldersOnly,
                 const std::function<void(FileInfo& info)>& visit)
{
    // If fdopendir fails, the UniqueFd still owns the descriptor and closes it.
    UniqueFd fd(openDirectory(dir));
    if (!fd)
        return failed();
    DIR* d = ::fdopendir(fd.get());
    if (!d)
        return failed();
    const int dfd = fd.release(); // closedir closes it from here on
    constexpr std::size_t BatchSize = 4096;
    constexpr std::size_t WorthASecondThread = 1024;
    // With one core a helper thread would only compete with this one, so every batch is stat-ed
    // here.
    const bool twoCores = std::thread::hardware_concurrency() >= 2;
    auto read = [&](Batch& batch) {
        batch.entries.clear();
        batch.next = 0;
        while (batch.entries.size() < BatchSize) {
            const dirent* e = ::readdir(d);
            if (!e)
                break;
            const char* n = e->d_name;
            // Skips "." and "..".
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            // DT_UNKNOWN must be stat-ed, because the file system gave no kind; DT_LNK too,
            // because the link may lead to a folder.
            if (foldersOnly && e->d_type != DT_DIR && e->d_type != DT_LNK &&
                e->d_type != DT_UNKNOWN)
                continue;
            batch.entries.push_back({QByteArray(n), {}, false});
        }
        return !batch.entries.empty();
    };
    // One helper at a time. It is always joined before it is reassigned, since assigning to a
    // joinable std::thread terminates the program.
    std::thread helper;
    auto share = [&](Batch& batch) {
        if (!twoCores || batch.entries.size() < WorthASecondThread)
            return;
        try {
            helper = std::thread(statShare, dfd, foldersOnly, std::ref(batch));
        } catch (const std::system_error&) {
            // No thread to be had (a process limit): this one looks at all of it.
        }
    };
    Batch batches[2];
    int current = 0;
    bool more = read(batches[current]);
    share(batches[current]);
    while (more) {
        Batch& batch = batches[current];
        Batch& following = batches[current ^ 1];
        // The next batch is read while the helper works on the current one; the helper never
        // touches the other batch.
        more = read(following);
        // This thread joins in on whatever entries of the current batch are still unclaimed.
        statShare(dfd, foldersOnly, batch);
        // After the join every found flag in the batch is written, so visit may read them.
        if (helper.joinable())
            helper.join();
        if (more)
            share(following);
        for (PendingEntry& entry : batch.entries)
            if (entry.found)
                visit(entry.info);
        // Swaps the two batches; the one just visited is refilled on the next pass.
        current ^= 1;
    }
    if (helper.joinable())
        helper.join();
    ::closedir(d);
    return succeeded();
}

} // namespace

bool listDirectory(const QString& dir, const std::function<void(FileInfo& info)>& visit)
{
    return listEntries(dir, false, visit);
}

bool listFolders(const QString& dir, const std::function<void(FileInfo& info)>& visit)
{
    return listEntries(dir, true, visit);
}

bool walkDirectoryBytes(
    const QByteArray& dir,
    const std::function<bool(const char* name, qsizetype length, EntryKind kind)>& visit)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed();
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return failed();
    }
    bool go = true;
    while (go) {
        dirent* e = ::readdir(d);
        if (!e)
            break;
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        EntryKind kind = EntryKind::Other;
        unsigned char type = e->d_type;
        // Only links and unknown kinds cost a stat. The stat follows the link, and a dangling one
        // ends as Other.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, n, &st, 0) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            else
                type = DT_UNKNOWN;
        }
        if (type == DT_DIR)
            kind = EntryKind::Directory;
        else if (type == DT_REG)
            kind = EntryKind::File;
        // A false return from visit ends the loop; the directory is still closed.
        go = visit(n, qsizetype(std::strlen(n)), kind);
    }
    ::closedir(d);
    return succeeded();
}

bool walkDirectory(const QString& dir,
                   const std::function<bool(const QString& name, EntryKind kind)>& visit)
{
    return walkDirectoryBytes(encodeName(dir),
                              [&visit](const char* name, qsizetype length, EntryKind kind) {
                                  return visit(decodeName(name, length), kind);
                              });
}

bool directoryIdentity(const QByteArray& dir, quint64& device, quint64& inode)
{
    struct stat st;
    if (::stat(dir.constData(), &st) != 0)
        return failed();
    if (!S_ISDIR(st.st_mode)) {
        // Sets errno so that failed() records ENOTDIR for the caller.
        errno = ENOTDIR;
        return failed();
    }
    device = st.st_dev;
    inode = st.st_ino;
    return succeeded();
}

bool statPath(const QString& path, FileInfo& info)
{
    const QByteArray p = encodeName(path);
    // Set before statAt for the hidden bit. For "/" fileName returns "/".
    info.name = fileName(path);
    if (!statAt(AT_FDCWD, p.constData(), info))
        return failed();
    return succeeded();
}

bool lstatPath(const QString& path, FileInfo& info)
{
    struct stat st;
    if (::lstat(encodeName(path).constData(), &st) != 0)
        return failed();
    info.name = fileName(path);
    fill(info, st, S_ISLNK(st.st_mode));
    return succeeded();
}

bool statNames(const QString& dir, const QStringList& names, std::vector<FileInfo>& out)
{
    // O_PATH is enough here, since the descriptor only serves as the base for fstatat.
    const UniqueFd fd(::open(encodeName(dir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return failed();
    // Appends: entries already in out are kept.
    out.reserve(out.size() + std::size_t(names.size()));
    for (const QString& name : names) {
        // Anything that is not a single component is skipped, so every lookup stays directly
        // inside dir.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
            name == QLatin1String(".."))
            continue;
        FileInfo info;
        info.name = name; // the attributes depend on it
        if (statAt(fd.get(), encodeName(name).constData(), info))
            out.push_back(std::move(info));
    }
    return succeeded();
}

bool exists(const QString& path)
{
    struct stat st;
    // lstat, so a dangling link still counts as present.
    return ::lstat(encodeName(path).constData(), &st) == 0;
}

bool isDirectory(const QString& path)
{
    struct stat st;
    return ::stat(encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isSameFile(const QString& a, const QString& b)
{
    struct stat sa, sb;
    // Both paths are followed through links. Equal device and inode means the same object, e.g. a
    // file and a hard link to it.
    return ::stat(encodeName(a).constData(), &sa) == 0 &&
           ::stat(encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

QString userName(quint32 uid)
{
    std::vector<char> buf(16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    // If the lookup fails, the buffer is too small or there is no entry, the numeric id is
    // returned as text.
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(quint32 gid)
{
    std::vector<char> buf(16384);
    struct group gr;
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

bool makeDirectory(const QString& path)
{
    if (::mkdir(encodeName(path).constData(), 0777) != 0)
        return failed();
    return succeeded();
}

bool makePath(const QString& path)
{
    QByteArray p = encodeName(path);
    // Example: "/a/b//" becomes "/a/b", while "/" stays "/".
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    struct stat st;
    if (::stat(p.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return succeeded();
        errno = ENOTDIR;
        return failed();
    }
    // Create from the first missing component on.
    for (qsizetype i = 1; i <= p.size(); ++i) {
        // Calls mkdir at each "/" and at the end. Example: "/a/b" tries "/a", then "/a/b";
        // existing parts give EEXIST, which is ignored.
        if (i < p.size() && p[i] != '/')
            continue;
        const QByteArray part = p.left(i);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return failed();
    }
    // Because EEXIST is accepted for every part, this final stat confirms that a directory really
    // stands at the end.
    if (::stat(p.constData(), &st) != 0)
        return failed();
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return failed();
    }
    return succeeded();
}

int renameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to)
{
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL is taken to mean the file system does not support the flag; any other error is final.
    if (errno != EINVAL)
        return errno;
    // linkat refuses an existing target just as RENAME_NOREPLACE does. A directory cannot be
    // hard-linked, so a folder gets linkat's error back here.
    if (::linkat(fromDir, from, toDir, to, 0) != 0)
        return errno;
    ::unlinkat(fromDir, from, 0);
    return 0;
}

bool renamePath(const QString& from, const QString& to, bool replace)
{
    const QByteArray f = encodeName(from);
    const QByteArray t = encodeName(to);
    if (!replace) {
        // The returned code goes into errno so that failed() records it; 0 counts as success.
        errno = renameNoReplaceAt(AT_FDCWD, f.constData(), AT_FDCWD, t.constData());
        return errno == 0 ? succeeded() : failed();
    }
    if (::renameat(AT_FDCWD, f.constData(), AT_FDCWD, t.constData()) == 0)
        return succeeded();
    return failed();
}

bool removeFile(const QString& path)
{
    if (::unlink(encodeName(path).constData()) != 0)
        return failed();
    return succeeded();
}

bool removeDirectory(const QString& path)
{
    if (::rmdir(encodeName(path).constData()) != 0)
        return failed();
    return succeeded();
}

namespace {
bool removeTreeAt(int dirfd, const char* name)
{
    struct stat st;
    // The entry itself is not followed, so a link is unlinked rather than descended into.
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirfd, name, 0) == 0;
    // O_NOFOLLOW stops a link swapped in after the fstatat from being opened as the folder.
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        // The recursion runs before the && test, so one failure does not stop the removal of the
        // remaining entries.
        ok = removeTreeAt(fd, n) && ok;
    }
    ::closedir(d);
    // The folder is removed last, only after its contents are gone.
    return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 && ok;
}
} // namespace

bool removeTree(const QString& path)
{
    QByteArray p = encodeName(path);
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    if (!removeTreeAt(AT_FDCWD, p.constData()))
        return failed();
    return succeeded();
}

bool setMode(const QString& path, quint32 mode)
{
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of a
    // st_mode value.
    if (::chmod(encodeName(path).constData(), mode & 07777) != 0)
        return failed();
    return succeeded();
}

bool diskSpace(const QString& path, qint64& total, qint64& available)
{
    struct statvfs vfs;
    if (::statvfs(encodeName(path).constData(), &vfs) != 0) {
        total = available = -1;
        return failed();
    }
    // Sizes are block counts times the fragment size. f_bavail is the free space an unprivileged
    // user may use.
    total = qint64(vfs.f_blocks) * qint64(vfs.f_frsize);
    available = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    return succeeded();
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString parentPath(const QString& path)
{
    const QString p = withoutTrailingSlash(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // A path without any "/" has no parent and yields an empty string.
    if (slash < 0)
        return QString();
    // Keeps the slash. Example: "/a/b/c" has its last slash at 4, giving "/a/b/"; "/" gives "/".
    return p.left(slash + 1);
}

QString fileName(const QString& path)
{
    const QString p = withoutTrailingSlash(path);
    if (p == QLatin1String("/"))
        return p;
    // With no slash, lastIndexOf returns -1, so the whole text is the name.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace platform
