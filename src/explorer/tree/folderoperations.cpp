// The tree's folder operations: new folder, rename in place, delete, cut/copy/paste and
// the properties dialog. Everything but the creation of a folder goes through
// ShellFileOp, which asks, shows progress and reports each failure itself.
#include "core/messages.h"
#include "explorer/pane/panecontroller.h"
#include "explorer/shell/mycomputer.h"
#include "explorer/shell/nameselection.h"
#include "explorer/shell/shellfileop.h"
#include "explorer/shell/shellhelpers.h"
#include "explorer/shell/waitcursor.h"
#include "explorer/tree/qvdirtree21.h"
#include "platform/clipboardfiles.h"
#include "platform/filesystem.h"

#include <QLineEdit>

const QString TQvDirTree21::InvalidNameChars = QStringLiteral("\\*?/=\"<>|:,;+^");

namespace {

// "." and ".." name no new folder but the same or the parent one.
bool isDotName(const QString& name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// Whether path is dir or lies below it; trailing "/" do not count.
bool atOrBelow(const QString& path, const QString& dir)
{
    const QString p = platform::withoutTrailingSlash(path);
    const QString d = platform::withoutTrailingSlash(dir);
    return !d.isEmpty() && p.startsWith(d) &&
           (p.size() == d.size() || p.at(d.size()) == QLatin1Char('/') ||
            d.endsWith(QLatin1Char('/')));
}

} // namespace

int TQvDirTree21::nodeLevel(const QTreeWidgetItem* node) const
{
    int level = -1;
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        ++level;
    return level;
}

bool TQvDirTree21::AddNewFolder(QTreeWidgetItem* node, const QString& name)
{
    if (!node)
        node = currentItem();
    if (!node)
        return false;
    if (node == RootNode()) {
        msg::ErrorBox(SharedText(TStrKey::StrErrorPrefix) + SharedText(TStrKey::StrCantAddDrives));
        return false;
    }
    const QString base = AddBackslash(GetNodePath(node));
    if (base.isEmpty())
        return false;
    // A second new folder in the same place gets a number, as in the file list.
    const bool defaultName = name.isEmpty();
    const QString folder =
        defaultName ? platform::fileName(TPaneController::NewFolderPath(base)) : name;
    if (ContainsAnyChar(InvalidNameChars, folder) || isDotName(folder)) {
        msg::Beep();
        msg::ErrorBox(SharedText(TStrKey::StrInvalidChars));
        return false;
    }
    const QString full = AddBackslash(base + folder);
    // In the shown folder the new one is selected; in another one (the context menu's)
    // it is only opened for its name, and the shown folder stays.
    const bool inShown = node == currentItem();
    bool created = false;
    QTreeWidgetItem* made = nullptr;
    {
        const UpdatesBracket bracket(this);
        // The node comes with the controller's report.
        created = Controller()->CreateFolder(full);
        if (created && inShown) {
            ShowPath(full);
            made = currentItem();
        } else if (created) {
            node->setExpanded(true);
            made = findNode(platform::withoutTrailingSlash(full));
        }
    }
    if (created && defaultName && made) {
        // The name is typed at once; that rename needs no confirmation.
        m_newFolderPending = true;
        EditSelected(made);
    }
    return created;
}

bool TQvDirTree21::CanEdit(const QTreeWidgetItem* node) const
{
    // The root and the volumes keep their names.
    return node && node->parent() && nodeLevel(node) >= 2 && !m_readOnly;
}

void TQvDirTree21::EditSelected(QTreeWidgetItem* node)
{
    if (!node)
        node = currentItem();
    if (!CanEdit(node))
        return;
    scrollTo(indexFromItem(node));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    m_editNode = node;
    m_editReleased = false;
    editItem(node, 0);
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    // A folder's name is typed anew as a whole, "Neuer Ordner" too.
    selectNameForTyping(indexWidget(indexFromItem(node)), true);
}

void TQvDirTree21::commitData(QWidget* editor)
{
    // Focus leaving the editor for a question box commits once more: only the first
    // commit of an edit counts.
    QTreeWidgetItem* node = m_editNode;
    m_editNode = nullptr;
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!node || !line)
        return;
    // The rename rebuilds the nodes; the view is still busy with this node here (a
    // commit also comes from a change of the current node), so it runs afterwards.
    m_renameNode = node;
    const QString text = line->text();
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            QTreeWidgetItem* target = m_renameNode;
            m_renameNode = nullptr;
            if (target)
                Edit(target, text);
        },
        Qt::QueuedConnection);
}

void TQvDirTree21::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::RevertModelCache && m_editNode) {
        // Escape: no text, which Edit answers with a beep.
        QTreeWidgetItem* node = m_editNode;
        m_editNode = nullptr;
        Edit(node, QString());
    }
    m_editNode = nullptr;
    if (m_notifyDeferred)
        QMetaObject::invokeMethod(this, &TQvDirTree21::ShellNotify, Qt::QueuedConnection);
    // A rename rebuilds the nodes, and the editor went with its node.
    if (m_editReleased)
        return;
    QTreeWidget::closeEditor(editor, hint);
}

