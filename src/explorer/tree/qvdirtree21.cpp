/*
 * Shows the computer's volumes and their folders as a lazily filled tree and keeps the selected
 * location that the coupled file list follows. The root and the volume nodes are built first, and
 * a folder node is filled only when it expands: NodeExpanding, then AddSubFolders, then
 * readFolderChildren, which lists, filters by the attribute mask, probes each child for subfolders
 * and sorts by collator key. Mouse and keyboard selection both go through SelectNode, which emits
 * OnDirChange, ListDirectory and ListClick, while OpenPath walks path components down from the
 * volume with the longest matching mount point. m_watcher, m_listed and m_probed record what was
 * read, and the raw node pointers held for editing, renaming, dragging and the menu must be
 * cleared whenever nodes are deleted.
 */
#include "explorer/tree/qvdirtree21.h"

#include "explorer/pane/nameeditdelegate.h"
#include "explorer/pane/panecontroller.h"
#include "explorer/pane/panelink.h"
#include "explorer/shell/iconlist.h"
#include "explorer/shell/mycomputer.h"
#include "explorer/shell/shellhelpers.h"
#include "explorer/shell/waitcursor.h"
#include "explorer/tree/foldercontents.h"
#include "explorer/tree/netpathdlg.h"
#include "explorer/tree/popupmenu.h"
#include "platform/dirwatcher.h"
#include "platform/filesystem.h"
#include "platform/langid.h"
#include "platform/netconnections.h"
#include "platform/volumes.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace {

// Depth first: the children close before the node itself, so branches reopened later come back
// closed.
void collapseWithChildren(QTreeWidgetItem* node)
{
    for (int i = 0; i < node->childCount(); ++i)
        collapseWithChildren(node->child(i));
    node->setExpanded(false);
}

// Set only on volume nodes by makeDriveNode and read back by DriveMountPoint and SelectNode.
constexpr int MountRole = Qt::UserRole;         // volume nodes: the mount point
constexpr int DriveTypeRole = Qt::UserRole + 1; // volume nodes: platform::DriveType

// A node shows its closed icon normally and its open icon while selected.
QIcon nodeIcon(int closed, int open)
{
    // Cached for the process, keyed by both indices: closed in the high 32 bits, open in the low.
    // For example closed 3 and open 5 give key 0x0000000300000005, so swapping the two indices
    // gives another entry.
    static QHash<quint64, QIcon> cache;
    const quint64 key = (quint64(quint32(closed)) << 32) | quint32(open);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QIcon icon;
        const QIcon c = IconList::instance().icon(closed);
        const QIcon o = IconList::instance().icon(open);
        // Each size gets both pixmaps, so the Selected mode shows the open icon at any of the icon
        // sizes the view asks for.
        for (const QSize& size : {QSize(16, 16), QSize(24, 24), QSize(32, 32)}) {
            icon.addPixmap(c.pixmap(size), QIcon::Normal);
            icon.addPixmap(o.pixmap(size), QIcon::Selected);
        }
        it = cache.insert(key, icon);
    }
    return *it;
}

} // namespace

