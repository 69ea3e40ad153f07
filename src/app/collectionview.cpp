/*
 * Keeps the tree view still while held: updates stay off, current and selection changes skip the
 * base handling, and Refresh paints one frame in between.
 */
#include "collectionview.h"

CollectionView::CollectionView(QWidget* parent) : QTreeView(parent) {}

void CollectionView::SetHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    // Enabling repaints the whole view once.
    setUpdatesEnabled(!held);
}

void CollectionView::Refresh()
{
    // Outside a hold the view paints on its own, so nothing is forced.
    if (!m_held)
        return;
    setUpdatesEnabled(true);
    repaint();
    setUpdatesEnabled(false);
}

void CollectionView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (!m_held)
        QTreeView::currentChanged(current, previous);
}

void CollectionView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected)
{
    if (!m_held)
        QTreeView::selectionChanged(selected, deselected);
}
