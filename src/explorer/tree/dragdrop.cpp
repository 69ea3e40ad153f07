// Dragging folders out of the tree, and drops onto its folders: folders of any tree,
// files of any file list. What was dragged is read from the source control itself (a
// tree's dragged folder, a list's DraggedFiles), so drags from the other pane work too.
#include "core/messages.h"
#include "explorer/pane/filedragsource.h"
#include "explorer/pane/panecontroller.h"
#include "explorer/shell/shellfileop.h"
#include "explorer/shell/shellhelpers.h"
#include "explorer/shell/waitcursor.h"
#include "explorer/tree/qvdirtree21.h"
#include "platform/clipboardfiles.h"
#include "platform/filesystem.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>

void TQvDirTree21::SetDragDropEnabled(bool enabled)
{
    m_dragDropEnabled = enabled;
    if (!enabled)
        m_dragPending = false;
    Q_EMIT DragDropEnabledChanged(enabled);
}

void TQvDirTree21::startFolderDrag()
{
    if (m_dragSourcePath.isEmpty())
        return;
    // Other programs take the URI list; trees read DragSourcePath.
    Controller()->DragFiles(this, {platform::withoutTrailingSlash(m_dragSourcePath)},
                            DragOperation);
}

bool TQvDirTree21::DragOver(QObject* source, const QPoint& pos)
{
    if (!m_dragDropEnabled || m_readOnly)
        return false;
    if (!qobject_cast<TQvDirTree21*>(source) && !dynamic_cast<TFileDragSource*>(source))
        return false;
    QTreeWidgetItem* node = itemAt(pos);
    // A folder never goes onto its own node; the computer level takes nothing.
    return node && node != RootNode() && !(source == this && node == m_dragSourceNode);
}

void TQvDirTree21::refreshAfterDrop()
{
    // The folders the drop changed were refreshed through the controller's report;
    // the tree and its list show the drop folder now.
    ShowPath(m_transferTarget);
    Q_EMIT ListDirectory(m_transferTarget);
}

void TQvDirTree21::DragDrop(QObject* source, const QPoint& pos)
{
    if (!m_dragDropEnabled || !currentItem())
        return;
    m_transferTarget.clear();
    QTreeWidgetItem* node = itemAt(pos);
    if (!node)
        return;
    // The expand button and the indentation are no folder to drop onto.
    if (pos.x() < visualItemRect(node).left()) {
        Q_EMIT OnDragDrop(source, pos);
        return;
    }
    if (m_readOnly)
        return;
    m_transferTarget = AddBackslash(GetNodePath(node));
    if (m_transferTarget.isEmpty()) {
        Q_EMIT OnDragDrop(source, pos);
        return;
    }
    const TFileOpCode operation = DragOperation == opCopy ? opCopy : opMove;
    bool dropped = false;
    if (auto* tree = qobject_cast<TQvDirTree21*>(source))
        dropped = dropFolder(tree->DragSourcePath(), operation);
    else if (auto* files = dynamic_cast<TFileDragSource*>(source))
        dropped = dropFiles(files, operation);
    else
        return;
    refreshAfterDrop();
    if (dropped)
        Q_EMIT OnDragDrop(source, pos);
}

bool TQvDirTree21::dropFolder(const QString& dragged, TFileOpCode operation)
{
    bool ok = false;
    {
        const UpdatesBracket bracket(this);
        ok = !dragged.isEmpty() && Controller()->Transfer(operation, {dragged}, m_transferTarget);
    }
    if (!ok)
        msg::ErrorBox(SharedText(TStrKey::StrFileOpFailed));
    return ok;
}

bool TQvDirTree21::dropFiles(TFileDragSource* source, TFileOpCode operation)
{
    // Folders in a list are not taken along; they lose their marks.
    bool marked = false;
    const QStringList paths = source->DraggedFiles(&marked);
    if (!marked)
        return false;
    if (paths.isEmpty()) {
        msg::WarningBox(SharedText(TStrKey::StrNoFileSelected));
        return false;
    }
    // One operation into the drop folder: each file keeps its name there, and a name
    // that exists (a file, a link, a folder) is the replace question, never a folder
    // to go into. One progress dialog, one "for all" answer, one box for what failed.
    const UpdatesBracket bracket(this);
    Controller()->Transfer(operation, paths, m_transferTarget);
    return true;
}

// ---- the events -------------------------------------------------------------------

void TQvDirTree21::dragEnterEvent(QDragEnterEvent* event)
{
    QObject* source = event->source();
    if (m_dragDropEnabled &&
        (qobject_cast<TQvDirTree21*>(source) || dynamic_cast<TFileDragSource*>(source)))
        event->acceptProposedAction();
    else
        event->ignore(); // drops from other programs go to the window
}

void TQvDirTree21::dragMoveEvent(QDragMoveEvent* event)
{
    if (DragOver(event->source(), event->position().toPoint())) {
        event->setDropAction(DragOperation == opCopy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TQvDirTree21::dropEvent(QDropEvent* event)
{
    DragDrop(event->source(), event->position().toPoint());
    // Only the copy reached its target: the source must not remove anything itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
