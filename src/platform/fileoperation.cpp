#include "fileoperation.h"

#include "filecopy.h"
#include "filesystem.h"
#include "namecodec.h"
#include "trash.h"
#include "uniquefd.h"

#include <QSet>
#include <QStringBuilder>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

QString child(const QString& dir, const QString& name)
{
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir % QLatin1Char('/') % name;
}

bool isInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/')) || folder == u"/";
}

// Whether the folder at path, or any folder above it up to the root, is the directory
// (device, inode). Links on the way are resolved and the walk goes up through each
// folder's real parent, so no spelling of the path (links, "..", bind mounts) hides
// where it leads. False where the folder cannot be reached.
bool folderLiesWithin(const QString& path, quint64 device, quint64 inode)
{
    UniqueFd dir(::open(encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!dir.valid() || ::fstat(dir.get(), &st) != 0)
        return false;
    for (;;) {
        if (quint64(st.st_dev) == device && quint64(st.st_ino) == inode)
            return true;
        UniqueFd up(::openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (!up.valid() || ::fstat(up.get(), &above) != 0)
            return false;
        if (above.st_dev == st.st_dev && above.st_ino == st.st_ino)
            return false; // the root is its own parent
        dir = std::move(up);
        st = above;
    }
}

// Renames from into dir under name, never replacing anything there; 0 or the errno.
int renameInto(const QString& from, const TargetDirectory& dir, const QByteArray& name)
{
    return renameNoReplaceAt(AT_FDCWD, encodeName(from).constData(), dir.fd(), name.constData());
}

// The target of a copy or move is a folder to go into when it is a directory. A
// symbolic link to one counts only when written with a trailing slash: without it, the
// name is the link's own, as for any other name in a folder.
bool isTargetFolder(const QString& target)
{
    const QString path = withoutTrailingSlash(target);
    FileInfo info;
    if (!lstatPath(path, info))
        return false;
    if (info.isLink)
        return target.endsWith(QLatin1Char('/')) && isDirectory(path);
    return S_ISDIR(info.mode);
}

class Operation
{
    using What = FileOpFailure::What;

public:
    Operation(FileOp op, FileOpObserver& observer) : m_op(op), m_observer(observer) {}

    FileOpResult run(const QStringList& sources, const QString& target);

private:
    bool stopped() const { return m_cancelled; }
    // Reported at once and followed by a progress report, so that a dialog stays up to
    // date and a cancel is heard during a run of failures too.
    void fail(const FileOpFailure& failure) { failItem(m_inItem ? m_item : 0, failure); }
    void fail(What what, const QString& path = {}) { fail(FileOpFailure{what, path}); }
    // A failure of the source numbered item (0: of none), told perhaps after later ones
    // began: a moved file is found to have failed when its batch settles.
    void failItem(int item, const FileOpFailure& failure)
    {
        m_ok = false;
        if (item > 0 && !m_failedItemNumbers.contains(item)) {
            m_failedItemNumbers.insert(item);
            ++m_failedItems;
        }
        m_observer.error(failure);
        if (!m_cancelled)
            tick(m_current);
    }
    // Starts the next source: its failures, however many, count as one failed item.
    void beginItem(const QString& source)
    {
        m_inItem = true;
        ++m_item;
        m_current = source;
    }
    // Removes the sources of the moved files in m_moves once their copies are on the
    // disk, and the moved folders that held them, in the order they were done.
    void settleMoves();
    void failErrno(What what, const QString& path) { failError(what, path, lastError()); }
    void failError(What what, const QString& path, int error)
    {
        fail(FileOpFailure{what, path, {}, error});
    }
    bool tick(const QString& current)
    {
        if (!m_observer.progress(m_done, m_total, current))
            m_cancelled = true;
        return !m_cancelled;
    }
    ReplaceChoice replace(const QString& target, bool isFolder);
    // A replaced file goes to the trash; where none can take it, whether it may go for
    // good is asked once per operation.
    bool mayReplaceWithoutTrash(const QString& target)
    {
        if (!m_withoutTrash)
            m_withoutTrash = m_observer.confirmPermanentDelete(target);
        return *m_withoutTrash;
    }

    qint64 measure(const QString& path, const FileInfo& info);
    // known: the source as lstat saw it, where the caller looked already.
    void transfer(const QString& source, const QString& target, bool move,
                  const FileInfo* known = nullptr);
    const TargetDirectory& targetDirectory(const QString& path);
    // The folder that receives target: the folder being filled within a folder copy,
    // else target's parent by its path (the place the user chose).
    const TargetDirectory& receiving(const QString& target);
    void copyFileTo(const QString& source, const QString& target, bool move);
    void copyLink(const QString& source, const QString& target, bool move);
    void copyFolder(const QString& source, const QString& target, bool move, const FileInfo& info);
    void remove(const QString& path);
    void rename(const QString& source, const QString& target);

    FileOp m_op;
    FileOpObserver& m_observer;
    std::optional<bool> m_withoutTrash;
    bool m_ok = true;
    bool m_cancelled = false;
    bool m_inItem = false;
    int m_item = 0; // the number of the source under way, from 1
    QSet<int> m_failedItemNumbers;
    int m_failedItems = 0;
    // Moves whose sources wait for their copies to reach the disk, and the folders to
    // remove once they went (source only).
    struct Settling
    {
        quint64 ticket = 0; // 0: a moved folder
        QString source;
        QString target;
        int item = 0;
    };
    MoveBatch m_moves;
    std::vector<Settling> m_settling;
    QString m_current; // the source under way
    bool m_haveStandingAnswer = false;
    ReplaceChoice m_standingAnswer = ReplaceChoice::Skip;
    qint64 m_done = 0;
    qint64 m_total = 0;
    // The folder the last file went into, open: a paste of many files into one folder
    // opens it once.
    QString m_targetPath;
    TargetDirectory m_target;
    // Within a folder copy: the folder being filled, and the source folders on the way
    // down (device, inode); the latter also while measuring.
    const TargetDirectory* m_filling = nullptr;
    std::vector<std::pair<quint64, quint64>> m_copying;
};

ReplaceChoice Operation::replace(const QString& target, bool isFolder)
{
    if (m_haveStandingAnswer)
        return m_standingAnswer;
    bool forAll = false;
    const ReplaceChoice choice = m_observer.askReplace(target, isFolder, forAll);
    if (forAll && choice != ReplaceChoice::Cancel) {
        m_haveStandingAnswer = true;
        m_standingAnswer = choice;
    }
    if (choice == ReplaceChoice::Cancel)
        m_cancelled = true;
    return choice;
}

qint64 Operation::measure(const QString& path, const FileInfo& info)
{
    if (info.isLink || !S_ISDIR(info.mode))
        return info.size;
    // A folder met again below itself (a bind mount) is not counted twice, nor forever.
    const std::pair<quint64, quint64> identity(info.device, info.inode);
    if (std::find(m_copying.begin(), m_copying.end(), identity) != m_copying.end())
        return 0;
    std::vector<FileInfo> entries;
    listDirectory(path, entries);
    m_copying.push_back(identity);
    qint64 sum = 0;
    for (const FileInfo& e : entries)
        sum += e.isLink ? 0 : e.isDir() ? measure(child(path, e.name), e) : e.size;
    m_copying.pop_back();
    return sum;
}

const TargetDirectory& Operation::targetDirectory(const QString& path)
{
    if (path != m_targetPath || !m_target.valid()) {
        m_target = TargetDirectory::open(path);
        m_targetPath = path;
    }
    return m_target;
}

FileOpResult Operation::run(const QStringList& sources, const QString& target)
{
    switch (m_op) {
    case FileOp::Delete:
        if (!m_observer.confirmDelete(sources))
            return {false, true};
        m_total = sources.size();
        for (const QString& s : sources) {
            if (stopped() || !tick(s))
                break;
            beginItem(s);
            remove(withoutTrailingSlash(s));
            ++m_done;
        }
        break;
    case FileOp::Rename:
        if (sources.size() != 1) {
            fail(What::OneRenameOnly);
            break;
        }
        beginItem(sources.first());
        rename(withoutTrailingSlash(sources.first()), withoutTrailingSlash(target));
        break;
    case FileOp::Copy:
    case FileOp::Move: {
        const QString dest = withoutTrailingSlash(target);
        const bool intoFolder = isTargetFolder(target);
        if (!intoFolder && sources.size() > 1) {
            fail(What::TargetNotAFolder, target);
            break;
        }
        // Byte progress matters only where data is really copied: a move within
        // one file system is a rename and needs no walk of the tree beforehand.
        // Each source is looked at once, for the total and for its transfer.
        FileInfo destInfo;
        statPath(intoFolder ? dest : parentPath(dest), destInfo);
        std::vector<FileInfo> infos(std::size_t(sources.size()));
        std::vector<bool> found(std::size_t(sources.size()));
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString s = withoutTrailingSlash(sources[i]);
            FileInfo& info = infos[std::size_t(i)];
            found[std::size_t(i)] = lstatPath(s, info);
            if (found[std::size_t(i)] && (m_op == FileOp::Copy || info.device != destInfo.device))
                m_total += measure(s, info);
        }
        for (qsizetype i = 0; i < sources.size(); ++i) {
            if (stopped())
                break;
            const QString s = withoutTrailingSlash(sources[i]);
            const QString d = intoFolder ? child(dest, fileName(s)) : dest;
            const FileInfo& info = infos[std::size_t(i)];
            beginItem(s);
            if (!found[std::size_t(i)]) {
                fail(What::NotFound, s);
                continue;
            }
            // A link is copied or moved as a link, so only a real folder can land in
            // itself: when it is the folder that receives the copy, or any folder above.
            if (S_ISDIR(info.mode) && !info.isLink &&
                (isInside(d, s) || folderLiesWithin(parentPath(d), info.device, info.inode))) {
                fail(m_op == FileOp::Move ? What::MoveIntoItself : What::CopyIntoItself, s);
                continue;
            }
            FileInfo there;
            if (d == s ||
                (lstatPath(d, there) && there.device == info.device && there.inode == info.inode)) {
                fail(What::SameSourceAndTarget, s);
                continue;
            }
            transfer(s, d, m_op == FileOp::Move, &info);
        }
        break;
    }
    }
    settleMoves();
    return {m_ok && !m_cancelled, m_cancelled, m_failedItems};
}

void Operation::settleMoves()
{
    if (m_settling.empty())
        return;
    std::unordered_map<quint64, CopyResult> results;
    for (auto& [ticket, result] : m_moves.settle())
        results.emplace(ticket, std::move(result));
    for (const Settling& s : std::exchange(m_settling, {})) {
        if (s.ticket != 0) {
            const CopyResult& result = results[s.ticket];
            if (!result.ok())
                failItem(s.item, FileOpFailure{What::Copy, s.source, s.target, result.error,
                                               result.status});
        } else if (!removeDirectory(s.source) && lastError() != ENOTEMPTY &&
                   lastError() != EEXIST) {
            failItem(s.item, FileOpFailure{What::RemoveFolder, s.source, {}, lastError()});
        }
    }
}

void Operation::transfer(const QString& source, const QString& target, bool move,
                         const FileInfo* known)
{
    FileInfo looked;
    if (!known && !lstatPath(source, looked)) {
        failErrno(What::Read, source);
        return;
    }
    const FileInfo& info = known ? *known : looked;
    const bool folder = S_ISDIR(info.mode);
    if (move) {
        // Within one file system a move is a rename, unless it has to merge.
        const TargetDirectory& dir = receiving(target);
        if (!dir.valid()) {
            failError(What::Move, source, dir.error());
            return;
        }
        const int error = renameInto(source, dir, encodeName(fileName(target)));
        if (error == 0) {
            tick(target);
            return;
        }
        if (error != EXDEV && error != EEXIST && error != ENOTEMPTY) {
            failError(What::Move, source, error);
            return;
        }
    }
    if (folder)
        copyFolder(source, target, move, info);
    else if (info.isLink)
        copyLink(source, target, move);
    else if (S_ISREG(info.mode))
        copyFileTo(source, target, move);
    else
        fail(What::NotARegularFile, source);
}

const TargetDirectory& Operation::receiving(const QString& target)
{
    return m_filling ? *m_filling : targetDirectory(parentPath(target));
}

void Operation::copyFileTo(const QString& source, const QString& target, bool move)
{
    const TargetDirectory& dir = receiving(target);
    const QByteArray name = encodeName(fileName(target));
    bool replaceTarget = false;
    // What is there under the name, itself: a link is replaced, never written through,
    // and a folder is never removed to make room for a file.
    struct stat existing;
    if (dir.valid() && ::fstatat(dir.fd(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        switch (replace(target, false)) {
        case ReplaceChoice::Replace:
            if (S_ISDIR(existing.st_mode)) {
                fail(What::FolderInTheWay, target);
                return;
            }
            replaceTarget = true;
            break;
        case ReplaceChoice::Skip:
            return;
        case ReplaceChoice::Cancel:
            return;
        }
    }
    const qint64 before = m_done;
    CopyOptions options;
    options.replace = replaceTarget;
    options.trashReplaced = true;
    options.replaceWithoutTrash = [&] { return mayReplaceWithoutTrash(target); };
    options.progress = [&](qint64 done, qint64) {
        m_done = before + done;
        return tick(target);
    };
    options.batch = &m_moves;
    // A move renames within one file system; otherwise the source goes only once its
    // copy is complete under its final name and on the disk, and the source did not
    // change meanwhile.
    const CopyResult result = !dir.valid() ? CopyResult{CopyStatus::TargetUnwritable, dir.error()}
                              : move       ? moveInto(encodeName(source), dir, name, options)
                                           : copyInto(encodeName(source), dir, name, options);
    if (result.status == CopyStatus::Cancelled) {
        m_cancelled = true;
        return;
    }
    if (!result.ok()) {
        fail(FileOpFailure{What::Copy, source, target, result.error, result.status});
        return;
    }
    if (result.ticket != 0) {
        m_settling.push_back({result.ticket, source, target, m_item});
        if (m_moves.full())
            settleMoves();
    }
    // Also after files too small to report progress while copied: the dialog follows,
    // and Escape is heard, between any two files.
    tick(target);
}

void Operation::copyLink(const QString& source, const QString& target, bool move)
{
    QByteArray dest(4096, '\0');
    const ssize_t n = ::readlink(encodeName(source).constData(), dest.data(), size_t(dest.size()));
    if (n < 0) {
        failErrno(What::Read, source);
        return;
    }
    dest.truncate(n);
    const TargetDirectory& dir = receiving(target);
    if (!dir.valid()) {
        failError(What::Create, target, dir.error());
        return;
    }
    const QByteArray name = encodeName(fileName(target));
    struct stat existing;
    if (::fstatat(dir.fd(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (replace(target, false) != ReplaceChoice::Replace)
            return;
        if (S_ISDIR(existing.st_mode)) {
            fail(What::FolderInTheWay, target);
            return;
        }
        // The file there goes to the trash first (not in one step with the new link,
        // but never lost: it can be restored from there).
        if (canTrash(target)) {
            if (!moveToTrash(target)) {
                failError(What::Trash, target, errno);
                return;
            }
        } else if (!mayReplaceWithoutTrash(target)) {
            fail(What::ReplaceWithoutTrash, target);
            return;
        } else if (::unlinkat(dir.fd(), name.constData(), 0) != 0) {
            failError(What::Replace, target, errno);
            return;
        }
    }
    if (::symlinkat(dest.constData(), dir.fd(), name.constData()) != 0)
        failError(What::Create, target, errno);
    else if (const int error = move ? dir.sync() : 0) // the new link is on the disk first
        failError(What::Create, target, error);
    else if (move && !removeFile(source))
        failErrno(What::RemoveSource, source);
}

void Operation::copyFolder(const QString& source, const QString& target, bool move,
                           const FileInfo& info)
{
    // A folder met again below itself (a bind mount of one of its parents) is not copied
    // once more: on a file system whose folders form a real loop that would never end.
    const std::pair<quint64, quint64> identity(info.device, info.inode);
    if (std::find(m_copying.begin(), m_copying.end(), identity) != m_copying.end()) {
        fail(What::ContainsItself, source);
        return;
    }
    const TargetDirectory& parent = receiving(target);
    if (!parent.valid()) {
        failError(What::Create, target, parent.error());
        return;
    }
    const QByteArray name = encodeName(fileName(target));
    struct stat existing;
    if (::fstatat(parent.fd(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISDIR(existing.st_mode)) {
            fail(What::FileInTheWay, target);
            return;
        }
        // Merging into an existing folder is a replace of that folder's content.
        if (replace(target, true) != ReplaceChoice::Replace)
            return;
    } else if (::mkdirat(parent.fd(), name.constData(), 0777) != 0) {
        failError(What::Create, target, errno);
        return;
    }
    // Everything below is reached from the folder's descriptor: a folder that is
    // swapped for a link meanwhile leads nowhere else.
    const TargetDirectory folder = parent.enter(name);
    if (!folder.valid()) {
        failError(What::Create, target, folder.error());
        return;
    }
    std::vector<FileInfo> entries;
    if (!listDirectory(source, entries)) {
        failErrno(What::Read, source);
        return;
    }
    const TargetDirectory* outer = std::exchange(m_filling, &folder);
    m_copying.push_back(identity);
    for (const FileInfo& e : entries) {
        if (stopped())
            break;
        transfer(child(source, e.name), child(target, e.name), move);
    }
    m_copying.pop_back();
    m_filling = outer;
    // The mode of the folder held, wherever its name leads now.
    FileInfo now;
    if (lstatPath(source, now))
        ::chmod(("/proc/self/fd/" + QByteArray::number(folder.fd())).constData(), now.mode & 07777);
    // A moved folder goes only once everything in it has gone (the files that wait for
    // their copies to reach the disk first); what was skipped or failed keeps it (and
    // has been reported already).
    if (move && !stopped())
        m_settling.push_back({0, source, {}, m_item});
}

void Operation::remove(const QString& path)
{
    if (!exists(path)) {
        fail(What::NotFound, path);
        return;
    }
    if (canTrash(path)) {
        if (!moveToTrash(path)) {
            // the trash reports its cause through errno
            failError(What::Trash, path, errno);
        }
        return;
    }
    if (!m_observer.confirmPermanentDelete(path))
        return;
    if (!removeTree(path))
        failErrno(What::Delete, path);
}

void Operation::rename(const QString& source, const QString& target)
{
    if (!exists(source)) {
        fail(What::NotFound, source);
        return;
    }
    if (source == target)
        return;
    if (isDirectory(source) && isInside(target, source)) {
        fail(What::MoveIntoItself, source);
        return;
    }
    if (!renamePath(source, target, false))
        failErrno(What::Rename, source);
}

} // namespace

FileOpResult runFileOperation(FileOp op, const QStringList& sources, const QString& target,
                              FileOpObserver& observer)
{
    Operation operation(op, observer);
    return operation.run(sources, target);
}

} // namespace platform
