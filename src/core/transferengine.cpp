#include "transferengine.h"

#include "collectionlist.h"
#include "fileidset.h"
#include "platform/filecopy.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/plainpath.h"
#include "transferjournal.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace {

using platform::CopyStatus;
using platform::TargetDirectory;

QString withSlash(const QString& dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// The target directory and the folder below it that the last line went into: lines of
// one source folder follow each other, so each folder is entered once per run of them.
class TargetFolders
{
public:
    explicit TargetFolders(const QString& target) : m_target(target) {}

    // The folder for a file whose source folder is sourceFolder ("/a/b/", encoded);
    // nullptr with status and error set when it cannot be reached.
    const TargetDirectory* folderFor(const QByteArray& sourceFolder, bool keepStructure,
                                     CopyStatus& status, int& error)
    {
        if (!openRoot(error)) {
            status = CopyStatus::TargetUnwritable;
            return nullptr;
        }
        if (!keepStructure)
            return &m_root;
        if (sourceFolder == "/")
            return &m_root;
        if (m_last.valid() && sourceFolder == m_lastFolder)
            return &m_last;
        m_last = {};
        const TargetDirectory* current = &m_root;
        for (const QByteArray& step : sourceFolder.split('/')) {
            if (step.isEmpty())
                continue;
            TargetDirectory next = current->enter(step);
            if (!next.valid()) {
                error = next.error();
                status =
                    error == ELOOP ? CopyStatus::TargetPathIsLink : CopyStatus::TargetUnwritable;
                m_last = {};
                return nullptr;
            }
            m_last = std::move(next);
            current = &m_last;
        }
        m_lastFolder = sourceFolder;
        return &m_last;
    }

private:
    bool openRoot(int& error)
    {
        if (m_root.valid())
            return true;
        m_root = TargetDirectory::open(m_target);
        // A target that vanished is created again.
        if (!m_root.valid() && m_root.error() == ENOENT && platform::makePath(m_target))
            m_root = TargetDirectory::open(m_target);
        error = m_root.error();
        return m_root.valid();
    }

    const QString m_target;
    TargetDirectory m_root;
    QByteArray m_lastFolder;
    TargetDirectory m_last;
};

// Failures that a numbered name would have avoided.
bool isSameNameFailure(platform::CopyStatus status)
{
    switch (status) {
    case CopyStatus::TargetExists:
    case CopyStatus::TargetTaken:
    case CopyStatus::TargetIsDirectory:
    case CopyStatus::TargetReadOnly:
        return true;
    default:
        return false;
    }
}

// The journal's record of a file put in place; a copy onto the same bytes changed
// nothing and leaves none. target ends in "/".
void recordInJournal(TransferJournal& journal, const platform::CopyResult& r, bool copy,
                     const QString& source, const QString& target, bool keepStructure)
{
    if (copy && r.identical)
        return;
    JournalEntry entry;
    entry.kind = copy          ? JournalEntry::Kind::Copied
                 : r.identical ? JournalEntry::Kind::MovedIdentical
                               : JournalEntry::Kind::Moved;
    entry.source = source;
    entry.target = transferTargetPath(source, target, keepStructure);
    if (!r.renamedTo.isEmpty())
        entry.target = platform::parentPath(entry.target) + platform::decodeName(r.renamedTo);
    entry.device = r.device;
    entry.inode = r.inode;
    entry.size = r.size;
    entry.mtimeNs = r.mtimeNs;
    entry.trashedFile = r.trashedFile;
    journal.record(entry);
}

QString invalidLineReason(const QString& line)
{
    if (line.contains(QChar(u'\0')))
        return QStringLiteral("Pfad mit einem NUL-Zeichen");
    return line.startsWith(QLatin1Char('/'))
               ? QStringLiteral("Pfad mit leeren, \".\"- oder \"..\"-Schritten")
               : QStringLiteral("Kein absoluter Pfad");
}

} // namespace

QString SpaceCheck::refusalText() const
{
    return QStringLiteral("Nicht ausreichend freier Speicher vorhanden\rBenötigt: %1\rvorhanden: "
                          "%2 KB")
        .arg(neededBytes / 1024)
        .arg(availableKb);
}

