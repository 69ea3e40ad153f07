#pragma once

#include "uniquefd.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Copying and moving one regular file so that nothing is ever lost or half-written.
//
// A copy is written into an unnamed file in the target directory (O_TMPFILE) and gets
// its name only when it is complete, so a killed process or a power cut leaves nothing
// behind. Where the file system has no unnamed files, a hidden temporary name is used
// instead, removed on every failure and on SIGINT, SIGTERM and SIGHUP (see
// installTemporaryCleanup). The source is copied up to its end-of-file, whatever size it
// reported; a source whose size, modification time or change time differs afterwards has
// changed while it was read, and the copy fails.
namespace platform {

enum class CopyStatus
{
    Ok,
    SourceMissing,
    SourceUnreadable,   // cannot be opened or read, or is not a regular file
    SourceChanged,      // written to while it was copied
    SourceNotRemovable, // a move whose copy was made, but the source could not go
    TargetExists,       // and replacing was not allowed
    TargetReadOnly,     // an existing target without owner write permission
    TargetIsDirectory,
    TargetTaken,      // the caller refused to replace the file that is there
    TargetPathIsLink, // a folder on the way below the target is a symbolic link
    NoTrash,          // the file there cannot go to the trash and may not go for good
    SameFile,
    NoSpace,
    TargetUnwritable, // directory missing or not writable, or a write failed
    Cancelled,
};

// A directory held open, so that everything below it is reached from its descriptor and
// no symbolic link on the way can lead somewhere else.
class TargetDirectory
{
public:
    TargetDirectory() = default;
    // Opens an existing directory; the path itself may be or contain a symbolic link.
    static TargetDirectory open(const QString& path);
    // The subdirectory step (one name), created when missing. A step that is a symbolic
    // link is never followed: the result is invalid with ELOOP in lastError().
    TargetDirectory enter(const QByteArray& step) const;

    bool valid() const { return m_fd.valid(); }
    int fd() const { return m_fd.get(); }
    int error() const { return m_error; } // errno of the failed open
    // Makes the names in the directory durable (fsync); 0 or the errno.
    int sync() const;

private:
    explicit TargetDirectory(int fd) : m_fd(fd), m_error(fd < 0 ? errno : 0) {}
    UniqueFd m_fd;
    int m_error = EBADF;
};

class MoveBatch;

struct CopyOptions
{
    bool replace = true;
    // Lift the source's read-only for the time of the copy and put it back afterwards;
    // the copy gets the original mode.
    bool liftReadOnly = false;
    // Called after each chunk with the bytes done and the total; false cancels.
    std::function<bool(qint64 done, qint64 total)> progress;
    // Asked before an existing file (device, inode) is replaced; false refuses.
    std::function<bool(quint64 device, quint64 inode)> mayReplace;
    // A regular file of the same size at the target name is compared with the source;
    // when it holds the same bytes the copy is done without writing (a move removes its
    // source once the comparison is through).
    bool identicalIsDone = false;
    // A name that is taken (by any file or folder that does not hold the same bytes) is
    // never replaced: the file gets the next free name "NAME (2).EXT", "NAME (3).EXT", …
    // instead, claimed without replacing, so that two copies never pick one name.
    bool renameTaken = false;
    // A file that is replaced goes to the trash of the target's volume, never unlinked.
    bool trashReplaced = false;
    // Asked when trashReplaced is set but no trash can take the file that would be
    // replaced: true replaces it for good, false refuses (the copy fails with NoTrash).
    std::function<bool()> replaceWithoutTrash;
    // A move that copies leaves its source to this batch, which removes it once the copy
    // is on the disk (see MoveBatch); without one, the move syncs its own copy first.
    MoveBatch* batch = nullptr;
};

struct CopyResult
{
    CopyStatus status = CopyStatus::Ok;
    int error = 0;      // errno of the failing call, 0 where there was none
    quint64 device = 0; // of the file now under the target name (when Ok)
    quint64 inode = 0;
    qint64 size = 0; // and its size and modification time as written
    qint64 mtimeNs = 0;
    // When Ok: the name the file got when the one asked for was taken (see
    // CopyOptions::renameTaken); empty when it got the name asked for.
    QByteArray renamedTo{};
    // When Ok: the target already held the same bytes, so nothing was written (a move
    // removed its source).
    bool identical = false;
    // When Ok: where the file that was replaced went in the trash (its path below
    // files/); empty when nothing was replaced or it went for good.
    QString trashedFile{};
    // When Ok and not 0: the copy is in place, but its source waits in the batch of the
    // move (CopyOptions::batch); that batch's settle() gives the final result.
    quint64 ticket = 0;
    bool ok() const { return status == CopyStatus::Ok; }
};

// Moves across file systems whose sources wait until their copies are on the disk.
//
// The two file systems commit on their own: a source removed right after its copy was
// written can be gone from its disk while the copy is still in the memory of the other,
// and a power cut then loses the file on both sides. A batch gathers such moves (placed
// copies whose sources are still there) and settles them together: one syncfs per target
// file system, then each source is removed, but only when it is still the file that was
// copied; otherwise the copy is taken back. A process killed in between leaves a file
// twice, never nowhere. Thread-safe: moves may be handed in from several threads while
// another settles.
class MoveBatch
{
public:
    // When the moves waiting should be settled: so many files, so many bytes, or copies
    // in so many folders (each folder is held open until then). Each sync costs a
    // journal commit of the target besides the data: from about 2,000 small files on, a
    // batch twice as large saves next to nothing, while smaller ones add up.
    struct Limits
    {
        int files = 2000;
        qint64 bytes = qint64(256) << 20;
        int folders = 256;
    };
    MoveBatch();
    explicit MoveBatch(Limits limits);
    // Settles what still waits.
    ~MoveBatch();
    MoveBatch(const MoveBatch&) = delete;
    MoveBatch& operator=(const MoveBatch&) = delete;

