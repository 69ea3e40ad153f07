// Changes on disk in the listed folder, applied row by row: a file created, deleted,
// renamed, written or touched by another program inserts, removes, moves or redraws
// its rows, so that marks, the current row, an open editor and the scroll position
// stay. Only a folder that goes away itself, or lost events, list everything anew.
#include "explorer/list/filelistfilter.h"
#include "explorer/list/qvfilelistview28.h"
#include "platform/dirwatcher.h"
#include "platform/filesystem.h"

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QTimer>
#include <utility>

namespace {

// More changed names than this in one batch are put in and taken out at once; more
// listed files than this changed in place list the folder anew.
constexpr qsizetype ManyChanges = 100;
// New names are looked up this many at a time, for a slice of time in one turn of the
// event loop; the rest wait for the next turn, so that the window keeps answering while
// a folder fills fast (each look waits for the folder's lock the writer holds).
constexpr qsizetype LookupStep = 256;

// Keeps the entry at the top of the view there while rows come and go above it.
class TopRowKeeper
{
public:
    explicit TopRowKeeper(QAbstractItemView* view)
        : m_view(view), m_scrolled(view->verticalScrollBar()->value() > 0),
          m_top(view->indexAt(QPoint(1, 1)))
    {
    }
    ~TopRowKeeper()
    {
        if (m_scrolled && m_top.isValid() && m_view->indexAt(QPoint(1, 1)) != QModelIndex(m_top))
            m_view->scrollTo(m_top, QAbstractItemView::PositionAtTop);
    }
    TopRowKeeper(const TopRowKeeper&) = delete;
    TopRowKeeper& operator=(const TopRowKeeper&) = delete;

private:
    QAbstractItemView* m_view;
    bool m_scrolled;
    QPersistentModelIndex m_top;
};

} // namespace

void TQvFilelistView28::SetWatchChanges(bool watch)
{
    m_watcher->setActive(watch);
}

void TQvFilelistView28::SetNotifyDelay(int milliseconds)
{
    m_watcher->setDelay(milliseconds);
}

void TQvFilelistView28::ApplyDiskChangesNow()
{
    if (!m_watcher->reporting()) {
        UpdateFileList();
        return;
    }
    m_watcher->readPending();
    applyDiskChanges();
}

void TQvFilelistView28::folderChanged(const QString& dir)
{
    if (m_loading || isDriveView() || m_listedDirectory.isEmpty() ||
        dir != platform::withoutTrailingSlash(m_listedDirectory))
        return;
    std::vector<platform::FileInfo> onDisk;
    if (!m_fileColumnsShown || !platform::listDirectory(m_listedDirectory, onDisk)) {
        UpdateFileList();
        return;
    }
    // The operation has ended: its entries are on disk as they will stay. Only the
    // names that came, went or changed touch their rows.
    QSet<QString> listed;
    for (int row = 0; row < m_model->EntryCount(); ++row)
        if (!m_model->Record(row).isParent())
            listed.insert(m_model->Name(row));
    QStringList names;
    for (const platform::FileInfo& info : onDisk) {
        if (!listed.remove(info.name)) {
            names.append(info.name);
            continue;
        }
        const FileListRecord& shown = m_model->Record(m_model->RowsNamed(info.name).first());
        if (shown.Size != info.size || shown.MTimeNs != info.mtimeNs ||
            shown.Attributes != info.attributes)
            names.append(info.name);
    }
    for (const QString& gone : std::as_const(listed))
        names.append(gone);
    const FileListFilter filter(m_mask, m_fileType, m_showFolders);
    const TopRowKeeper keep(this);
    for (const QString& name : std::as_const(names))
        updateRows(filter, name);
    Q_EMIT DiskChangesApplied();
}

void TQvFilelistView28::setUpWatcher()
{
    m_watcher = new platform::DirWatcher(this);
    m_watcher->setReportFiles(true);
    m_watcher->setWatchMounts(false); // volumes are the tree's concern
    connect(m_watcher, &platform::DirWatcher::changed, this, &TQvFilelistView28::applyDiskChanges);
    m_applyRest = new QTimer(this);
    m_applyRest->setSingleShot(true);
    m_applyRest->setInterval(0);
    connect(m_applyRest, &QTimer::timeout, this, &TQvFilelistView28::applyDiskChanges);
}

void TQvFilelistView28::watchListedDirectory()
{
    m_watcher->clear();
    m_watcher->takeChanges(); // what was gathered concerns the rows just replaced
    m_namesLeft.clear();
    m_applyRest->stop();
    if (!isDriveView() && !m_listedDirectory.isEmpty())
        m_watcher->watch(m_listedDirectory);
}