void TQvDirTree21::Edit(QTreeWidgetItem* node, const QString& text)
{
    if (!node || node == RootNode() || IsDriveNode(node))
        return;
    if (text.isEmpty()) {
        msg::Beep();
        // An abandoned new name leaves no pending exemption for the next rename.
        m_newFolderPending = false;
        return;
    }
    if (ContainsAnyChar(InvalidNameChars, text) || isDotName(text) || text.contains(QChar(0))) {
        msg::Beep();
        msg::ErrorBox(SharedText(TStrKey::StrInvalidDirName) + QLatin1Char('\r') + text);
        return;
    }
    QString path = GetNodePath(node);
    if (path.isEmpty())
        return;
    const bool pending = m_newFolderPending;
    m_newFolderPending = false;
    // Only a rename of the shown folder itself moves the tree and the list; one below
    // it is followed by pathRenamed.
    const bool shown =
        platform::withoutTrailingSlash(m_selectedPath) == platform::withoutTrailingSlash(path);
    const WaitCursor wait;
    const UpdatesBracket bracket(this);
    path = RemoveBackslash(path);
    const QString renamed = platform::parentPath(path) + text;
    // A case-only change is a real rename here; the same name is none.
    if (renamed == path)
        return;
    if (!pending) {
        const QString question = SharedText(TStrKey::StrConfirmRename) +
                                 QStringLiteral("\r\r    ") + SharedText(TStrKey::StrFrom) +
                                 platform::fileName(path) + QStringLiteral("\r    ") +
                                 SharedText(TStrKey::StrTo) + platform::fileName(renamed);
        if (!msg::AskYesNo(question))
            return;
    }
    // The node is renamed in place through the controller's report.
    if (Controller()->Rename(path, renamed) && shown) {
        ShowPath(renamed);
        Q_EMIT ListDirectory(AddBackslash(renamed));
    }
}

bool TQvDirTree21::DeleteFolder(QTreeWidgetItem* node)
{
    if (!node || nodeLevel(node) < 2)
        return false;
    const WaitCursor wait;
    const QString path = GetNodePath(node);
    if (path.isEmpty())
        return false;
    if (!platform::isDirectory(path)) {
        msg::Beep();
        msg::ErrorBox(path + SharedText(TStrKey::StrNotFound));
        return false;
    }
    const QString parentPath = GetNodePath(node->parent());
    const bool shownGoes = atOrBelow(m_selectedPath, path);
    // The node goes with the controller's report (it is not used after this).
    if (!Controller()->Trash({RemoveBackslash(path)}))
        return false;
    if (!shownGoes)
        return true;
    if (QTreeWidgetItem* parent = findNode(platform::withoutTrailingSlash(parentPath)))
        setCurrentItem(parent);
    // The tree shows the parent now, and the list shows it too.
    SetSelectedPath(parentPath);
    Q_EMIT ListDirectory(parentPath);
    return true;
}

void TQvDirTree21::CutOrCopyFolder(TFileOpCode operation, QTreeWidgetItem* node)
{
    ClipOperation = opNone;
    if (!node)
        node = currentItem();
    const QString path = operationPath(node);
    if (!node || path.isEmpty() || IsMyComputer(path))
        return;
    m_clipSourcePath = path;
    ClipOperation = operation;
    m_clipArmed = true;
    // Other file managers can paste it too; a cut tells them to move it.
    platform::setClipboardFiles({platform::withoutTrailingSlash(m_clipSourcePath)},
                                operation == opMove);
}

void TQvDirTree21::PasteFolder(QTreeWidgetItem* node)
{
    if (!node)
        node = currentItem();
    const QString path = operationPath(node);
    // The folder recorded here is stale once another program has put something on
    // the clipboard since: the paste does not take it any more.
    if (!m_clipSourcePath.isEmpty() &&
        !platform::clipboardHolds({platform::withoutTrailingSlash(m_clipSourcePath)}))
        m_clipSourcePath.clear();
    if (node && !path.isEmpty() && !m_clipSourcePath.isEmpty() && ClipOperation != opNone) {
        m_transferTarget = AddBackslash(path);
        // "My Computer" is no folder to paste into.
        const bool ok = m_transferTarget.startsWith(QLatin1Char('/')) &&
                        Controller()->Transfer(ClipOperation, {m_clipSourcePath}, m_transferTarget);
        if (ok) {
            if (node == currentItem())
                ShowPath(m_transferTarget);
        } else {
            msg::ErrorBox(SharedText(TStrKey::StrFileOpFailed));
        }
    }
    m_clipArmed = false;
}

void TQvDirTree21::ShowFolderProperties(QTreeWidgetItem* node)
{
    if (!node)
        node = currentItem();
    const QString path = operationPath(node);
    if (node && !path.isEmpty() && !IsMyComputer(path))
        ShowPropertiesDialog(path);
}