TQvDirTree21::TQvDirTree21(QWidget* parent) : QTreeWidget(parent)
{
    resize(180, 120);
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    // NameEditDelegate handles in-place editing; with no edit triggers, editing starts only from
    // code.
    setItemDelegate(new NameEditDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(false);
    // The column is as wide as its longest visible name, which lets the horizontal scroll bar
    // appear and gives scrollTo a range to shift in.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Drops are handled here; drags start in mousePressEvent/mouseMoveEvent.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setAutoScroll(true);

    // m_language starts as lnSysDefault. SetLanguage returns early when the resolved language is
    // unchanged, so the next line loads the texts in any case.
    SetLanguage(lnEnglish);
    LoadTreeTexts();

    // The watcher has to exist before AddRootNode below, because AddRootNode clears it.
    m_watcher = new platform::DirWatcher(this);
    connect(m_watcher, &platform::DirWatcher::changed, this, &TQvDirTree21::ShellNotify);
    connect(this, &QTreeWidget::itemExpanded, this, &TQvDirTree21::NodeExpanding);
    // The fallback controller, used whenever no list controller is set or the set one has been
    // destroyed.
    m_ownController = new TPaneController(this);
    m_controller = m_ownController;
    // The notifier is shared by every pane's controller, so folder changes and renames made from
    // either pane reach this tree.
    connect(&TPaneController::Notifier(), &TPaneController::FolderChanged, this,
            &TQvDirTree21::RefreshFolder);
    connect(&TPaneController::Notifier(), &TPaneController::PathRenamed, this,
            &TQvDirTree21::pathRenamed);

    AddRootNode();
}

TQvDirTree21::~TQvDirTree21() = default;

TQvFilelistView28* TQvDirTree21::FileList() const
{
    // m_link is a QPointer, so a destroyed link reads as null and no list is returned.
    return m_link ? m_link->List() : nullptr;
}

TPaneController* TQvDirTree21::Controller() const
{
    // A list's controller goes with the list: the tree's own takes over.
    return m_controller ? m_controller.data() : m_ownController;
}

void TQvDirTree21::SetController(TPaneController* controller)
{
    // nullptr or not, m_controller never ends up unset by this call.
    m_controller = controller ? controller : m_ownController;
}

void TQvDirTree21::SetLanguage(TLanguage language)
{
    // lnSysDefault is resolved from the user's default language id; any other value is taken as
    // given.
    const TLanguage resolved =
        language == lnSysDefault ? ResolveLanguage(UserDefaultLangId()) : language;
    if (resolved == m_language)
        return;
    m_language = resolved;
    CurrentTreeLanguage = resolved;
    LoadTreeTexts();
    RebuildPopupMenu();
    // Everything the tree shows is built again; outside loading only the root
    // stays, and the volumes come back at the next selection or OpenPath.
    if (!m_loading && topLevelItemCount())
        AddRootNode();
}

void TQvDirTree21::SetSelectedPath(const QString& path)
{
    // Two spellings that both name My Computer count as equal, so the stored form is kept rather
    // than replaced.
    if (path != m_selectedPath && !(IsMyComputer(path) && IsMyComputer(m_selectedPath)))
        m_selectedPath = path;
}

void TQvDirTree21::SetSelectedFile(const QString& file)
{
    if (file != m_selectedFile)
        m_selectedFile = file;
}

void TQvDirTree21::EndLoad()
{
    m_loading = false;
    // Builds the root and the volumes that were held back while m_loading was set.
    ReloadTree();
    if (QTreeWidgetItem* root = RootNode())
        root->setExpanded(true);
}

void TQvDirTree21::SetNotifyDelay(int milliseconds)
{
    m_watcher->setDelay(milliseconds);
}

void TQvDirTree21::SetWatchVolumes(bool watch)
{
    m_watcher->setWatchMounts(watch);
}

void TQvDirTree21::SetWatchChanges(bool watch)
{
    m_watcher->setActive(watch);
}

// ---- population --------------------------------------------------------------

void TQvDirTree21::ReloadTree()
{
    // Held across both steps, so the root and its volumes are added inside one bracket.
    const UpdatesBracket bracket(this);
    AddRootNode();
    AddDriveNodes();
}

void TQvDirTree21::AddRootNode()
{
    const UpdatesBracket bracket(this);
    // Nodes are gone from here on: an edit in progress and a drag source with them.
    if (m_editNode)
        m_editReleased = true;
    // clear() deletes every item, so each held pointer is reset first and none is left dangling.
    m_editNode = nullptr;
    m_renameNode = nullptr;
    m_dragSourceNode = nullptr;
    m_menuNode = nullptr;
    clear();
    // No folder is listed or probed after the clear, so watches and both records start empty.
    m_watcher->clear();
    m_listed.clear();
    m_probed.clear();
    auto* root = new QTreeWidgetItem(this, QStringList{QStringLiteral("Computer")});
    const int icon = IconList::instance().indexFor(
        QStringLiteral("computer"),
        QIcon::fromTheme(QStringLiteral("computer"),
                         style()->standardIcon(QStyle::SP_ComputerIcon)));
    root->setIcon(0, nodeIcon(icon, icon));
    // The root offers to expand before it has any children; volumes are added by AddDriveNodes or
    // SelectNode.
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

QTreeWidgetItem* TQvDirTree21::makeDriveNode(const QString& mountPoint, const QString& text,
                                             int type)
{
    // Not yet parented; the caller inserts the node or deletes it.
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, MountRole, mountPoint);
    node->setData(0, DriveTypeRole, type);
    // A button is shown before anything is read; NodeExpanding reads the volume on its first
    // expansion.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    const QString path = AddBackslash(mountPoint);
    node->setIcon(0, nodeIcon(SmallIconIndex(path), SmallOpenIconIndex(path)));
    return node;
}

// The order is the volumes as listVolumes returns them, then the network shares; the caller owns
// every returned item.
QList<QTreeWidgetItem*> TQvDirTree21::driveNodes()
{
    QList<QTreeWidgetItem*> nodes;
    const QString gvfs = platform::gvfsFolder();
    for (const platform::Volume& volume : platform::listVolumes()) {
        // gio's shares show one by one instead of the file system that holds them all.
        if (volume.mountPoint == gvfs)
            continue;
        nodes.append(
            makeDriveNode(volume.mountPoint, platform::volumeNodeText(volume), int(volume.type)));
    }
    appendNetworkShares(nodes);
    return nodes;
}

void TQvDirTree21::AddDriveNodes()
{
    QTreeWidgetItem* root = RootNode();
    if (!root)
        return;
    const UpdatesBracket bracket(this);
    root->addChildren(driveNodes());
}

void TQvDirTree21::UpdateDriveNodes()
{
    QTreeWidgetItem* root = RootNode();
    if (!root)
        return;
    const UpdatesBracket bracket(this);
    // Fresh nodes for the volumes present now, in display order; each is either inserted or
    // deleted below.
    QList<QTreeWidgetItem*> wanted = driveNodes();
    // Volumes are matched by text and mount point, so a changed label counts as a different
    // volume.
    const auto same = [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return a->text(0) == b->text(0) &&
               a->data(0, MountRole).toString() == b->data(0, MountRole).toString();
    };
    const auto within = [](const QTreeWidgetItem* node, const QTreeWidgetItem* volume) {
        for (; node; node = node->parent())
            if (node == volume)
                return true;
        return false;
    };
    // Runs backwards so that takeChild(i) only shifts indices that have already been visited.
    for (int i = root->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = root->child(i);
        if (std::any_of(wanted.begin(), wanted.end(),
                        [&](const QTreeWidgetItem* w) { return same(w, child); }))
            continue;
        // When the selection lies in a removed volume it moves to the root, and the stored path
        // moves to My Computer.
        if (within(currentItem(), child)) {
            setCurrentItem(root);
            SetSelectedPath(MyComputerName);
        }
        // Held pointers into the removed branch are reset before the branch is deleted.
        for (QTreeWidgetItem** held : {&m_editNode, &m_renameNode, &m_dragSourceNode, &m_menuNode})
            if (within(*held, child))
                *held = nullptr;
        delete root->takeChild(i);
    }
    // A node already at index j that matches wanted[j] is kept with its expansion, and the fresh
    // copy is deleted. For example, existing [A,C] and wanted [A,B,C]: A is kept, B is inserted at
    // 1, C is kept.
    for (int j = 0; j < wanted.size(); ++j) {
        QTreeWidgetItem* present = j < root->childCount() ? root->child(j) : nullptr;
        if (present && same(present, wanted[j]))
            delete wanted[j];
        else
            root->insertChild(j, wanted[j]);
    }
}

quint32 TQvDirTree21::attributeMask() const
{
    // Directories are always admitted; read-only, hidden and system are admitted only when the
    // folder type includes them.
    quint32 mask = platform::AttrDirectory;
    if (m_folderType & ftReadOnly)
        mask |= platform::AttrReadOnly;
    if (m_folderType & ftHidden)
        mask |= platform::AttrHidden;
    if (m_folderType & ftSystem)
        mask |= platform::AttrSystem;
    return mask;
}

void TQvDirTree21::AddSubFolders(const QString& path, QTreeWidgetItem* node)
{
    const QString dir = AddBackslash(path);
    std::vector<FolderChild> children;
    // An unreadable folder leaves the node without children; its indicator policy then decides
    // whether a button still shows.
    if (!readFolderChildren(dir, children))
        return;
    // Compares the locale collator keys made in readFolderChildren, so the order is case-sensitive
    // and follows the user's locale.
    std::sort(children.begin(), children.end(),
              [](const FolderChild& a, const FolderChild& b) { return a.key.compare(b.key) < 0; });
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(children.size()));
    for (const FolderChild& c : children)
        items.append(makeFolderNode(dir, c));
    // Added in one call rather than one item at a time.
    node->addChildren(items);
}

