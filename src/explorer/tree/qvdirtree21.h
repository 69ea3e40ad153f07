#pragma once

#include "explorer/lang/qvconsts.h"
#include "explorer/shell/filetype.h"
#include "explorer/shell/shelloperations.h"
#include "platform/dirwatcher.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>
#include <vector>

namespace platform {
struct FileInfo;
}
class TQvFilelistView28;
class TFileDragSource;
class TQvDirTree21PopUp;
class TPaneController;
class TPaneLink;
class TFolderContents;
class TNetPathDlg;
class QKeyEvent;
class TNetConnector;

// The directory tree of an explorer pane: a root node for the computer, one node
// per volume below it, and below each volume its folders, read from the disk only
// when a node is first expanded. It keeps the selected location in SelectedPath
// and shows it in the coupled file list, which it tells what to do by its List...
// signals (the pane's link, pane/panelink.h, connects them). Folders created, deleted or renamed in
// any directory it has read change single nodes, so that expanded branches, the
// selection and the scroll position stay; it rebuilds itself only when volumes come
// and go, events were lost, or the selected folder itself goes away.
//
// Paths: a volume node's path is its mount point with a trailing "/", a folder
// node's path has none; the root stands for "My Computer".
class TQvDirTree21 : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TQvDirTree21(QWidget* parent = nullptr);
    ~TQvDirTree21() override;

    // Which folders are listed; only stored, filled nodes are not read again.
    TFileType FolderType() const { return m_folderType; }
    void SetFolderType(TFileType type) { m_folderType = type; }

    // The list the tree is coupled with (TQvFilelistView28::SetDirTree), nullptr when
    // none.
    TQvFilelistView28* FileList() const;
    // The pane's file operations: the coupled list's controller, else one of the tree's
    // own. nullptr gives the tree its own back.
    TPaneController* Controller() const;
    void SetController(TPaneController* controller);

    TLanguage Language() const { return m_language; }
    void SetLanguage(TLanguage language);

    bool PopUpMenuEnabled() const { return m_popUpMenuEnabled; }
    void SetPopUpMenuEnabled(bool enabled) { m_popUpMenuEnabled = enabled; }
    bool DragDropEnabled() const { return m_dragDropEnabled; }
    void SetDragDropEnabled(bool enabled);
    // No folder can be created, renamed or dropped onto while set.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    QString About() const { return QStringLiteral("Version 2.1.8.6"); }

    QString SelectedPath() const { return m_selectedPath; }
    // Stores only; moves neither the selection nor the file list.
    void SetSelectedPath(const QString& path);
    QString SelectedFile() const { return m_selectedFile; }
    void SetSelectedFile(const QString& file);

    // While the host sets the properties up, no nodes are built; EndLoad builds
    // the root and the volumes and expands the root.
    void BeginLoad() { m_loading = true; }
    void EndLoad();

    void ReloadTree();
    // Builds the nodes anew and opens the selected folder again (F5).
    void Refresh();
    void AddRootNode();
    void AddDriveNodes();
    // Adds the folders directly inside path as children of node. O(n log n) for
    // n folders: one listing, one probe per folder, one sort.
    void AddSubFolders(const QString& path, QTreeWidgetItem* node);
    bool HasSubFolders(const QString& path) const;
    QString GetNodePath(const QTreeWidgetItem* node) const;
    // Expands the tree along path and selects its last folder; SelectedPath gets
    // the path with a trailing "/" and OnDirChange fires. Nothing happens when the
    // path does not exist or cannot be reached along the nodes.
    void OpenPath(const QString& path);
    // As OpenPath, but every other branch stays as the user left it.
    void ShowPath(const QString& path);
    // The list went up to parent: OpenPath, and a volume's node reached that way
    // closes with all its branches.
    void GoUpTo(const QString& parent);
    // The list went up from "/": the selected node closes with all its branches and
    // the root is selected, without telling the list (it is on its way there).
    void ShowComputer();
    // The children of folder dir (with or without its trailing "/") as the disk has
    // them now, when the tree lists them; a folder it only probed gets or loses its
    // expand button. Expanded branches and the selection stay.
    void RefreshFolder(const QString& dir);

    QTreeWidgetItem* RootNode() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    bool IsDriveNode(const QTreeWidgetItem* node) const;
    QString DriveMountPoint(const QTreeWidgetItem* node) const;

    // --- Folder operations (tree/folderoperations.cpp, tree/dragdrop.cpp) ---------
    // The characters a folder name may not hold, although the file system would take
    // most of them: names stay portable to other systems and shares.
    static const QString InvalidNameChars;
    // Creates name (empty: "Neuer Ordner", whose name is then edited in place without
    // the rename question) inside node's folder (node: the selected one). Shows why it
    // refuses; false when nothing was created.
    bool AddNewFolder(QTreeWidgetItem* node, const QString& name);
    // Whether in-place editing of node may start: folders only, never when ReadOnly.
    bool CanEdit(const QTreeWidgetItem* node) const;
    // Starts in-place editing of node (nullptr: the selected one, as F2), CanEdit
    // permitting.
    void EditSelected(QTreeWidgetItem* node = nullptr);
    // The end of in-place editing: renames node's folder to text after asking (not
    // after a new folder); an empty text (also a cancelled edit) only beeps.
    void Edit(QTreeWidgetItem* node, const QString& text);
    // Moves node's folder to the trash; false when nothing was deleted. When the shown
    // folder was at or below it, the tree and the list show its parent.
    bool DeleteFolder(QTreeWidgetItem* node);
    // Records node's folder (nullptr: the selected one) for the next paste (opMove: cut,
    // opCopy: copy) and places it on the system clipboard for other file managers.
    void CutOrCopyFolder(TFileOpCode operation, QTreeWidgetItem* node = nullptr);
    // Copies or moves the recorded folder into node's (nullptr: the selected one). Once
    // another program has put something on the clipboard since, the recorded folder is
    // forgotten and the paste does nothing.
    void PasteFolder(QTreeWidgetItem* node = nullptr);
    // Drag and drop onto a folder node: sources are trees (their dragged folder) and
    // file lists (their selected files), of this pane or the other one. pos is in
    // viewport coordinates. DragOver says whether a drop at pos is taken.
    bool DragOver(QObject* source, const QPoint& pos);
    void DragDrop(QObject* source, const QPoint& pos);
    void ShowFolderProperties(QTreeWidgetItem* node = nullptr);

    bool ClipArmed() const { return m_clipArmed; }
    QString ClipSourcePath() const { return m_clipSourcePath; }
    bool NewFolderPending() const { return m_newFolderPending; }
    QTreeWidgetItem* DragSourceNode() const { return m_dragSourceNode; }
    QString DragSourcePath() const { return m_dragSourcePath; }
    QString TransferTarget() const { return m_transferTarget; }

    // --- Tree size and contents window (tree/treesize.cpp, tree/foldercontents.cpp) --
    // Bytes of all files below path (apparent sizes; links not followed, hard-linked
    // files once, each directory once). One full walk per call.
    double GetFolderSize(const QString& path);
    // Shows the size message of node (nullptr: the selected one); returns the byte total.
    double ShowTreeSize(QTreeWidgetItem* node = nullptr);
    // The size message for a heading line and a total, in the user's number format.
    static QString TreeSizeText(const QString& heading, double total);
    // Opens the window listing the files of node's folder (nullptr: the selected one)
    // inside the tree; when it closes, the tree shows the folder shown before.
    void ShowFolderFiles(QTreeWidgetItem* node = nullptr);
    TFolderContents* FilesWindow() const { return m_filesWindow; }

    // --- Network drives (tree/networkdrives.cpp) ----------------------------------
    // Asks for a share and a drive name, mounts it and shows the volumes anew.
    void ConnectNetworkDrive();
    // Lets the user pick a network volume to unmount; then shows the computer level.
    void DisconnectNetworkDrive();
    // The dialog of the latest ConnectNetworkDrive (kept until the next one).
    TNetPathDlg* NetPathDialog() const { return m_netPathDlg; }
    // The background connect of ConnectNetworkDrive (made at the first one).
    TNetConnector* NetConnector() const { return m_netConnector; }
    // Brings the volumes under "Computer" up to date in place: new ones are added,
    // gone ones removed, the others (expanded, selected) stay as they are.
    void UpdateDriveNodes();

    // --- Context menu (tree/popupmenu.cpp) ---------------------------------------
    TQvDirTree21PopUp* PopupMenu() const { return m_popupMenu; }
    // The node the context menu acts on: the one right-clicked while its menu is open
    // (the shown folder and the selection stay), else the current one.
    QTreeWidgetItem* MenuNode() const { return m_menuNode ? m_menuNode : currentItem(); }
    // Vertically as QTreeView; sideways so that the node's icon and name are in view,
    // which a column wider than the tree would otherwise leave at its left end.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // How long change notifications are gathered before one rebuild.
    void SetNotifyDelay(int milliseconds);
    // Whether volumes mounted or unmounted rebuild the tree (on by default).
    void SetWatchVolumes(bool watch);
    // Whether changes on disk rebuild the tree at all (on by default).
    void SetWatchChanges(bool watch);

