#pragma once

#include "filecopy.h"

#include <QString>
#include <QStringList>

// Copy, move, delete (to the trash) and rename of files and whole folders, with
// the questions a file manager asks on the way. UI-free: the questions, errors
// and progress go to an observer, so dialogs, the command line and tests can all
// drive the same code.
namespace platform {

// The operation codes the explorer hands around.
enum class FileOp
{
    Move = 1,
    Copy = 2,
    Delete = 3,
    Rename = 4
};

enum class ReplaceChoice
{
    Replace,
    Skip,
    Cancel
};

// One failure of an operation, for the observer to word: what failed, on which path
// (and target), and the errno or the file copy's verdict.
struct FileOpFailure
{
    enum class What
    {
        OneRenameOnly,       // rename was given more than one source
        TargetNotAFolder,    // path: the target given for several sources
        NotFound,            // path: a source
        CopyIntoItself,      // path: a folder that would land in itself
        MoveIntoItself,      //   the same for a move or a rename
        SameSourceAndTarget, // path: a source that is its own target
        ContainsItself,      // path: a folder met again below itself (a bind mount)
        NotARegularFile,     // path: a device, a pipe, a socket
        FolderInTheWay,      // path: a folder in the target that a file would replace
        FileInTheWay,        // path: something else where a folder is to go
        Read,                // path, error
        Move,                // path, error
        Create,              // path, error
        Trash,               // path, error
        Replace,             // path, error
        RemoveSource,        // path, error
        RemoveFolder,        // path, error: a moved folder that stays behind
        Delete,              // path, error
        Rename,              // path, error
        Copy,                // path, target: the file copy's status and error
        ReplaceWithoutTrash  // path: nothing to take the file there, and no leave to delete it
    };
    FileOpFailure(What what, const QString& path = {}, const QString& target = {}, int error = 0,
                  CopyStatus status = CopyStatus::Ok)
        : what(what), path(path), target(target), error(error), status(status)
    {
    }

    What what;
    QString path;
    QString target;
    int error = 0; // errno
    CopyStatus status = CopyStatus::Ok;
};

class FileOpObserver
{
public:
    virtual ~FileOpObserver() = default;
    // Before anything is deleted; false cancels the whole operation.
    virtual bool confirmDelete(const QStringList& paths) = 0;
    // Where no trash can take the item: delete it for good? false skips it.
    virtual bool confirmPermanentDelete(const QString& path) = 0;
    // The target exists already. forAll = true makes the answer stick for the
    // rest of the operation.
    virtual ReplaceChoice askReplace(const QString& target, bool isFolder, bool& forAll) = 0;
    // One item failed; the operation goes on with the next. Failures are told as they
    // happen; a dialog collects them and shows them together at the end.
    virtual void error(const FileOpFailure& failure) = 0;
    // Progress in bytes (copies) or items (deletes); false cancels. Also reported after
    // each failure, so that a run of failures keeps a progress dialog up to date and
    // can be cancelled.
    virtual bool progress(qint64 done, qint64 total, const QString& current) = 0;
};

struct FileOpResult
{
    bool ok = true;         // everything succeeded and nothing was cancelled
    bool cancelled = false; // the user stopped it
    int failedItems = 0;    // sources with at least one failure on or below them
};

// Runs one operation on the sources. For copy and move, a target that names an
// existing directory receives the sources inside it; otherwise it is the new
// name (one source only). A symbolic link to a directory is such a target only
// when written with a trailing slash ("lnk/"); without it, it names the link.
// Inside the target, each source's own name is only ever a name: what exists
// there is replaced after asking (a link itself, never what it points to) and
// never written through or into. For rename, target is the new full path. A
// folder can never be copied or moved into itself, however the target's path is
// spelled (links, bind mounts). Moves within one file system are renames.
FileOpResult runFileOperation(FileOp op, const QStringList& sources, const QString& target,
                              FileOpObserver& observer);

} // namespace platform