bool TQvDirTree21::readFolderChildren(const QString& dir, std::vector<FolderChild>& children)
{
    // Only folders are read with their details: the files beside them cost nothing
    // beyond the directory read.
    std::vector<platform::FileInfo> entries;
    if (!platform::listFolders(dir,
                               [&](platform::FileInfo& e) { entries.push_back(std::move(e)); }))
        return false;
    // Watched, and marked as listed without its trailing slash, only after the listing succeeded.
    m_watcher->watch(dir);
    m_listed.insert(platform::withoutTrailingSlash(dir));

    // Network volumes are not probed: every folder there offers to expand.
    const bool network = platform::volumeForPath(dir).type == platform::DriveType::Network;
    platform::FileInfo self;
    // The parent's device is compared with each child's below; a different device marks the child
    // as a mount point.
    platform::statPath(dir, self);
    QCollator collator; // the user's locale, letter case significant
    collator.setCaseSensitivity(Qt::CaseSensitive);
    for (const platform::FileInfo& e : entries) {
        // showsFolder drops entries that are not directories or that carry an attribute the folder
        // type excludes.
        if (!showsFolder(e))
            continue;
        const QString childPath = dir + e.name;
        bool subfolders = true;
        // On network volumes subfolders stays true and the child is neither watched nor recorded
        // in m_probed.
        if (!network) {
            // The probe's answer shows as the expand button: a folder created in the
            // child later must be noticed as well.
            subfolders = HasSubFolders(childPath);
            m_watcher->watch(childPath);
            m_probed.insert(childPath, subfolders);
        }
        // For example, a folder on a disk mounted inside dir has a device other than dir's, so
        // mountPoint is true and the node takes the volume's icon.
        children.push_back({e.name, collator.sortKey(e.name), subfolders, e.device != self.device});
    }
    return true;
}

