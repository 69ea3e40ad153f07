#pragma once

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
    virtual void error(const QString& text) = 0;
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
