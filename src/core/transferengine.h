#pragma once

#include <QSet>
#include <QString>

class CollectionList;
class TransferJournal;

// The transfer: copies or moves every file the collection list names into one target
// directory, flat or rebuilding each file's path below it. UI-free; the list window and
// the command line drive the same code through TransferHooks.
//
// The list is read anew on every pass, so lines added or removed between two files (by
// the hooks) lengthen or shorten the run. A transferred file's line is removed; a failed
// one stays, so that afterwards the list holds exactly the files that failed.

// The refusals before a transfer, as the window shows them.
inline const QString TextKeinZiel =
    QStringLiteral("Zuerst im Rechten Baum das Zielverzeichnis auswählen !");
inline const QString TextListeLeer = QStringLiteral("Keine Dateien in der Liste");

struct TransferOptions
{
    bool copy = true;              // false: move
    bool noOverwrite = false;      // an existing target is left alone; the file fails
    bool ignoreAttributes = false; // lift the source's read-only for the run, put it back
    bool keepStructure = false;    // rebuild the source's path below the target
    // A name taken at the target (by a file from before or from this run) is never
    // replaced: the file gets the next free name "NAME (2).EXT", "NAME (3).EXT", …
    bool renameSameNames = false;
    // When not empty, only the lines it holds are tried; the others stay listed as they
    // are, neither tried nor counted (a retry of the lines that failed).
    QSet<QString> onlyLines{};
    // When set, every file put in place is recorded there as it is done, for its undo.
    TransferJournal* journal = nullptr;
    // How many files are copied at once; 0 lets the target's file system decide (see
    // platform::parallelCopies), 1 copies one after the other on the calling thread.
    int jobs = 0;
};

// Called by the engine, always on the thread that called Uebertragen; the window
// processes its events in afterFile (where Escape raises the abort flag), the command
// line polls its interrupt flag.
class TransferHooks
{
public:
    virtual ~TransferHooks() = default;
    // Polled at the start of every pass, before the next file is touched.
    virtual bool aborted() { return false; }
    // Polled while a file is copied, with its bytes done so far and its size; false
    // stops that file at once (it fails and stays listed, nothing is left of it). With
    // several jobs it is the file whose result is next, polled every 50 ms while the
    // engine waits for it.
    virtual bool fileProgress(qint64 done, qint64 total)
    {
        (void)done;
        (void)total;
        return true;
    }
    // After every file, transferred or failed.
    virtual void afterFile() {}
    // A transferred file's line was removed; linesLeft lines remain. The window shows
    // CollectionList::captionText(1, linesLeft).
    virtual void lineRemoved(int linesLeft) { (void)linesLeft; }
    // A file at the target is to be replaced, but no trash can take it: true replaces
    // it for good. Asked once per run; the answer holds for the rest of it.
    virtual bool replaceWithoutTrash(const QString& target)
    {
        (void)target;
        return false;
    }
    // The line at row failed and stays there; reason says why, for a person.
    virtual void lineFailed(int row, const QString& line, const QString& reason)
    {
        (void)row;
        (void)line;
        (void)reason;
    }
};

struct TransferResult
{
    int transferred = 0;  // files written or moved (renamed ones included)
    int identical = 0;    // lines done because the target held their bytes already
    int renamed = 0;      // of transferred: under a numbered name
    int failed = 0;       // lines that were tried and stay listed
    // Of the failed lines, those that failed only because their name was taken at the
    // target: a run with renameSameNames would transfer them.
    QStringList sameNameFailed{};
    int left = 0;         // lines not tried yet when the run was stopped (0 when it ended)
    bool aborted = false; // stopped by the abort flag before the list was through
    // n + " Dateien in " + target + " kopiert" / " verschoben", then
    // ", davon N umbenannt" and ", N bereits vorhanden" when there are such.
    QString statusText{};
};