bool TQvDirTree21::showsFolder(const platform::FileInfo& e) const
{
    // Only the four attribute bits count here, so other bits never hide a folder.
    const quint32 bits = e.attributes & (platform::AttrReadOnly | platform::AttrHidden |
                                         platform::AttrSystem | platform::AttrDirectory);
    // For example, a hidden directory whose folder type lacks ftHidden has bits Directory|Hidden
    // and mask Directory, so Hidden remains outside the mask and the folder is not shown.
    return (bits & platform::AttrDirectory) && !(bits & ~attributeMask());
}

QTreeWidgetItem* TQvDirTree21::makeFolderNode(const QString& dir, const FolderChild& child) const
{
    auto* item = new QTreeWidgetItem(QStringList{child.name});
    if (child.mountPoint) {
        const QString childPath = dir + child.name;
        item->setIcon(0, nodeIcon(SmallIconIndex(childPath), SmallOpenIconIndex(childPath)));
    } else {
        item->setIcon(0, nodeIcon(FolderIconIndex(false), FolderIconIndex(true)));
    }
    // A folder whose probe found nothing shows no button until the watcher reports a change.
    item->setChildIndicatorPolicy(child.subfolders ? QTreeWidgetItem::ShowIndicator
                                                   : QTreeWidgetItem::DontShowIndicator);
    return item;
}