Q_SIGNALS:
    void OnDirChange(QObject* sender, const QString& selectedPath);
    void OnFileChange(QObject* sender, const QString& selectedFile);
    // Drops that reach no folder node (the expand button, the indentation).
    void OnDragDrop(QObject* source, const QPoint& pos);
    // After changes on disk were applied: node by node, or by a rebuild when the
    // folder the list shows or the events themselves were lost.
    void Rebuilt();
    // The folder the coupled file list is to show now: the selection moved, or the
    // folder it showed was renamed, deleted or dropped onto.
    void ListDirectory(const QString& dir);
    // The coupled list is to report its selection (Click): the selection moved it.
    void ListClick();
    // The coupled list is to read its folder anew (F5, changes only a rebuild shows).
    void ListReload();
    // Volumes came or went (the coupled list's drive view shows them too).
    void VolumesChanged();
    void DragDropEnabledChanged(bool enabled);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The end of in-place editing goes to Edit; the node's text is never set from it.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Ctrl+N, C, X or V outside in-place editing: the folder's new, copy, cut and paste.
    bool folderKey(const QKeyEvent& event) const;
    void NodeExpanding(QTreeWidgetItem* node);
    // OpenPath's walk; collapse closes every other branch first.
    void openPath(const QString& path, bool collapse);
    // A rename by any pane's operation: the node keeps its branches.
    void pathRenamed(const QString& from, const QString& to);
    // The selection steps of mouse and keyboard; false when a removable volume
    // without a medium stopped them.
    bool SelectNode(QTreeWidgetItem* node);
    // Rebuilds the tree when a change on disk alters what it shows.
    void ShellNotify();
    // Whether changes touch a folder whose children the tree lists, the selected
    // folder, or a folder it only probed for subfolders whose answer is now another.
    // One probe per such folder.
    bool ChangesShow(const platform::DirWatcher::Changes& changes) const;
    bool onLabel(const QTreeWidgetItem* item, const QPoint& pos) const;
    // The expand button left of item's icon.
    bool onButton(const QTreeWidgetItem* item, const QPoint& pos) const;
    int nodeLevel(const QTreeWidgetItem* node) const;
    // After a drop: the tree open at the target, the list showing it.
    void refreshAfterDrop();
    // The transfers of a drop onto m_transferTarget; true when one ran (OnDragDrop).
    bool dropFolder(const QString& dragged, TFileOpCode operation);
    bool dropFiles(TFileDragSource* source, TFileOpCode operation);
    void startFolderDrag();
    // A volume node: its text, mount point and drive type.
    QTreeWidgetItem* makeDriveNode(const QString& mountPoint, const QString& text, int type);
    QList<QTreeWidgetItem*> driveNodes();
    void ShowConnectedShare(const QString& drive, const QString& path);
    // One volume node per share gio has mounted (they all lie on gio's one file system).
    void appendNetworkShares(QList<QTreeWidgetItem*>& nodes);
    void RebuildPopupMenu();
    // The right-clicked node, lightly marked while its menu is open; nullptr ends it.
    void setMenuNode(QTreeWidgetItem* node);
    // The path an operation on node acts on: the stored one for the selected node.
    QString operationPath(const QTreeWidgetItem* node) const;
    quint32 attributeMask() const;

    // One folder inside a listed one, as its node is made.
    struct FolderChild
    {
        QString name;
        QCollatorSortKey key;
        bool subfolders; // the probe's answer: the node offers to expand
        bool mountPoint; // another file system: the node shows the volume's icon
    };
    // Reads the folders inside dir that the folder type admits, probes each for
    // subfolders and watches dir and them. False when dir cannot be read. O(n) probes.
    bool readFolderChildren(const QString& dir, std::vector<FolderChild>& children);
    bool showsFolder(const platform::FileInfo& entry) const;
    QTreeWidgetItem* makeFolderNode(const QString& dir, const FolderChild& child) const;

    // --- Changes on disk, applied node by node (tree/diskchanges.cpp) -------------
    // Whether changes can only be shown by building the tree anew: events were lost,
    // or a watched folder went away without its parent reporting it, or the selected
    // folder (the one the list shows) was deleted.
    void applyVolumeChanges();
    bool changesNeedRebuild(const platform::DirWatcher::Changes& changes) const;
    void rebuildAfterChanges();
    void applyFolderChanges(const platform::DirWatcher::Changes& changes);
    // The node of a folder path (without a trailing "/"), nullptr when the nodes do not
    // reach it. Nothing is read or expanded.
    QTreeWidgetItem* findNode(const QString& path) const;
    // Adds and removes the children of a listed folder's node as the disk has them.
    void syncChildren(const QString& dir, QTreeWidgetItem* node);
    // A folder of a listed one renamed on disk: its node keeps its place in the
    // expanded tree, its branches and its selection, under the new name.
    void renameChild(const QString& dir, const QString& from, const QString& to);
    // Puts node among its siblings where its name sorts; expansion kept.
    void placeSorted(QTreeWidgetItem* node);
    // Deletes node and forgets every folder below it.
    void removeNode(QTreeWidgetItem* node);
    // A probed folder whose answer may have changed.
    void updateProbe(const QString& dir);

    TFileType m_folderType = DefaultFileType;
    friend class TPaneLink; // couples the tree to a list
    QPointer<TPaneLink> m_link;
    TLanguage m_language = lnSysDefault;
    bool m_popUpMenuEnabled = true;
    bool m_dragDropEnabled = true;
    bool m_readOnly = false;
    bool m_loading = false;
    QString m_selectedPath;
    QString m_selectedFile;
    QString m_prevPath;
    platform::DirWatcher* m_watcher = nullptr;
    // Watched folders whose children are nodes, and those only probed for subfolders
    // with the probe's answer; both without a trailing "/".
    QSet<QString> m_listed;
    QHash<QString, bool> m_probed;

    // Folder operations
    QString m_clipSourcePath;
    bool m_clipArmed = false;
    bool m_newFolderPending = false;
    QTreeWidgetItem* m_dragSourceNode = nullptr; // cleared whenever the nodes are rebuilt
    QString m_dragSourcePath;
    QString m_transferTarget;
    QTreeWidgetItem* m_editNode = nullptr;   // the node being edited in place
    bool m_editReleased = false;             // the nodes were rebuilt while it was edited
    QTreeWidgetItem* m_renameNode = nullptr; // an edit committed, its rename still to run
    bool m_notifyDeferred = false;           // changes on disk arrived while editing
    bool m_dragPending = false;
    QPoint m_pressPos;

    TQvDirTree21PopUp* m_popupMenu = nullptr;   // a child: deleted with the tree
    QTreeWidgetItem* m_menuNode = nullptr;      // cleared whenever the nodes are rebuilt
    TPaneController* m_ownController = nullptr; // a child: deleted with the tree
    QPointer<TPaneController> m_controller;
    TFolderContents* m_filesWindow = nullptr;
    TNetPathDlg* m_netPathDlg = nullptr;
    TNetConnector* m_netConnector = nullptr;
};

// The folder the contents window of any tree shows.
extern QString FilesWindowPath;
