// Cut, copy and paste of the file list: the pending paste list ClipList and the
// system clipboard, shared with other file managers.
#include "explorer/list/qvfilelistview28.h"
#include "explorer/pane/panecontroller.h"

#include "core/messages.h"
#include "core/pasterefusal.h"
#include "explorer/shell/shellfileop.h"
#include "explorer/shell/waitcursor.h"
#include "platform/clipboardfiles.h"
#include "platform/filesystem.h"

#include <QItemSelectionModel>

namespace {

// The operation a file list from the clipboard asks for (see GetClipboardFiles).
TFileOpCode askedOperation(const platform::ClipboardFiles& files)
{
    if (files.ours)
        return opNone;
    return files.cut ? opMove : opCopy;
}

} // namespace

bool TQvFilelistView28::showsDriveView() const
{
    return IsMyComputer(m_directory);
}

QStringList TQvFilelistView28::SelectedPaths() const
{
    QStringList paths;
    for (int row : SelectedRows()) {
        if (!m_model->IsParent(row) && !m_model->IsVolume(row))
            paths.append(m_model->Path(row));
    }
    return paths;
}

void TQvFilelistView28::CutCopy(TFileOpCode code)
{
    ClipOperation = opNone;
    m_clipList.clear();
    for (int row = 0; row < m_model->EntryCount(); ++row) {
        if (m_model->IsParent(row)) {
            // The parent item is never cut or copied; it loses its mark instead.
            selectionModel()->select(m_model->index(row, 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            continue;
        }
        // A volume of the drive view is no file to paste elsewhere.
        if (ItemSelected(row) && !m_model->IsVolume(row))
            m_clipList.append(m_model->Path(row));
    }
    ClipOperation = code;
    if (!m_clipList.isEmpty())
        SetClipboardFiles(m_clipList);
}

void TQvFilelistView28::SetClipboardFiles(const QStringList& paths)
{
    platform::setClipboardFiles(paths, ClipOperation == opMove);
}

bool TQvFilelistView28::ClipboardHasFiles()
{
    return platform::clipboardHasFiles();
}

TFileOpCode TQvFilelistView28::GetClipboardFiles()
{
    const platform::ClipboardFiles files = platform::clipboardFiles();
    m_clipList = files.paths;
    return askedOperation(files);
}

void TQvFilelistView28::PasteFiles()
{
    // A cut or copy made here is stale once another program has put something on the
    // clipboard since: the clipboard's content wins, as a paste in that program would
    // take it.
    if (!m_clipList.isEmpty() && !platform::clipboardHolds(m_clipList))
        m_clipList.clear();
    pasteClipList();
}

void TQvFilelistView28::pasteClipList()
{
    WaitCursor wait;
    if (showsDriveView() || !platform::isDirectory(m_directory))
        return;

    // The pending list follows the latest cut or copy of any list or tree; files
    // from the clipboard follow it too when this program put them there, else the
    // cut mark of the program that did.
    TFileOpCode operation = ClipOperation;
    if (m_clipList.isEmpty()) {
        if (!ClipboardHasFiles())
            return;
        const platform::ClipboardFiles files = platform::clipboardFiles();
        if (!files.refused.isEmpty()) {
            msg::ErrorBox(pasteRefusalText(files));
            return;
        }
        m_clipList = files.paths;
        const TFileOpCode asked = askedOperation(files);
        if (asked != opNone)
            operation = asked;
    }
    if (m_clipList.isEmpty()) {
        msg::WarningBox(SharedText(TStrKey::StrNoFileSelected));
        return;
    }

    // One operation for the whole list: one progress dialog with cancel, and a
    // "for all" answer to a replace question holds for every file. Anything but a
    // cut copies: no cut or copy yet (opNone) copies, as a drop does.
    // The list and the trees follow the controller's report.
    m_controller->Transfer(operation == opMove ? opMove : opCopy, m_clipList, m_directory);
    m_clipList.clear();
}
