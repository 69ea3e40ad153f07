/*
 * Reverses the last transfer from its journal. undoLastTransfer reads the journal without
 * following a link, parses it and walks the entries from last to first through undoEntry.
 * undoEntry checks the paths, confirms by lstat that the target is still the file the run left,
 * then removes a copy or hands the entry to bringBack. After an entry is undone, a file that had
 * been trashed is restored into the target's place. A refusal adds a line to UndoResult.problems
 * and the loop goes on. The journal is removed only when it is still the file that was read.
 */
#include "transferundo.h"

#include "copystatustext.h"
#include "platform/filecopy.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/plainpath.h"
#include "platform/trash.h"
#include "platform/wholefile.h"
#include "transferengine.h"
#include "transferjournal.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// Larger than the journal of any real run (a million files take some 300 MB).
constexpr qint64 MaxJournalBytes = qint64(1) << 30;

QString files(int n)
{
    // One file takes the singular: 1 gives "1 Datei", 3 gives "3 Dateien".
    return n == 1 ? QStringLiteral("1 Datei") : QStringLiteral("%1 Dateien").arg(n);
}

bool isSameFile(const platform::FileInfo& now, const JournalEntry& entry)
{
    // Every identity field must match. A link, a non-regular file, or a changed size or time means
    // the target was replaced or edited after the run.
    return !now.isLink && S_ISREG(now.mode) && now.device == entry.device &&
           now.inode == entry.inode && now.size == entry.size && now.mtimeNs == entry.mtimeNs;
}

// The folder a file goes back into, created again when it vanished.
platform::TargetDirectory sourceFolder(const QString& source)
{
    const QString folder = platform::parentPath(source);
    platform::TargetDirectory dir = platform::TargetDirectory::open(folder);
    // Only a missing folder (ENOENT) is created again, with its parents, and then opened once
    // more. Any other open error is returned as it stands.
    if (!dir.valid() && dir.error() == ENOENT && platform::makePath(folder))
        dir = platform::TargetDirectory::open(folder);
    return dir;
}

// Brings back the file at source; the reason when it stays where it is.
QString bringBack(const JournalEntry& entry)
{
    // The early look gives a plain message for an occupied source; a file that appears after it is
    // caught by the status check below.
    if (platform::exists(entry.source))
        return QStringLiteral("%1 ist inzwischen belegt; %2 bleibt")
            .arg(entry.source, entry.target);
    const platform::TargetDirectory dir = sourceFolder(entry.source);
    if (!dir.valid())
        return QStringLiteral("%1 kann nicht nach %2 zurück: %3")
            .arg(entry.target, platform::parentPath(entry.source),
                 platform::errorText(dir.error()));
    platform::CopyOptions options;
    // With replace off, a file that now sits at the source is never overwritten.
    options.replace = false;
    const QByteArray from = platform::encodeName(entry.target);
    const QByteArray name = platform::encodeName(platform::fileName(entry.source));
    // Only Moved entries move the target back. Any other kind that reaches here is copied, so the
    // target stays where it is.
    const platform::CopyResult r = entry.kind == JournalEntry::Kind::Moved
                                       ? platform::moveInto(from, dir, name, options)
                                       : platform::copyInto(from, dir, name, options);
    if (r.ok())
        return QString();
    // Taken between the look and the move: the move never replaces.
    if (r.status == platform::CopyStatus::TargetExists ||
        r.status == platform::CopyStatus::TargetIsDirectory)
        return QStringLiteral("%1 ist inzwischen belegt; %2 bleibt")
            .arg(entry.source, entry.target);
    return QStringLiteral("%1 kann nicht nach %2 zurück: %3")
        .arg(entry.target, entry.source, copyStatusText(r.status, r.error));
}