// The free-space check before a transfer: the list's total size against the free space
// of the file system that holds the target (of its nearest existing parent when the
// target itself is gone). Refused when availableKb * 1024 < neededBytes.
struct SpaceCheck
{
    qint64 neededBytes = 0; // what the target must hold anew
    qint64 availableKb = 0;
    bool passes = true;
    qint64 totalBytes = 0; // the listed files the transfer reads through (see below)
    // "Nicht ausreichend freier Speicher vorhanden\rBenötigt: %d\rvorhanden: %d KB"
    // with the needed KB (rounded down) and the available KB.
    QString refusalText() const;
};
// A move within the target's file system is a rename that needs no space and reads
// nothing: with move, the lines of a folder on the target's file system are not even
// looked at (one stat per such folder); every other line costs one stat. A link moved
// from such a folder is copied, but its size is not foreseen: where it does not fit,
// the copy fails and the link stays.
SpaceCheck checkFreeSpace(const CollectionList& list, const QString& target, bool move = false);

// Whether a line can be transferred at all: an absolute path other than "/" in the
// plain form of platform::isPlainAbsolutePath, without empty, "." or ".." steps and
// without a NUL (collected lines never have them; with them, two lines could name one
// target, a line could lead out of it, or name another file than its name says).
bool isTransferableLine(const QString& line);

// Where a source lands: target + the source's path without its leading "/" with
// keepStructure, else target + the source's file name. target ends in "/"; line passes
// isTransferableLine.
QString transferTargetPath(const QString& source, const QString& target, bool keepStructure);
// The path whose folders a file takes below the target when the structure is kept:
// source itself, but for a file on a share gio mounted the share's readable name
// (platform::readableShareName) in place of gio's folder: "/S_ 127.0.0.1/docs/a.txt".
QString structurePath(const QString& source);

// Runs the transfer of the whole list into target (a trailing "/" is added when
// missing; the target may be a symbolic link, and is created when it vanished). The
// caller checks the preconditions and the free space first.
//
// Per file: with keepStructure the folders below the target are created and entered one
// by one without following symbolic links, so nothing lands outside the target. A copy
// gets its name only when complete (see platform/filecopy.h). A move is a rename within
// one file system and a copy followed by removing the source otherwise; it keeps owner,
// group and attributes like mv, and takes its copy back when the source cannot go.
// Either way it refuses what a copy refuses: an existing target with noOverwrite, a
// read-only target, the same file. A file written earlier in the same run is never
// replaced by a later line: that line fails, unless renameSameNames gives it a
// numbered name. A target that holds the source's bytes already makes the line done
// without writing (a move removes its source after the comparison). A file that is
// replaced goes to the trash of the target's volume; where there is none, the hooks
// are asked once whether to replace for good, and otherwise such lines fail. A source that is a symbolic link is
// transferred as the regular file it points to (a move then removes the link only). A
// source that is not a regular file, or that changes while it is copied, fails. Every
// failed line stays listed and is reported through hooks.lineFailed.
//
// With options.jobs above 1, worker threads copy up to 4 × jobs lines ahead, while the
// calling thread takes their results in the order of the list and alone touches the
// list and the hooks: they see what a run of one job shows, in the same order. The
// journal gets each file as soon as a worker has placed it, so that an undo after a
// killed run finds them all. A line whose target name (case folded; with
// renameSameNames, numbers aside) or, for a move or with ignoreAttributes, whose
// source file is that of an earlier line still being copied begins only after it, so
// numbered names come out in the order of the list. Files of 8 MiB and more go one at
// a time. A line that found no space is tried again once no copy runs beside it. When
// the abort flag is raised, no further line begins; the running copies finish, as the
// one file of a run of one job would, unless fileProgress says stop meanwhile (then
// they fail and leave nothing); left counts the lines not tried. A line the hooks take
// out of the list while its copy runs is cancelled where it still can be; where it
// came through, it counts and is in the journal.
TransferResult Uebertragen(CollectionList& list, const QString& target,
                           const TransferOptions& options, TransferHooks& hooks);
