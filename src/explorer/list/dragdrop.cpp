// Drags out of the file list and files dropped onto its window from elsewhere.
#include "explorer/list/qvfilelistview28.h"

#include "core/messages.h"
#include "core/pasterefusal.h"
#include "explorer/pane/panecontroller.h"
#include "platform/clipboardfiles.h"
#include "platform/filesystem.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>

bool TQvFilelistView28::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (const std::optional<bool> done = pressMayDrag(static_cast<QMouseEvent*>(event)))
            return *done;
        break;
    case QEvent::MouseMove:
        if (moveMayDrag(*static_cast<QMouseEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonRelease:
        releaseHeldBackPress(*static_cast<QMouseEvent*>(event));
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

std::optional<bool> TQvFilelistView28::pressMayDrag(QMouseEvent* mouse)
{
    m_dragPending = false;
    m_pressHeldBack = false;
    if (mouse->button() != Qt::LeftButton)
        return std::nullopt;
    DragOperation = mouse->modifiers().testFlag(Qt::ControlModifier) ? opCopy : opMove;
    m_pressPos = mouse->position().toPoint();
    // Only a coupled tree that takes drops makes a drag worth starting.
    const QModelIndex index = indexAt(m_pressPos);
    if (!index.isValid() || !m_treeTakesDrops || mouse->modifiers().testFlag(Qt::ShiftModifier))
        return std::nullopt;
    if (ItemSelected(index.row())) {
        // The marks stay while the press may still become a drag of all of them;
        // a release without a drag applies the click then.
        m_dragPending = true;
        m_pressHeldBack = true;
        return true;
    }
    const bool handled = QTreeView::viewportEvent(mouse);
    m_dragPending = ItemSelected(index.row());
    return handled;
}

bool TQvFilelistView28::moveMayDrag(const QMouseEvent& mouse)
{
    if (!m_dragPending)
        return false;
    if (!mouse.buttons().testFlag(Qt::LeftButton)) {
        m_dragPending = false;
        m_pressHeldBack = false;
        return false;
    }
    // A short stray movement with the button held is no drag yet.
    if ((mouse.position().toPoint() - m_pressPos).manhattanLength() >
        QApplication::startDragDistance() + 10) {
        m_dragPending = false;
        m_pressHeldBack = false;
        startFileDrag();
    }
    return true;
}

void TQvFilelistView28::releaseHeldBackPress(const QMouseEvent& mouse)
{
    const bool heldBack = m_dragPending && m_pressHeldBack;
    m_dragPending = false;
    m_pressHeldBack = false;
    if (!heldBack)
        return;
    // No drag came of it: the press that was held back reaches the view now, just
    // before its release, so the click marks as a click does (the item alone, Ctrl
    // turns its mark off) and a slow second click on a caption still renames.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(m_pressPos),
                      viewport()->mapToGlobal(QPointF(m_pressPos)), Qt::LeftButton, Qt::LeftButton,
                      mouse.modifiers());
    QTreeView::viewportEvent(&press);
    // The view leaves the marks of a plain press on a marked item to the release, and
    // a release right after a press it got late does not narrow them: the click marks
    // the item alone here.
    const QModelIndex index = indexAt(m_pressPos);
    if (index.isValid() && !mouse.modifiers().testFlag(Qt::ControlModifier))
        selectionModel()->select(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TQvFilelistView28::startFileDrag()
{
    const QStringList paths = SelectedPaths();
    if (paths.isEmpty())
        return;
    // Trees read DragOperation and DraggedFiles; other programs take the URI list. What
    // another program moved away leaves the list through the controller's report.
    m_controller->DragFiles(this, paths, DragOperation);
}

QStringList TQvFilelistView28::DraggedFiles(bool* marked)
{
    if (marked)
        *marked = FirstSelectedRow() >= 0;
    QStringList paths;
    for (int row = 0; row < m_model->EntryCount(); ++row) {
        if (m_model->IsFolder(row) || m_model->IsParent(row) || m_model->IsVolume(row)) {
            selectionModel()->select(m_model->index(row, 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            continue;
        }
        if (ItemSelected(row))
            paths.append(m_model->Path(row));
    }
    return paths;
}

bool TQvFilelistView28::AcceptsDrop(const QMimeData* data)
{
    return platform::hasFileList(data);
}

void TQvFilelistView28::DropFiles(const QMimeData* data)
{
    const platform::ClipboardFiles files = platform::readFileList(data);
    if (!files.refused.isEmpty())
        msg::ErrorBox(pasteRefusalText(files));
    DropFiles(files.paths);
}

void TQvFilelistView28::DropFiles(const QStringList& names)
{
    m_dropList = names;
    // In the drive view there is no folder to copy into; the pending list stays.
    if (m_dropList.isEmpty() || showsDriveView() || !platform::isDirectory(m_directory))
        return;
    m_clipList = m_dropList;
    ClipOperation = opCopy;
    pasteClipList();
}
