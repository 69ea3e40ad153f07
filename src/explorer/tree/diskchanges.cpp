// Changes on disk reach the tree node by node: a folder created, deleted or renamed
// in a folder whose children are nodes adds, removes or renames that one node, and a
// folder only probed for subfolders gets or loses its expand button. Expanded
// branches, the selection and the scroll position stay. The tree is built anew only
// when volumes come and go, events were lost, or the folder the list shows is gone.
#include "explorer/shell/shellhelpers.h"
#include "explorer/shell/waitcursor.h"
#include "explorer/tree/qvdirtree21.h"
#include "platform/filesystem.h"

#include <QCollator>

namespace {

// Whether path is dir or lies below it (both without a trailing "/").
bool isAtOrBelow(const QString& path, const QString& dir)
{
    if (!path.startsWith(dir))
        return false;
    return path.size() == dir.size() || path.at(dir.size()) == QLatin1Char('/') ||
           dir.endsWith(QLatin1Char('/'));
}

QString childPath(const QString& dir, const QString& name)
{
    return AddBackslash(dir) + name;
}

QTreeWidgetItem* childNamed(const QTreeWidgetItem* node, const QString& name)
{
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == name)
            return node->child(i);
    return nullptr;
}

void collectExpanded(QTreeWidgetItem* node, QList<QTreeWidgetItem*>& expanded)
{
    if (node->isExpanded())
        expanded.append(node);
    for (int i = 0; i < node->childCount(); ++i)
        collectExpanded(node->child(i), expanded);
}

bool contains(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* node)
{
    for (; node; node = node->parent())
        if (node == ancestor)
            return true;
    return false;
}

} // namespace

bool TQvDirTree21::ChangesShow(const platform::DirWatcher::Changes& changes) const
{
    if (changes.everything || !changes.gone.isEmpty())
        return true;
    const QString selected = platform::withoutTrailingSlash(m_selectedPath);
    for (const QString& dir : changes.dirs) {
        if (dir == selected || m_listed.contains(dir))
            return true;
        const auto probe = m_probed.constFind(dir);
        if (probe == m_probed.constEnd() || probe.value() != HasSubFolders(dir))
            return true;
    }
    return false;
}

void TQvDirTree21::ShellNotify()
{
    // The name being typed stays (a new folder's name is edited while its creation is
    // reported): the changes wait for the end of the edit.
    if (state() == QAbstractItemView::EditingState) {
        m_notifyDeferred = true;
        return;
    }
    m_notifyDeferred = false;
    const platform::DirWatcher::Changes changes = m_watcher->takeChanges();
    if (changes.volumes && !changes.everything)
        applyVolumeChanges();
    if (!ChangesShow(changes))
        return;
    if (changesNeedRebuild(changes)) {
        rebuildAfterChanges();
    } else {
        const UpdatesBracket bracket(this);
        applyFolderChanges(changes);
    }
    Q_EMIT Rebuilt();
}

void TQvDirTree21::applyVolumeChanges()
{
    // A volume came or went: its node only, the rest of the tree stays open.
    const QString before = m_selectedPath;
    UpdateDriveNodes();
    if (before != m_selectedPath)
        Q_EMIT ListDirectory(m_selectedPath); // the volume it showed is gone
    // The list's drive view shows the volumes too.
    Q_EMIT VolumesChanged();
    Q_EMIT Rebuilt();
}

bool TQvDirTree21::changesNeedRebuild(const platform::DirWatcher::Changes& changes) const
{
    if (changes.everything)
        return true;
    const QString selected = platform::withoutTrailingSlash(m_selectedPath);
    for (const QString& gone : changes.gone) {
        // A folder whose parent lists it goes with the parent's own event; only the
        // list's folder going (not renamed) leaves nothing to show.
        const QString parent = platform::withoutTrailingSlash(platform::parentPath(gone));
        const QString name = platform::fileName(gone);
        bool reported = false;
        bool renamed = false;
        for (const platform::DirWatcher::EntryChange& e : changes.entries) {
            if (e.dir == parent && e.name == name && e.folder) {
                reported = true;
                renamed = e.what == platform::DirWatcher::EntryChange::Renamed;
            }
        }
        if (!reported || !m_listed.contains(parent))
            return true;
        if (!renamed && isAtOrBelow(selected, gone))
            return true;
    }
    return false;
}

