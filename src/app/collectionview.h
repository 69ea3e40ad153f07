#pragma once

#include <QTreeView>

// The list window's view of the collection list: a flat tree view, one row per line.
//
// A tree view lays out all its rows again before it can place one, so each time the
// current or the selected line goes, the scroll and the repaint that follow cost
// O(lines), and a transfer removes lines one by one. While held, such changes neither
// scroll nor repaint and nothing is painted at all; Refresh paints the view as it is
// now (the window calls it with the progress figures).
class CollectionView : public QTreeView
{
    Q_OBJECT
public:
    explicit CollectionView(QWidget* parent = nullptr);

    void SetHeld(bool held);
    bool Held() const { return m_held; }
    void Refresh();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    bool m_held = false;
};
