#pragma once

#include "explorer/shell/shelloperations.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The file operations of one explorer pane, for its file list and its directory tree
// alike: open, new folder, rename, delete, copy and move (paste, drop, Send To), the
// drags out of the pane, the Send To programs and the desktop shortcut. Each
// does the work on disk, with the questions, progress and error boxes of ShellFileOp,
// and then reports the folders whose contents it changed on the process-wide
// Notifier, so that every list and tree showing them (of either pane) updates itself
// in place. The views keep the user's side: what is marked, what is edited, which
// node is selected afterwards. The list makes its pane's controller and hands it to
// the tree it is coupled with; a tree of its own makes one too.
class TPaneController : public QObject
{
    Q_OBJECT
public:
    explicit TPaneController(QObject* parent = nullptr);

    // Where the views learn of folders changed by any pane's operation.
    static TPaneController& Notifier();

    // Starts path with the desktop's application for it, in its folder.
    void OpenFile(const QString& path);
    // The first free name for a new folder in dir: "Neuer Ordner", then "Neuer
    // Ordner(2)", "Neuer Ordner(3)", ... in the shared language; anything of that name
    // (a file, a link) counts as taken. One stat per name tried.
    static QString NewFolderPath(const QString& dir);
    // Creates the folder path (one level); false when it could not be made. Shows
    // nothing.
    bool CreateFolder(const QString& path);
    // Renames from to the path to; ShellFileOp shows what failed.
    bool Rename(const QString& from, const QString& to);
    // Moves paths to the trash; ShellFileOp asks and shows what failed.
    bool Trash(const QStringList& paths);
    // Deletes one file for good; shows nothing and reports nothing: the caller reports
    // the folder once it is done with it (Changed).
    bool RemoveFile(const QString& path);
    // Copies (opCopy) or moves (opMove) sources into the folder target in one
    // operation: one progress dialog, one "for all" answer, one box for the failures.
    bool Transfer(TFileOpCode operation, const QStringList& sources, const QString& target);
    // Copies paths into the folder target as Transfer does, making target (and the
    // folders above it) first when it is missing; a failure to make it shows as the
    // copy's.
    bool CopyToFolder(const QStringList& paths, const QString& target);

    // Drags paths out of source (a list or a tree of either pane) and waits for the
    // drop: the trees read what was dragged from the source itself, other programs
    // take the URI list. A move by another program reports the folders it emptied.
    // preferred: opCopy or opMove. Returns the action the target chose.
    Qt::DropAction DragFiles(QObject* source, const QStringList& paths, TFileOpCode preferred);

    // --- Send To -------------------------------------------------------------------
    // The local target of a Send To entry (a Link or symbolic link, resolved; for an
    // Application its program), empty when it has none.
    static QString ResolveShortcut(const QString& entry);
    // The folder the Send To entry entry copies into: the folder a Link or symbolic
    // link leads to (anything it leads to on a removable volume, whose readiness the
    // caller asks first: *removable), or the entry itself when it is a plain folder.
    // Empty when the entry starts a program instead (StartSendTo).
    static QString SendToFolder(const QString& entry, bool* removable);
    // Starts the program of a Send To entry with files: an Application with them in
    // its Exec field codes, a link to a program (or a document, which opens with its
    // application) with the first file, in that file's folder. Shows an error box
    // when it does not start; false then or when the entry starts nothing.
    bool StartSendTo(const QString& entry, const QStringList& files);
    // A Type=Link entry for path on the desktop, named after it without its extension,
    // beside an entry of that name (never over it or through a link there); the
    // desktop folder is made when missing and reported. Shows nothing; false when the
    // entry could not be made.
    bool CreateDesktopShortcut(const QString& path);

    // Reports dir (with or without its trailing "/") as changed.
    void Changed(const QString& dir);

Q_SIGNALS:
    // Emitted on Notifier(): an operation changed the contents of dir (no trailing
    // "/", "/" for the root).
    void FolderChanged(const QString& dir);
    // Emitted on Notifier() before the FolderChanged of a rename: from became to.
    void PathRenamed(const QString& from, const QString& to);
};