bool TQvDirTree21::HasSubFolders(const QString& path) const
{
    const QString dir = AddBackslash(path);
    const quint32 mask = attributeMask();
    // When read-only folders are not admitted, each candidate has to be stat'ed to see its mode.
    const bool needMode = !(mask & platform::AttrReadOnly);
    bool found = false;
    // Returning true continues the walk; returning false stops it at the first qualifying folder.
    platform::walkDirectory(dir, [&](const QString& name, platform::EntryKind kind) {
        if (kind != platform::EntryKind::Directory)
            return true;
        // A leading dot counts as hidden, which only a folder type that includes hidden admits.
        if (name.startsWith(QLatin1Char('.')) && !(mask & platform::AttrHidden))
            return true;
        if (needMode) {
            platform::FileInfo info;
            // A folder that cannot be stat'ed is skipped like a read-only one.
            if (!platform::statPath(dir + name, info) || (info.attributes & platform::AttrReadOnly))
                return true;
        }
        found = true;
        return false;
    });
    return found;
}

QString TQvDirTree21::GetNodePath(const QTreeWidgetItem* node) const
{
    QString path;
    // Names are collected upward until the volume node supplies its mount point. For example, "b"
    // under "a" under a volume at /mnt/x gives "/mnt/x/a/b", and the volume node alone gives
    // "/mnt/x/".
    for (const QTreeWidgetItem* n = node; n && n->parent(); n = n->parent()) {
        if (IsDriveNode(n))
            return AddBackslash(DriveMountPoint(n)) + path;
        path = path.isEmpty() ? n->text(0) : n->text(0) + QLatin1Char('/') + path;
    }
    return QString(); // the root, or no node at all
}

bool TQvDirTree21::IsDriveNode(const QTreeWidgetItem* node) const
{
    // A volume node is a child of the single top-level node, the root.
    return node && node->parent() && !node->parent()->parent();
}

QString TQvDirTree21::DriveMountPoint(const QTreeWidgetItem* node) const
{
    return node ? node->data(0, MountRole).toString() : QString();
}

void TQvDirTree21::NodeExpanding(QTreeWidgetItem* node)
{
    // A node is filled once only; a node that already has children is never read again, and the
    // root's volumes come from AddDriveNodes.
    if (!node || node->childCount() > 0 || node == RootNode())
        return;
    const WaitCursor wait;
    const QString path = GetNodePath(node);
    // After the read, a folder that turns out empty loses its button instead of keeping the forced
    // one.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    AddSubFolders(path, node);
}

// ---- navigation ----------------------------------------------------------------

bool TQvDirTree21::SelectNode(QTreeWidgetItem* node)
{
    QTreeWidgetItem* root = RootNode();
    QString path;
    // A childless root gets its volumes here and keeps an empty path.
    if (node != root || root->childCount() > 0)
        path = GetNodePath(node);
    else
        AddDriveNodes();
    // Set before the drive check below; when that check fails, mousePressEvent restores the
    // previous path.
    m_selectedPath = node == root ? MyComputerName : path;
    // The list shows this folder now; folders made in it must reach the tree even
    // where it was never probed (network volumes).
    if (node != root)
        m_watcher->watch(path);

    if (IsDriveNode(node)) {
        const auto type = platform::DriveType(node->data(0, DriveTypeRole).toInt());
        // Only removable and optical volumes are checked for a medium, and a failed check stops
        // before any signal is emitted.
        if ((type == platform::DriveType::Removable || type == platform::DriveType::CDROM) &&
            !DriveReady(DriveMountPoint(node), true))
            return false;
    }
    Q_EMIT OnDirChange(this, m_selectedPath);
    // The list is told to list and report its selection only when there is a path.
    if (!m_selectedPath.isEmpty()) {
        Q_EMIT ListDirectory(m_selectedPath);
        Q_EMIT ListClick();
    }
    return true;
}

bool TQvDirTree21::onLabel(const QTreeWidgetItem* item, const QPoint& pos) const
{
    const QRect rect = visualItemRect(item);
    // The label covers the icon, the text and 12 pixels of padding; a press right of it falls on
    // empty row space.
    const int labelWidth = iconSize().width() + fontMetrics().horizontalAdvance(item->text(0)) + 12;
    return pos.x() >= rect.left() && pos.x() <= rect.left() + labelWidth;
}