void TQvFilelistView28::applyDiskChanges()
{
    const platform::DirWatcher::Changes changes = m_watcher->takeChanges();
    QStringList names = std::exchange(m_namesLeft, {}); // not looked up in the last turn
    if (m_loading || isDriveView() || !m_fileColumnsShown)
        return;
    const QString dir = platform::withoutTrailingSlash(m_listedDirectory);
    if (changes.everything || changes.gone.contains(dir)) {
        UpdateFileList();
        return;
    }
    const FileListFilter filter(m_mask, m_fileType, m_showFolders);
    const TopRowKeeper keep(this);
    // Renames first, so that marked rows follow their files; then every name once, as
    // it is on disk now, whatever happened to it meanwhile.
    for (const platform::DirWatcher::EntryChange& change : changes.entries) {
        if (change.dir != dir)
            continue;
        if (change.what == platform::DirWatcher::EntryChange::Renamed) {
            renameRows(filter, change.name, change.newName);
            names.append(change.newName);
        }
        names.append(change.name);
    }
    names.removeDuplicates();
    // Each name costs a look through every row and may move all rows after it, so a
    // batch of many (a transfer into the folder) puts its new names in at once.
    if (names.size() > ManyChanges && !addManyRows(filter, names)) {
        // Many listed files written: the folder listed anew in one pass, keeping marks
        // and the top row by name as F5.
        UpdateFileList();
        Q_EMIT DiskChangesApplied();
        return;
    }
    for (const QString& name : std::as_const(names))
        updateRows(filter, name);
    Q_EMIT DiskChangesApplied();
}

bool TQvFilelistView28::addManyRows(const FileListFilter& filter, QStringList& names)
{
    const QSet<QString> listed = m_model->Names();
    QStringList known;
    QStringList fresh;
    for (const QString& name : std::as_const(names))
        (listed.contains(name) ? known : fresh).append(name);
    if (known.size() > ManyChanges) {
        if (!applyListedRows(filter, known))
            return false;
        known.clear();
    }
    std::vector<platform::FileInfo> found; // without those that came and went
    QElapsedTimer slice;
    slice.start();
    qsizetype looked = 0;
    while (looked < fresh.size() && (looked == 0 || slice.elapsed() < m_lookupSliceMs)) {
        platform::statNames(m_listedDirectory, fresh.mid(looked, LookupStep), found);
        looked += LookupStep;
    }
    if (looked < fresh.size()) {
        m_namesLeft = fresh.mid(looked);
        m_applyRest->start();
    }
    std::vector<FileListRecord> added;
    added.reserve(found.size());
    for (const platform::FileInfo& info : found) {
        const int wanted = filter.RowsFor(info);
        if (wanted > 0)
            noteMountPoint(info);
        for (int i = 0; i < wanted; ++i)
            added.push_back(FileListFilter::RecordOf(info));
    }
    m_model->InsertEntries(std::move(added));
    names = known; // what is left to look at name by name
    return true;
}

bool TQvFilelistView28::applyListedRows(const FileListFilter& filter, const QStringList& known)
{
    std::vector<platform::FileInfo> present;
    if (!platform::statNames(m_listedDirectory, known, present) ||
        qsizetype(present.size()) > ManyChanges)
        return false;
    QSet<QString> gone(known.cbegin(), known.cend());
    for (const platform::FileInfo& info : present)
        gone.remove(info.name);
    std::vector<int> rows;
    for (int row = 0; row < m_model->EntryCount(); ++row)
        if (!m_model->Record(row).isParent() && gone.contains(m_model->Name(row)))
            rows.push_back(row);
    m_model->RemoveEntries(rows);
    for (const platform::FileInfo& info : present)
        showRows(filter, info.name, &info);
    return true;
}

void TQvFilelistView28::renameRows(const FileListFilter& filter, const QString& from,
                                   const QString& to)
{
    if (m_model->RowsNamed(from).isEmpty())
        return;
    // A file the rename replaced goes first.
    const QList<int> replaced = m_model->RowsNamed(to);
    for (auto row = replaced.crbegin(); row != replaced.crend(); ++row)
        m_model->RemoveEntry(*row);
    platform::FileInfo info;
    if (!platform::statPath(m_listedDirectory + to, info) || filter.RowsFor(info) == 0)
        return; // updateRows(from) removes the rows
    for (int row : m_model->RowsNamed(from))
        m_model->ReplaceEntry(row, FileListFilter::RecordOf(info));
}

void TQvFilelistView28::updateRows(const FileListFilter& filter, const QString& name)
{
    platform::FileInfo info;
    const bool present = platform::statPath(m_listedDirectory + name, info);
    showRows(filter, name, present ? &info : nullptr);
}

void TQvFilelistView28::showRows(const FileListFilter& filter, const QString& name,
                                 const platform::FileInfo* found)
{
    const int wanted = found ? filter.RowsFor(*found) : 0;
    if (wanted > 0)
        noteMountPoint(*found);
    QList<int> rows = m_model->RowsNamed(name);
    while (rows.size() > wanted)
        m_model->RemoveEntry(rows.takeLast());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A replaced row may move past the others of its name: look them up again.
        const QList<int> now = m_model->RowsNamed(name);
        m_model->ReplaceEntry(now.value(i, now.last()), FileListFilter::RecordOf(*found));
    }
    for (int i = int(rows.size()); i < wanted; ++i)
        m_model->InsertEntry(FileListFilter::RecordOf(*found));
}