void TQvDirTree21::rebuildAfterChanges()
{
    const QString copy = m_selectedPath;
    {
        const UpdatesBracket bracket(this);
        ReloadTree();
        if (QTreeWidgetItem* root = RootNode(); root && !root->isExpanded())
            root->setExpanded(true);
        if (!copy.isEmpty())
            OpenPath(copy);
    }
    Q_EMIT ListDirectory(copy);
    Q_EMIT ListReload();
}

void TQvDirTree21::applyFolderChanges(const platform::DirWatcher::Changes& changes)
{
    for (const platform::DirWatcher::EntryChange& e : changes.entries)
        if (e.folder && e.what == platform::DirWatcher::EntryChange::Renamed &&
            m_listed.contains(e.dir))
            renameChild(e.dir, e.name, e.newName);
    const QString selected = platform::withoutTrailingSlash(m_selectedPath);
    for (const QString& dir : changes.dirs) {
        QTreeWidgetItem* node = m_listed.contains(dir) ? findNode(dir) : nullptr;
        if (node) {
            syncChildren(dir, node);
        } else if (dir == selected && (node = findNode(dir)) && node->childCount() == 0) {
            // The folder the list shows lists its new children at once.
            node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
            AddSubFolders(dir, node);
        } else if (m_probed.contains(dir)) {
            updateProbe(dir);
        }
    }
}

QTreeWidgetItem* TQvDirTree21::findNode(const QString& path) const
{
    QTreeWidgetItem* root = RootNode();
    if (!root)
        return nullptr;
    const QString target = AddBackslash(path);
    QTreeWidgetItem* drive = nullptr;
    QString mount;
    for (int i = 0; i < root->childCount(); ++i) {
        const QString mp = AddBackslash(DriveMountPoint(root->child(i)));
        if (target.startsWith(mp) && mp.size() > mount.size()) {
            drive = root->child(i);
            mount = mp;
        }
    }
    QTreeWidgetItem* node = drive;
    const QStringList steps = target.mid(mount.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : steps)
        if (!(node = childNamed(node, step)))
            return nullptr;
    return node;
}

void TQvDirTree21::syncChildren(const QString& dir, QTreeWidgetItem* node)
{
    std::vector<FolderChild> children;
    m_listed.remove(dir);
    if (!readFolderChildren(AddBackslash(dir), children)) {
        m_listed.insert(dir); // unreadable now: the nodes stay as they are
        return;
    }
    QSet<QString> onDisk;
    for (const FolderChild& c : children)
        onDisk.insert(c.name);
    for (int i = node->childCount() - 1; i >= 0; --i)
        if (!onDisk.contains(node->child(i)->text(0)))
            removeNode(node->child(i));
    for (const FolderChild& c : children) {
        if (childNamed(node, c.name))
            continue;
        QTreeWidgetItem* item = makeFolderNode(AddBackslash(dir), c);
        node->addChild(item);
        placeSorted(item);
    }
}