bool TQvDirTree21::onButton(const QTreeWidgetItem* item, const QPoint& pos) const
{
    const QRect rect = visualItemRect(item);
    // Only the one indentation left of the item counts, and only where a button is drawn. A
    // childless node with DontShowIndicatorWhenChildless has none.
    return pos.x() < rect.left() && pos.x() >= rect.left() - indentation() &&
           item->childIndicatorPolicy() != QTreeWidgetItem::DontShowIndicator &&
           (item->childCount() > 0 ||
            item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
}

void TQvDirTree21::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    m_dragPending = false;
    // Only the icon and the label select. The expand button still opens or closes
    // its node; anywhere else a press changes nothing.
    if (!item || !onLabel(item, pos)) {
        if (item && onButton(item, pos))
            item->setExpanded(!item->isExpanded());
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The context menu that follows acts on this node; the shown folder, the
        // selection and with them the pane's target stay.
        event->accept();
        return;
    }
    // The base class runs first, and the selection is then set explicitly and passed to
    // SelectNode.
    QTreeWidget::mousePressEvent(event);
    m_prevPath = m_selectedPath;
    setCurrentItem(item);
    if (!SelectNode(item)) {
        // A drive with no medium undoes the step: the tree reopens the previous folder and the
        // previous path is restored.
        OpenPath(m_prevPath);
        m_selectedPath = m_prevPath;
        return;
    }
    m_prevPath = m_selectedPath;

    if (!m_dragDropEnabled || event->button() != Qt::LeftButton)
        return;
    // Every left press records its folder as the drag source, whether a drag follows
    // or not; the drag starts once the mouse moved the drag distance plus 8 pixels.
    m_dragSourceNode = item;
    m_dragSourcePath = GetNodePath(item);
    setCurrentItem(item);
    setFocus(Qt::MouseFocusReason);
    // A press whose buttons no longer include the left one does not arm a drag.
    if (!(event->buttons() & Qt::LeftButton) || !m_dragSourceNode)
        return;
    DragOperation = event->modifiers().testFlag(Qt::ControlModifier) ? opCopy : opMove;
    m_dragPending = true;
    m_pressPos = pos;
}

void TQvDirTree21::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragPending) {
        if (!(event->buttons() & Qt::LeftButton)) {
            m_dragPending = false;
        } else {
            // Moving with the button held never moves the selection here.
            if ((event->position().toPoint() - m_pressPos).manhattanLength() >
                QApplication::startDragDistance() + 8) {
                m_dragPending = false;
                startFolderDrag();
            }
            return;
        }
    }
    // While a button is held the base class is skipped, so dragging over rows never selects them.
    if (event->buttons() != Qt::NoButton)
        return; // no selection by dragging over the nodes
    QTreeWidget::mouseMoveEvent(event);
}

void TQvDirTree21::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    if (!item || !onLabel(item, pos)) {
        // A double click off the label acts like a press there, so the expand button toggles once
        // more.
        mousePressEvent(event); // the expand button toggles again, as on a second click
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TQvDirTree21::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_popUpMenuEnabled || !m_popupMenu) {
        // Ignored, so the event goes on to the parent widget.
        event->ignore();
        return;
    }
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        // The node under the mouse; beside the nodes the current one.
        QTreeWidgetItem* item = itemAt(event->pos());
        // A right click off the label leaves no menu node, so MenuNode falls back to the current
        // item.
        setMenuNode(item && onLabel(item, event->pos()) ? item : nullptr);
    } else {
        // Menu key or Shift+F10: the current node, the menu beside its icon.
        setMenuNode(nullptr);
        if (QTreeWidgetItem* node = currentItem()) {
            scrollTo(indexFromItem(node));
            const QRect r = visualItemRect(node);
            // The menu opens just right of the icon, level with the row's middle.
            at = viewport()->mapToGlobal(QPoint(r.left() + iconSize().width(), r.center().y()));
        }
    }
    m_popupMenu->Popup(at.x(), at.y());
}

void TQvDirTree21::setMenuNode(QTreeWidgetItem* node)
{
    // An empty QVariant removes the mark from the previous node.
    if (m_menuNode)
        m_menuNode->setData(0, Qt::BackgroundRole, QVariant());
    m_menuNode = node;
    // The current item already shows the selection highlight, so it gets no extra mark; 70 out of
    // 255 alpha keeps the mark light.
    if (node && node != currentItem()) {
        QColor mark = palette().color(QPalette::Highlight);
        mark.setAlpha(70);
        node->setBackground(0, mark);
    }
}

