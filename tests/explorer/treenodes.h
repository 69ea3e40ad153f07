#pragma once

#include <QString>
#include <QTreeWidgetItem>

// The child of node shown as name, or nullptr (also for a null node).
inline QTreeWidgetItem* childNamed(const QTreeWidgetItem* node, const QString& name)
{
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == name)
            return node->child(i);
    return nullptr;
}
