#include "explorer/pane/nameeditdelegate.h"

namespace {

constexpr const char* Filled = "tobrinNameFilled";

} // namespace

void NameEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The view calls this again for every change of the row while the editor is open.
    if (editor->property(Filled).toBool())
        return;
    editor->setProperty(Filled, true);
    QStyledItemDelegate::setEditorData(editor, index);
}
