/*
 * Wires a file list to its directory tree by connecting their request signals to each other's
 * slots. It keeps the connection handles so that they can be dropped together when the pair parts.
 * SetTree first leaves the current tree, then takes over the new tree from any link that held it
 * before. Finally it gives the new tree the list's controller.
 */
#include "explorer/pane/panelink.h"

#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/qvdirtree21.h"

TPaneLink::TPaneLink(TQvFilelistView28* list) : QObject(list), m_list(list) {}

TQvDirTree21* TPaneLink::Tree() const
{
    return m_tree;
}

void TPaneLink::SetTree(TQvDirTree21* tree)
{
    // Re-coupling the same tree would drop and remake every connection for nothing.
    if (tree == m_tree)
        return;
    // Parting comes before the null check, so SetTree(nullptr) only uncouples.
    part();
    if (!tree)
        return;
    if (tree->m_link)
        tree->m_link->SetTree(nullptr); // a tree shows one list
    m_tree = tree;
    tree->m_link = this;
    tree->SetController(m_list->Controller());
    connectViews();
    // A tree with no selected folder leaves the list where it is.
    if (!tree->SelectedPath().isEmpty())
        m_list->SetDirectory(tree->SelectedPath());
}

void TPaneLink::connectViews()
{
    TQvFilelistView28* list = m_list;
    TQvDirTree21* tree = m_tree;
    m_connections = {
        // What the list asks of its tree.
        connect(list, &TQvFilelistView28::TreeOpenPath, tree, &TQvDirTree21::OpenPath),
        connect(list, &TQvFilelistView28::TreeShowPath, tree, &TQvDirTree21::ShowPath),
        connect(list, &TQvFilelistView28::TreeUpTo, tree, &TQvDirTree21::GoUpTo),
        connect(list, &TQvFilelistView28::TreeToComputer, tree, &TQvDirTree21::ShowComputer),
        connect(list, &TQvFilelistView28::TreeReload, tree, &TQvDirTree21::Refresh),
        // What the tree asks of its list.
        connect(tree, &TQvDirTree21::ListDirectory, list, &TQvFilelistView28::SetDirectory),
        connect(tree, &TQvDirTree21::ListClick, list, &TQvFilelistView28::Click),
        connect(tree, &TQvDirTree21::ListReload, list, &TQvFilelistView28::UpdateFileList),
        connect(tree, &TQvDirTree21::VolumesChanged, list, &TQvFilelistView28::DrivesChanged),
        // What the list keeps of the tree's state.
        connect(tree, &TQvDirTree21::DragDropEnabledChanged, list,
                &TQvFilelistView28::SetTreeTakesDrops),
        connect(tree, &QTreeWidget::currentItemChanged, list,
                [list, tree](QTreeWidgetItem* current) {
                    // A null current item means the tree is not at the computer level.
                    list->SetTreeAtComputer(current && current == tree->RootNode());
                }),
        // QWidget says so before QPointer lets go of it: the tree is not touched then.
        connect(tree, &QObject::destroyed, this, &TPaneLink::forget),
    };
    // The signals only report later changes, so the current state is copied once here.
    list->SetTreeTakesDrops(tree->DragDropEnabled());
    list->SetTreeAtComputer(tree->currentItem() && tree->currentItem() == tree->RootNode());
}

void TPaneLink::part()
{
    if (m_tree) {
        m_tree->m_link = nullptr;
        m_tree->SetController(nullptr);
    }
    forget();
}

void TPaneLink::forget()
{
    // forget is also run from the tree's destroyed signal, so it uses only the stored handles and
    // the list.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_tree = nullptr;
    m_list->SetTreeTakesDrops(false);
    m_list->SetTreeAtComputer(false);
}