    bool empty() const;
    // A limit is reached: time to settle.
    bool full() const;
    // Syncs the copies of every move handed in so far and removes their sources. The
    // final result of each, by the ticket its move returned, in the order they came in.
    std::vector<std::pair<quint64, CopyResult>> settle();
    // The same for the moves of the tickets in only; the others go on waiting.
    std::vector<std::pair<quint64, CopyResult>> settle(const std::vector<quint64>& only);
    // Begins the sync of the moves of the tickets in only on a thread of its own and
    // returns at once, so that the next copies are made meanwhile. A settle() that names
    // one of them waits for that sync and settles all of them, without syncing again.
    void startSync(const std::vector<quint64>& only);

    struct Waiting;
    // Of moveInto: takes a placed copy whose source is to go.
    quint64 add(std::unique_ptr<Waiting> waiting, qint64 bytes);
    // Of moveInto: a descriptor of the directory dir that stays open until the settle
    // after the next, and whether a syncfs can reach its file system.
    struct Held;
    std::shared_ptr<Held> hold(int dir);

private:
    std::vector<std::pair<quint64, CopyResult>> settle(const std::vector<quint64>* only);
    // The waiting moves of the tickets in only (all without), out of the batch; with the
    // lock held.
    std::vector<std::unique_ptr<Waiting>> take(const std::vector<quint64>* only);
    // After the sync: removes the source if it is still the file that was copied, or
    // takes the copy back. The move's final result.
    static CopyResult removeSource(Waiting& w, int syncError);
    struct State;
    std::unique_ptr<State> m_state;
};

// Copies the regular file source (links followed; its path as the file system's bytes,
// see encodeName) into dir under name. The copy takes
// the source's permission bits, without set-user-ID and set-group-ID, and its times.
CopyResult copyInto(const QByteArray& source, const TargetDirectory& dir, const QByteArray& name,
                    const CopyOptions& options);

// Moves source into dir under name. Within one file system it is a rename; otherwise a
// copy that keeps owner, group (where permitted), extended attributes and ACLs, after
// which the source is removed, but only when it did not change since its copy began. A
// move that cannot remove its source takes its copy back: the target is as before. It
// refuses what a copy refuses (an existing target when replace is off, a read-only
// target, the same file). A source that is a symbolic link to a file moves the file's
// content and removes the link.
CopyResult moveInto(const QByteArray& source, const TargetDirectory& dir, const QByteArray& name,
                    const CopyOptions& options);

// copyInto with the target's directory and name taken from a full path.
CopyStatus copyFile(const QString& source, const QString& target, const CopyOptions& options = {});

// How many copies into the directory target pay off at once, by its file system and the
// machine. On a network file system (NFS, SMB/CIFS, FUSE such as sshfs, 9p, Ceph) each
// file waits for round trips, not for the processor: 8. On local storage a small file
// costs system calls, that is processor time, so copies beside each other gain only
// where cores are to spare: half the cores, at most 4 (1 below 4 cores); and 1 on a
// rotating disk, whose heads would jump between the files. 1 where target cannot be
// looked at.
int parallelCopies(const QString& target);
// Whether path lies on one of those network file systems.
bool isNetworkFileSystem(const QString& path);

// Tests only: copies > 0 makes parallelCopies give that number whatever the target, so
// that runs leaving the number to the machine behave alike on every machine.
void setParallelCopies(int copies);

// Removes the named temporary file of every copy that is under way when SIGINT, SIGTERM or
// SIGHUP ends the process. Installed only for signals nobody else handles.
void installTemporaryCleanup();

// Tests only: false makes copies use named temporaries as on file systems without
// unnamed files.
void setUnnamedCopies(bool enabled);

} // namespace platform