SpaceCheck checkFreeSpace(const CollectionList& list, const QString& target, bool move)
{
    SpaceCheck check;
    // A target that vanished is created again during the transfer, on the file system
    // of its nearest existing parent.
    QString dir = withSlash(target);
    qint64 total = 0, available = 0;
    while (!platform::diskSpace(dir, total, available)) {
        available = 0;
        if (dir.isEmpty() || dir == QLatin1String("/"))
            break;
        dir = platform::parentPath(dir);
    }
    platform::FileInfo targetFs;
    const bool sameFsKnown = move && platform::statPath(dir, targetFs);
    // Lines of one folder follow each other: its device is asked once per run of them.
    QStringView lastFolder;
    bool lastFolderRenames = false;
    for (int i = 0, n = list.count(); i < n; ++i) {
        const QString& line = list.line(i);
        // The transfer refuses such a line without reading it.
        if (!isTransferableLine(line))
            continue;
        if (sameFsKnown) {
            const QStringView folder =
                QStringView(line).left(line.lastIndexOf(QLatin1Char('/')) + 1);
            if (folder.isEmpty())
                continue;
            if (folder != lastFolder) {
                platform::FileInfo folderInfo;
                lastFolder = folder;
                lastFolderRenames = platform::statPath(folder.toString(), folderInfo) &&
                                    folderInfo.device == targetFs.device;
            }
            if (lastFolderRenames)
                continue;
        }
        platform::FileInfo info;
        if (!platform::statPath(line, info) || !S_ISREG(info.mode))
            continue;
        check.totalBytes += info.size;
        // A link is copied (its file stays), so it needs the space even when moved.
        if (!(sameFsKnown && !info.isLink && info.device == targetFs.device))
            check.neededBytes += info.size;
    }
    check.availableKb = available / 1024;
    check.passes = !(check.availableKb * 1024 < check.neededBytes);
    return check;
}

bool isTransferableLine(const QString& line)
{
    return line.size() > 1 && platform::isPlainAbsolutePath(line);
}

QString transferTargetPath(const QString& source, const QString& target, bool keepStructure)
{
    return keepStructure ? target + source.mid(1) : target + platform::fileName(source);
}

TransferResult Uebertragen(CollectionList& list, const QString& target,
                           const TransferOptions& options, TransferHooks& hooks)
{
    const QString t = withSlash(target);
    TransferResult result;
    TargetFolders folders(t);
    // The files this run has put in place: a later line never replaces one of them (two
    // files of one name in a flat transfer would otherwise leave only the last, and a
    // move would destroy the first).
    FileIdSet written;
    platform::CopyOptions copy;
    copy.replace = !options.noOverwrite;
    copy.identicalIsDone = true;
    copy.renameTaken = options.renameSameNames;
    copy.trashReplaced = true;
    // Asked at most once a run.
    std::optional<bool> withoutTrash;
    QString current; // the line being transferred, for the question
    copy.replaceWithoutTrash = [&] {
        if (!withoutTrash)
            withoutTrash = hooks.replaceWithoutTrash(current);
        return *withoutTrash;
    };
    copy.liftReadOnly = options.ignoreAttributes;
    copy.progress = [&hooks](qint64 done, qint64 total) { return hooks.fileProgress(done, total); };
    if (copy.replace)
        copy.mayReplace = [&written](quint64 device, quint64 inode) {
            return !written.contains(device, inode);
        };

    int i = 0;
    while (i < list.count()) {
        if (hooks.aborted()) {
            result.aborted = true;
            result.left = list.count() - i;
            if (!options.onlyLines.isEmpty()) {
                result.left = 0;
                for (int j = i; j < list.count(); ++j)
                    result.left += options.onlyLines.contains(list.line(j)) ? 1 : 0;
            }
            break;
        }
        const QString source = list.line(i);
        if (!options.onlyLines.isEmpty() && !options.onlyLines.contains(source)) {
            ++i;
            continue;
        }
        QString reason;
        if (isTransferableLine(source)) {
            const QByteArray bytes = platform::encodeName(source);
            const qsizetype slash = bytes.lastIndexOf('/');
            platform::CopyResult r;
            const TargetDirectory* dir =
                folders.folderFor(bytes.left(slash + 1), options.keepStructure, r.status, r.error);
            if (dir) {
                current = source;
                const QByteArray name = bytes.mid(slash + 1);
                r = options.copy ? platform::copyInto(bytes, *dir, name, copy)
                                 : platform::moveInto(bytes, *dir, name, copy);
            }
            if (r.ok()) {
                if (options.journal)
                    recordInJournal(*options.journal, r, options.copy, source, t,
                                    options.keepStructure);
                if (copy.replace && !r.identical)
                    written.insert(r.device, r.inode);
                if (r.identical)
                    ++result.identical;
                else
                    ++result.transferred;
                if (!r.renamedTo.isEmpty() && !r.identical)
                    ++result.renamed;
                list.removeLine(i);
                hooks.lineRemoved(list.count());
                hooks.afterFile();
                continue;
            }
            reason = platform::copyStatusText(r.status, r.error);
            if (isSameNameFailure(r.status))
                result.sameNameFailed.append(source);
        } else {
            reason = invalidLineReason(source);
        }
        hooks.lineFailed(i, source, reason);
        ++result.failed;
        ++i;
        hooks.afterFile();
    }
    result.statusText = QString::number(result.transferred) + QStringLiteral(" Dateien in ") + t +
                        (options.copy ? QStringLiteral(" kopiert") : QStringLiteral(" verschoben"));
    if (result.renamed > 0)
        result.statusText += QStringLiteral(", davon %1 umbenannt").arg(result.renamed);
    if (result.identical > 0)
        result.statusText += QStringLiteral(", %1 bereits vorhanden").arg(result.identical);
    return result;
}