void TQvDirTree21::renameChild(const QString& dir, const QString& from, const QString& to)
{
    QTreeWidgetItem* node = childNamed(findNode(dir), from);
    platform::FileInfo info;
    if (!node || childNamed(node->parent(), to) || !platform::statPath(childPath(dir, to), info) ||
        !showsFolder(info))
        return; // the parent's own listing settles it
    const QString oldPath = childPath(dir, from);
    const QString newPath = childPath(dir, to);
    node->setText(0, to);
    m_watcher->renamed(oldPath, newPath);
    auto rekey = [&](const QString& path) {
        return isAtOrBelow(path, oldPath) ? newPath + path.mid(oldPath.size()) : path;
    };
    QSet<QString> listed;
    for (const QString& path : std::as_const(m_listed))
        listed.insert(rekey(path));
    m_listed = listed;
    QHash<QString, bool> probed;
    for (auto it = m_probed.constBegin(); it != m_probed.constEnd(); ++it)
        probed.insert(rekey(it.key()), it.value());
    m_probed = probed;
    placeSorted(node);
    // The list shows a folder at or below the renamed one: it follows.
    const QString selected = platform::withoutTrailingSlash(m_selectedPath);
    if (isAtOrBelow(selected, oldPath)) {
        m_selectedPath = AddBackslash(rekey(selected));
        Q_EMIT OnDirChange(this, m_selectedPath);
        Q_EMIT ListDirectory(m_selectedPath);
    }
}

void TQvDirTree21::placeSorted(QTreeWidgetItem* node)
{
    QTreeWidgetItem* parent = node->parent();
    if (!parent)
        return;
    QCollator collator; // as AddSubFolders orders them
    collator.setCaseSensitivity(Qt::CaseSensitive);
    const int at = parent->indexOfChild(node);
    int place = 0;
    for (int i = 0; i < parent->childCount(); ++i)
        if (i != at && collator.compare(parent->child(i)->text(0), node->text(0)) <= 0)
            ++place;
    if (place == at)
        return;
    // Taking a node out closes its branches and may move the current node: both are
    // put back.
    QList<QTreeWidgetItem*> expanded;
    collectExpanded(node, expanded);
    QTreeWidgetItem* current = currentItem();
    const bool currentInside = contains(node, current);
    parent->takeChild(at);
    parent->insertChild(place, node);
    for (QTreeWidgetItem* item : std::as_const(expanded))
        item->setExpanded(true);
    if (currentInside)
        setCurrentItem(current);
}

void TQvDirTree21::removeNode(QTreeWidgetItem* node)
{
    const QString path = platform::withoutTrailingSlash(GetNodePath(node));
    m_watcher->unwatch(path);
    for (auto it = m_listed.begin(); it != m_listed.end();)
        it = isAtOrBelow(*it, path) ? m_listed.erase(it) : std::next(it);
    for (auto it = m_probed.begin(); it != m_probed.end();)
        it = isAtOrBelow(it.key(), path) ? m_probed.erase(it) : std::next(it);
    if (contains(node, m_dragSourceNode))
        m_dragSourceNode = nullptr;
    if (contains(node, m_renameNode))
        m_renameNode = nullptr;
    if (contains(node, m_menuNode))
        m_menuNode = nullptr;
    if (contains(node, currentItem()))
        setCurrentItem(node->parent());
    delete node;
}

void TQvDirTree21::RefreshFolder(const QString& dir)
{
    if (state() == QAbstractItemView::EditingState) {
        // Applied with the changes on disk once the edit ends.
        m_notifyDeferred = true;
        return;
    }
    const QString key = platform::withoutTrailingSlash(dir);
    QTreeWidgetItem* node = findNode(key);
    if (!node)
        return;
    const UpdatesBracket bracket(this);
    if (m_listed.contains(key))
        syncChildren(key, node);
    else if (m_probed.contains(key))
        updateProbe(key);
}

void TQvDirTree21::pathRenamed(const QString& from, const QString& to)
{
    const QString dir = platform::withoutTrailingSlash(platform::parentPath(from));
    if (dir == platform::withoutTrailingSlash(platform::parentPath(to)) && m_listed.contains(dir))
        renameChild(dir, platform::fileName(from), platform::fileName(to));
}

void TQvDirTree21::updateProbe(const QString& dir)
{
    const bool subfolders = HasSubFolders(dir);
    m_probed.insert(dir, subfolders);
    QTreeWidgetItem* node = findNode(dir);
    if (node && node->childCount() == 0)
        node->setChildIndicatorPolicy(subfolders ? QTreeWidgetItem::ShowIndicator
                                                 : QTreeWidgetItem::DontShowIndicator);
}
