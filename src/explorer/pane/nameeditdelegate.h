#pragma once

#include <QStyledItemDelegate>

// The delegate of the list and the tree. Their names are edited in place while the rows
// keep changing under the editor (a type or an icon looked up meanwhile, a folder made
// inside a node): the editor gets the name once, when it opens, and what the user types
// stays until Enter or Escape.
class NameEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit NameEditDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};
