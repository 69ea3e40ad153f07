#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class TQvDirTree21;
class TQvFilelistView28;

// The coupling of an explorer pane's file list and directory tree, the one place that
// knows both. Neither view calls the other: each says through its own signals what
// the other is to do (the tree which folder the list shows, the list which folder the
// tree opens, and so on), and the link connects these signals once, when the two are
// coupled. It hands the tree the list's controller, and tells the list the two things
// it needs to know of its tree: whether the tree takes drops, and whether its
// selection is the computer level. The list makes its link (a child); a tree coupled
// to another list leaves its former one.
class TPaneLink : public QObject
{
    Q_OBJECT
public:
    // When the list goes, so does its link: the tree's pointers to both (QPointer) and
    // its connections to the list end by themselves.
    explicit TPaneLink(TQvFilelistView28* list);

    TQvFilelistView28* List() const { return m_list; }
    TQvDirTree21* Tree() const;
    // Couples tree (nullptr: none) to the list, after parting from the tree coupled so
    // far. The list shows the tree's selected folder at once.
    void SetTree(TQvDirTree21* tree);

private:
    void connectViews();
    // Parts from the tree: it gets its own controller back.
    void part();
    // Drops the connections and what the list knows of the tree; the tree itself
    // (which may be going) is not touched.
    void forget();

    TQvFilelistView28* m_list;
    QPointer<TQvDirTree21> m_tree;
    QList<QMetaObject::Connection> m_connections;
};
