/*
 * Builds the tree's context menu from tagged, named actions, enables them for the node the menu is
 * about, and forwards a chosen action to the tree. BuildItems has to run before UpdateEnabled or
 * Popup, because both look items up by name through Item. Each action's data holds the tag that
 * MenuItemClick switches on, and its object name is what Item matches. Captions come from
 * ExplorerString in CurrentTreeLanguage and are fixed when BuildItems runs.
 */
#include "explorer/tree/popupmenu.h"

#include "explorer/lang/qvconsts.h"
#include "explorer/shell/shelloperations.h"
#include "explorer/tree/qvdirtree21.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

namespace {

// A theme icon, or the style's where the theme has none.
QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback)
{
    // The style's standard pixmap is the fallback, so every item gets an icon even where the icon
    // theme lacks the name.
    return QIcon::fromTheme(QString::fromLatin1(name),
                            QApplication::style()->standardIcon(fallback));
}

QString text(TStrKey key)
{
    return ExplorerString(key, CurrentTreeLanguage);
}

} // namespace

TQvDirTree21PopUp::TQvDirTree21PopUp(TQvDirTree21* tree) : QMenu(tree), m_tree(tree)
{
    connect(this, &QMenu::triggered, this, &TQvDirTree21PopUp::MenuItemClick);
}

QAction* TQvDirTree21PopUp::AddMenuItem(const QString& caption, const QIcon& icon, int tag,
                                        const QString& name)
{
    QAction* item = addAction(icon, caption);
    // The tag goes into the action's data for MenuItemClick, and the name into its object name for
    // Item; if the same name were used twice, Item would return only the first.
    item->setData(tag);
    item->setObjectName(name);
    return item;
}

QAction* TQvDirTree21PopUp::Item(const QString& name) const
{
    for (QAction* a : actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void TQvDirTree21PopUp::BuildItems()
{
    // Clearing first makes a rebuild replace the items instead of appending a second set.
    clear();
    AddMenuItem(text(TStrKey::StrTreeNewFolder),
                themeIcon("folder-new", QStyle::SP_FileDialogNewFolder), 1,
                QStringLiteral("AddNode"));
    AddMenuItem(text(TStrKey::StrTreeRenameFolder),
                themeIcon("edit-rename", QStyle::SP_FileLinkIcon), 2, QStringLiteral("EditNode"));
    AddMenuItem(text(TStrKey::StrTreeDeleteFolder), themeIcon("edit-delete", QStyle::SP_TrashIcon),
                3, QStringLiteral("DelNode"));
    addSeparator();
    AddMenuItem(text(TStrKey::StrTreeCut), themeIcon("edit-cut", QStyle::SP_DialogDiscardButton), 4,
                QStringLiteral("CutNode"));
    AddMenuItem(text(TStrKey::StrTreeCopy), themeIcon("edit-copy", QStyle::SP_FileIcon), 5,
                QStringLiteral("CopyNode"));
    AddMenuItem(text(TStrKey::StrTreePaste), themeIcon("edit-paste", QStyle::SP_DialogApplyButton),
                6, QStringLiteral("PasteNode"));
    addSeparator();
    AddMenuItem(text(TStrKey::StrTreeSize), themeIcon("drive-harddisk", QStyle::SP_DriveHDIcon), 7,
                QStringLiteral("GetTreeSize"));
    AddMenuItem(text(TStrKey::StrTreeFolderContents),
                themeIcon("view-list-details", QStyle::SP_FileDialogDetailedView), 8,
                QStringLiteral("ShowFolderContents"));
    addSeparator();
    AddMenuItem(text(TStrKey::StrTreeMapDrive),
                themeIcon("network-server", QStyle::SP_DriveNetIcon), 9,
                QStringLiteral("ConnectNetResource"));
    AddMenuItem(text(TStrKey::StrTreeDisconnectDrive),
                themeIcon("network-offline", QStyle::SP_DialogCloseButton), 10,
                QStringLiteral("DisConnectNetResource"));
    addSeparator();
    AddMenuItem(text(TStrKey::StrTreeProperty),
                themeIcon("document-properties", QStyle::SP_FileDialogInfoView), 11,
                QStringLiteral("ItemProperty"));
}

void TQvDirTree21PopUp::UpdateEnabled()
{
    const QTreeWidgetItem* node = m_tree->MenuNode();
    int level = -1;
    // The level counts the ancestors: no node gives -1, a top-level node 0, a volume below it 1,
    // and any folder 2 or more. Example: a folder two levels under a volume has level 3, so both
    // volumeOrFolder and folder are true.
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        ++level;
    const bool volumeOrFolder = level > 0;
    const bool folder = level > 1;
    Item(QStringLiteral("AddNode"))->setEnabled(volumeOrFolder);
    for (const char* name : {"EditNode", "DelNode", "CutNode", "CopyNode"})
        Item(QString::fromLatin1(name))->setEnabled(folder);
    // Paste also needs the tree's ClipArmed to report a pending cut or copy.
    Item(QStringLiteral("PasteNode"))->setEnabled(folder && m_tree->ClipArmed());
    for (const char* name : {"GetTreeSize", "ShowFolderContents", "ItemProperty"})
        Item(QString::fromLatin1(name))->setEnabled(volumeOrFolder);
    // Mapping and disconnecting do not depend on the node, so they stay enabled even when there is
    // none.
    Item(QStringLiteral("ConnectNetResource"))->setEnabled(true);
    Item(QStringLiteral("DisConnectNetResource"))->setEnabled(true);
}

void TQvDirTree21PopUp::Popup(int x, int y)
{
    UpdateEnabled();
    // The offset is added to the given global point; popup returns at once without waiting for a
    // choice, which arrives later through triggered.
    popup(QPoint(x + 10, y + 10));
}

void TQvDirTree21PopUp::MenuItemClick(QAction* item)
{
    const int tag = item->data().toInt();
    // Separators and untagged items are skipped. The node below may still be null, and only the
    // delete case checks it before calling the tree.
    if (item->objectName().isEmpty() || tag == 0)
        return;
    // The right-clicked node, else the current one.
    QTreeWidgetItem* node = m_tree->MenuNode();
    switch (tag) {
    case 1:
        m_tree->AddNewFolder(node, QString());
        break;
    case 2:
        m_tree->EditSelected(node);
        break;
    case 3:
        if (node)
            m_tree->DeleteFolder(node);
        break;
    case 4:
        m_tree->CutOrCopyFolder(opMove, node);
        break;
    case 5:
        m_tree->CutOrCopyFolder(opCopy, node);
        break;
    case 6:
        m_tree->PasteFolder(node);
        break;
    case 7:
        m_tree->ShowTreeSize(node);
        break;
    case 8:
        m_tree->ShowFolderFiles(node);
        break;
    case 9:
        m_tree->ConnectNetworkDrive();
        break;
    case 10:
        m_tree->DisconnectNetworkDrive();
        break;
    case 11:
        m_tree->ShowFolderProperties(node);
        break;
    default:
        break;
    }
}