QString TQvDirTree21::operationPath(const QTreeWidgetItem* node) const
{
    // The selected node uses the stored path, which openPath gives a trailing "/".
    if (!node || node == currentItem())
        return m_selectedPath;
    return node == RootNode() ? MyComputerName : GetNodePath(node);
}

void TQvDirTree21::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTreeWidget::scrollTo(index, hint);
    const QTreeWidgetItem* item = itemFromIndex(index);
    if (!item)
        return;
    // The column takes the width of the rows now in view, and the scroll bar its range.
    resizeColumnToContents(0);
    // Recomputes the scroll bar range for the new column width before its value is set below.
    updateGeometries();
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    // The expand button, the icon and the name; a name longer than the tree is shown
    // from its icon on.
    const int width = viewport()->width();
    const int right =
        rect.left() + iconSize().width() + fontMetrics().horizontalAdvance(item->text(0)) + 12;
    // The span runs from the expand button to the end of the label; when it is wider than the
    // viewport, only the part from the icon on is kept in view.
    int left = rect.left() - indentation();
    if (right - left > width)
        left = rect.left();
    int shift = 0;
    // For example, width 150, rect.left 40, indentation 20, icon 16 and text 100 give right 168
    // and left 20. The span of 148 fits but right exceeds 150, so the view shifts by 18.
    if (left < 0 || right - left > width)
        shift = left;
    else if (right > width)
        shift = right - width;
    if (shift != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + shift);
}

// The folder keys are the tree's own while it has the focus: the window's Ctrl+C
// (add the marked files to the list) must not take the tree's copy.
bool TQvDirTree21::event(QEvent* event)
{
    // Accepting the override makes Qt deliver the keystroke to keyPressEvent instead of firing a
    // window shortcut.
    if (event->type() == QEvent::ShortcutOverride && folderKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTreeWidget::event(event);
}

bool TQvDirTree21::folderKey(const QKeyEvent& event) const
{
    // Modifiers must be exactly Ctrl, so Ctrl+Shift+C is not a folder key. While a name is being
    // edited the editor gets the keys.
    if (event.modifiers() != Qt::ControlModifier || state() == QAbstractItemView::EditingState)
        return false;
    const int key = event.key();
    return key == Qt::Key_N || key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V;
}

void TQvDirTree21::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+N, C, X and V act when pressed, whether Ctrl is still held at the release or not.
    if (folderKey(*event)) {
        event->accept();
        QTreeWidgetItem* node = currentItem();
        // The key is consumed even when it does nothing; auto-repeat is dropped so holding the key
        // runs the operation only once.
        if (!node || event->isAutoRepeat())
            return;
        switch (event->key()) {
        case Qt::Key_N:
            AddNewFolder(node, QString());
            break;
        case Qt::Key_C:
            CutOrCopyFolder(opCopy);
            break;
        case Qt::Key_X:
            CutOrCopyFolder(opMove);
            break;
        default:
            PasteFolder();
            break;
        }
        return;
    }
    // Backspace goes up to the parent node; its release selects it like the arrows.
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        // Moves only the current item; the list follows at the key's release through SelectNode.
        if (QTreeWidgetItem* node = currentItem(); node && node->parent())
            setCurrentItem(node->parent());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TQvDirTree21::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right ||
        key == Qt::Key_Backspace) {
        // Navigation keys select at their release, so the list follows the node the keys reached.
        QTreeWidget::keyReleaseEvent(event);
        QTreeWidgetItem* node = currentItem();
        if (!node)
            return;
        // A drive with no medium stops here, and the shortcuts below are not checked.
        if (!SelectNode(node))
            return;
    }
    QTreeWidgetItem* node = currentItem();
    if (!node)
        return;
    // Each shortcut needs exactly its modifiers and fires on the release, after any selection step
    // above.
    if (mods == Qt::AltModifier && (key == Qt::Key_Return || key == Qt::Key_Enter))
        ShowFolderProperties();
    if (mods == Qt::NoModifier && key == Qt::Key_F2)
        EditSelected();
    if (mods == Qt::NoModifier && key == Qt::Key_F5) {
        Refresh();
        Q_EMIT ListReload();
    }
}