// Undoes one entry; the reason when it is left alone.
QString undoEntry(const JournalEntry& entry)
{
    // Paths are checked before any file system call; an empty trashedFile is allowed, a given one
    // must be a plain absolute path.
    if (!isTransferableLine(entry.source) || !isTransferableLine(entry.target) ||
        (!entry.trashedFile.isEmpty() && !platform::isPlainAbsolutePath(entry.trashedFile)))
        return QStringLiteral("Ein Eintrag des Journals nennt keinen gültigen Pfad: %1")
            .arg(entry.target);
    platform::FileInfo now;
    // lstat looks at a link itself instead of its destination, and isSameFile then turns the link
    // down.
    if (!platform::lstatPath(entry.target, now)) {
        const int error = platform::lastError();
        return error == ENOENT ? QStringLiteral("%1 ist nicht mehr da").arg(entry.target)
                               : QStringLiteral("%1 kann nicht geprüft werden: %2")
                                     .arg(entry.target, platform::errorText(error));
    }
    if (!isSameFile(now, entry))
        return QStringLiteral("%1 wurde seit der Übertragung verändert und bleibt")
            .arg(entry.target);

    if (entry.kind == JournalEntry::Kind::Copied) {
        // Removing the copy of a source that is gone would lose the file.
        platform::FileInfo source;
        // statPath follows links, so the source only has to lead to a regular file; otherwise the
        // copy is kept because it may be the only one left.
        if (!platform::statPath(entry.source, source) || !S_ISREG(source.mode))
            return QStringLiteral("Die Quelle %1 ist nicht mehr da; die Kopie %2 bleibt")
                .arg(entry.source, entry.target);
        if (!platform::removeFile(entry.target))
            return QStringLiteral("%1 kann nicht entfernt werden: %2")
                .arg(entry.target, platform::errorText(platform::lastError()));
    } else if (const QString reason = bringBack(entry); !reason.isEmpty()) {
        return reason;
    }
    return QString();
}

} // namespace

QStringList UndoResult::summaryLines() const
{
    if (nothingToUndo)
        return {TextNichtsRueckgaengig};
    QStringList lines{
        QStringLiteral("%1 rückgängig gemacht, %2 übersprungen").arg(files(undone)).arg(skipped)};
    if (!runFinished)
        lines.append(QStringLiteral("Die Übertragung war nicht zu Ende gekommen; rückgängig "
                                    "gemacht ist, was sie bis dahin übertragen hatte."));
    return lines;
}

UndoResult undoLastTransfer()
{
    UndoResult result;
    const QString path = TransferJournal::path();
    QByteArray text;
    platform::FileInfo read;
    // A link in the journal's place was planted: it is neither followed nor removed.
    if (!platform::lstatPath(path, read) ||
        !platform::readWholeFile(path, text, platform::FollowLinks::No, MaxJournalBytes)) {
        // errno is read right after the failing call, before any other call can change it; ENOENT
        // means there was no journal at all.
        const int error = errno;
        if (error == ENOENT)
            result.nothingToUndo = true;
        else
            result.problems.append(QStringLiteral("Das Journal %1 kann nicht gelesen werden: %2")
                                       .arg(path, platform::errorText(error)));
        return result;
    }
    const ParsedJournal journal = parseTransferJournal(text);
    // A file that does not parse as a journal is left in place, and no entry is touched.
    if (!journal.recognized) {
        result.problems.append(
            QStringLiteral("%1 ist kein Journal einer Übertragung und bleibt").arg(path));
        return result;
    }
    result.runFinished = journal.finished;
    if (journal.damaged > 0)
        result.problems.append(
            journal.damaged == 1
                ? QStringLiteral("1 Eintrag des Journals ist unlesbar")
                : QStringLiteral("%1 Einträge des Journals sind unlesbar").arg(journal.damaged));

    // Reverse iteration reverses the most recent change first.
    for (auto entry = journal.entries.crbegin(); entry != journal.entries.crend(); ++entry) {
        if (const QString reason = undoEntry(*entry); !reason.isEmpty()) {
            ++result.skipped;
            result.problems.append(reason);
            continue;
        }
        // The trashed file comes back only after the entry was undone, so it never lands on a
        // target that stayed.
        ++result.undone;
        // The file that the target had replaced takes its place again.
        if (!entry->trashedFile.isEmpty() &&
            !platform::restoreFromTrash(entry->trashedFile, entry->target))
            result.problems.append(
                QStringLiteral("Die ersetzte Datei %1 kann nicht aus dem Papierkorb zurück: %2")
                    .arg(entry->target, platform::errorText(errno)));
    }
    // A run started meanwhile (by another Tobrin) has put its own journal in place.
    platform::FileInfo now;
    // When the journal is gone, or another file now sits at the path (different device or inode),
    // it is left alone.
    if (!platform::lstatPath(path, now) || now.device != read.device || now.inode != read.inode)
        return result;
    // Removing the journal makes a second undo report nothing to undo; a failure here is only
    // reported.
    if (!platform::removeFile(path))
        result.problems.append(QStringLiteral("Das Journal %1 kann nicht entfernt werden: %2")
                                   .arg(path, platform::errorText(platform::lastError())));
    return result;
}