void TQvDirTree21::OpenPath(const QString& path)
{
    openPath(path, true);
}

void TQvDirTree21::ShowPath(const QString& path)
{
    openPath(path, false);
}

void TQvDirTree21::Refresh()
{
    const QString selected = m_selectedPath;
    ReloadTree();
    // Reopens the previous folder in the fresh nodes; a path not starting with "/" is not
    // reopened.
    OpenPath(selected);
}

void TQvDirTree21::GoUpTo(const QString& parent)
{
    OpenPath(parent);
    QTreeWidgetItem* node = currentItem();
    // The volume closes only when the path led exactly to its node.
    if (node && IsDriveNode(node))
        collapseWithChildren(node);
}

void TQvDirTree21::ShowComputer()
{
    if (QTreeWidgetItem* node = currentItem())
        collapseWithChildren(node);
    setCurrentItem(RootNode());
    // Only stores the path; no signal tells the list.
    SetSelectedPath(MyComputerName);
}

void TQvDirTree21::openPath(const QString& path, bool collapse)
{
    // Only absolute paths lead along the nodes; "/" is a volume like any other.
    if (!path.startsWith(QLatin1Char('/')) || !platform::isDirectory(path))
        return;
    const QString target = AddBackslash(path);
    QTreeWidgetItem* root = RootNode();
    if (!root)
        return;
    QTreeWidgetItem* last = nullptr;
    {
        const UpdatesBracket bracket(this);
        if (root->childCount() == 0)
            AddDriveNodes();
        // With collapse set, every branch closes before the path's own branch is opened.
        if (collapse && root->isExpanded())
            collapseAll();

        // The volume whose mount point is the longest leading part of the path.
        QTreeWidgetItem* drive = nullptr;
        QString mount;
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* node = root->child(i);
            const QString mp = AddBackslash(DriveMountPoint(node));
            // The trailing "/" added to mount points keeps /mnt/usb/ from matching /mnt/usb2/;
            // among the matches the longest wins. For example, "/" and "/mnt/usb/" both match
            // /mnt/usb/photos/, and the volume at /mnt/usb is chosen.
            if (target.startsWith(mp) && mp.size() > mount.size()) {
                drive = node;
                mount = mp;
            }
        }
        if (!drive)
            return;
        setCurrentItem(drive);
        // Reads the children explicitly, since setExpanded emits itemExpanded only on a state
        // change; a node that is already filled returns at once.
        NodeExpanding(drive);
        drive->setExpanded(true);
        last = drive;
        const QStringList components =
            target.mid(mount.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& component : components) {
            QTreeWidgetItem* match = nullptr;
            for (int i = 0; i < last->childCount() && !match; ++i)
                if (last->child(i)->text(0) == component)
                    match = last->child(i);
            // This return skips the scroll, the stored path and OnDirChange, and the current item
            // stays at the deepest folder found.
            if (!match)
                return; // stays expanded along what was found
            setCurrentItem(match);
            NodeExpanding(match);
            match->setExpanded(true);
            last = match;
        }
    }
    scrollTo(indexFromItem(last));
    // Stores the path with a trailing "/". Only OnDirChange fires; the list gets no ListDirectory
    // from here.
    if (m_selectedPath != target)
        m_selectedPath = target;
    Q_EMIT OnDirChange(this, m_selectedPath);
}

// ---- the context menu --------------------------------------------------------------

void TQvDirTree21::RebuildPopupMenu()
{
    if (m_popupMenu) {
        // Removing the old menu also removes its aboutToHide connection.
        delete m_popupMenu;
        m_popupMenu = nullptr;
    }
    m_popupMenu = new TQvDirTree21PopUp(this);
    m_popupMenu->BuildItems();
    // Each rebuild, language changes included, turns the popup on again.
    m_popUpMenuEnabled = true;
    // The mark goes once the chosen item has run (triggered comes after aboutToHide).
    connect(m_popupMenu, &QMenu::aboutToHide, this, [this] {
        // Queued so that the clearing runs after the chosen action. A menu shown again by then
        // keeps its mark.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_popupMenu || !m_popupMenu->isVisible())
                    setMenuNode(nullptr);
            },
            Qt::QueuedConnection);
    });
}
