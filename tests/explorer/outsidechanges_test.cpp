// Changes other programs make on disk reach the panes row by row and node by node:
// what the user opened, marked and scrolled to stays.
#include "explorer/list/filelistmodel.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/qvdirtree21.h"
#include "platform/namecodec.h"
#include "testenv.h"
#include "treenodes.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Test paths are built as bytes while the views take QString, so each path goes through the
// platform's name decoding before it reaches them.
QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

// First-column texts of the node's children in tree order; a null node gives an empty list, so a
// vanished node fails the comparison instead of being dereferenced.
QStringList childTexts(const QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; node && i < node->childCount(); ++i)
        out.append(node->child(i)->text(0));
    return out;
}

// Names of the selected rows in the order SelectedRows gives them; the cases compare these as
// ordered lists.
QStringList markedNames(const TQvFilelistView28& list)
{
    QStringList out;
    for (int row : list.SelectedRows())
        out.append(list.ListModel()->Name(row));
    return out;
}

// The row under viewport point (1,1) is the first one shown; an empty string when no row is there.
QString topName(const TQvFilelistView28& list)
{
    const QModelIndex top = list.indexAt(QPoint(1, 1));
    return top.isValid() ? list.ListModel()->Name(top.row()) : QString();
}

} // namespace

// One tree and one list watch the same folder with a 50 ms delay; nine outside changes run one
// after another on the same state, and after each, what the user set up before the first must
// still hold.
TEST(OutsideChanges, ApplyInPlaceKeepingWhatTheUserOpened)
{
    // A quiet folder of this test's own: the tree watches every folder on the way.
    ::mkdir("/var/tmp/tobrin-watch-outside", 0755);
    ::mkdir("/var/tmp/tobrin-watch-outside/keep", 0755);
    TempDir tmp("/var/tmp/tobrin-watch-outside/");
    const QByteArray base = tmp / "base";
    // The empty suffix makes base itself first, so each later makeDir finds its parent already
    // there: base, a, a/deep, b, b/inner, c.
    for (const char* d : {"", "/a", "/a/deep", "/b", "/b/inner", "/c"})
        fixture::makeDir(base + d);
    // Forty files f100.txt to f139.txt give the 200-pixel list enough rows to scroll, so f120.txt
    // can be the top row without being the first.
    for (int i = 0; i < 40; ++i)
        fixture::writeFile(base + "/b/f" + QByteArray::number(100 + i) + ".txt", "x");

    TQvDirTree21 tree;
    TQvFilelistView28 list;
    // Only the tree gets volume watching turned off; the list gets the same change watching and
    // delay just below.
    for (auto* watch : {&tree}) {
        watch->SetWatchChanges(true);
        watch->SetWatchVolumes(false); // other tests mount file systems meanwhile
        watch->SetNotifyDelay(50);
    }
    list.SetWatchChanges(true);
    list.SetNotifyDelay(50);
    list.SetDirTree(&tree);
    tree.resize(300, 400);
    list.resize(400, 200);
    tree.show();
    list.show();
    // Until the window is exposed the viewport has no real geometry, and scrollTo and indexAt in
    // topName would not give the rows the checks expect.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    tree.OpenPath(q(base + "/b"));
    list.SetDirectory(q(base + "/b"));
    // The cases keep using this pointer to base's node, which holds only as long as the tree
    // changes that node in place rather than replacing it.
    QTreeWidgetItem* baseNode = tree.currentItem()->parent();
    // An open branch under base lets each case check that it stays open, even after a is renamed
    // to y.
    childNamed(baseNode, QStringLiteral("a"))->setExpanded(true);

    // Marks on f105 and f110, f110 current; scrolled down to f120; f110's name edited.
    const auto rowOf = [&](const char* name) {
        // First row with that name, or -1 when none has it; the shown checks use -1 to see a file
        // gone.
        return list.ListModel()->RowsNamed(QString::fromLatin1(name)).value(0, -1);
    };
    for (const char* name : {"f105.txt", "f110.txt"})
        list.selectionModel()->select(list.ListModel()->index(rowOf(name), 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate makes f110.txt current without touching the two marks just made.
    list.selectionModel()->setCurrentIndex(list.ListModel()->index(rowOf("f110.txt"), 0),
                                           QItemSelectionModel::NoUpdate);
    list.scrollTo(list.ListModel()->index(rowOf("f120.txt"), 0), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(topName(list), QStringLiteral("f120.txt"));
    // Opens the name editor on the current row, f110.txt; the QPointer turns null if the list
    // deletes the editor, which each case then catches.
    list.RenameItem();
    const QPointer<QLineEdit> editor = list.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->text(), QStringLiteral("f110.txt"));

    // The cases build on each other in order; marked is what must be selected after that case,
    // e.g. f105.txt's mark is g105.txt's once the file is renamed.
    const struct
    {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown; // the change has arrived
        QStringList marked;
    } cases[] = {
        {"a file appears above the top row",
         [&] { fixture::writeFile(base + "/b/e-new.txt", "x"); },
         [&] { return rowOf("e-new.txt") >= 0; },
         {"f105.txt", "f110.txt"}},
        {"a file goes",
         [&] { ::unlink((base + "/b/f103.txt").constData()); },
         [&] { return rowOf("f103.txt") < 0; },
         {"f105.txt", "f110.txt"}},
        {"a marked file is renamed",
         [&] { ::rename((base + "/b/f105.txt").constData(), (base + "/b/g105.txt").constData()); },
         [&] { return rowOf("g105.txt") >= 0 && rowOf("f105.txt") < 0; },
         {"f110.txt", "g105.txt"}},
        {"a file is written",
         [&] { fixture::writeFile(base + "/b/f130.txt", "longer text"); },
         [&] { return list.ListModel()->Record(rowOf("f130.txt")).Size == 11; },
         {"f110.txt", "g105.txt"}},
        {"a folder appears in the listed one",
         [&] { fixture::makeDir(base + "/b/new"); },
         [&] { return rowOf("new") >= 0 && childNamed(tree.currentItem(), QStringLiteral("new")); },
         {"f110.txt", "g105.txt"}},
        {"an expanded folder is renamed",
         [&] { ::rename((base + "/a").constData(), (base + "/y").constData()); },
         [&] { return childNamed(baseNode, QStringLiteral("y")) != nullptr; },
         {"f110.txt", "g105.txt"}},
        {"a folder goes",
         [&] { fixture::removeTree(base + "/c"); },
         [&] { return !childNamed(baseNode, QStringLiteral("c")); },
         {"f110.txt", "g105.txt"}},
        {"many files appear between the rows in one batch",
         [&] {
             // Three files per number, e.g. f100x.txt, f100y.txt, f100z.txt, all sorting between
             // the existing rows: 120 new rows.
             for (int i = 100; i < 140; ++i)
                 for (const char* end : {"x.txt", "y.txt", "z.txt"})
                     fixture::writeFile(base + "/b/f" + QByteArray::number(i) + end, "x");
             // Applies at once instead of after the 50 ms delay, so all 120 arrive as one batch.
             list.ApplyDiskChangesNow();
         },
         [&] { return rowOf("f100x.txt") >= 0 && rowOf("f139z.txt") >= 0; },
         {"f110.txt", "g105.txt"}},
        {"most of them go in one batch",
         [&] {
             // Removes every x and y file and the z files below 130: 40 + 40 + 30 = 110 go,
             // leaving f130z.txt to f139z.txt.
             for (int i = 100; i < 140; ++i)
                 for (const char* end : {"x.txt", "y.txt", "z.txt"})
                     if (i < 130 || end[0] != 'z')
                         ::unlink((base + "/b/f" + QByteArray::number(i) + end).constData());
             list.ApplyDiskChangesNow();
         },
         [&] { return rowOf("f100x.txt") < 0 && rowOf("f139y.txt") < 0; },
         {"f110.txt", "g105.txt"}},
    };
    // After each change: the marks, the current row, the top row, the open editor, the tree's
    // current node and the open branch must all be as the user left them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_TRUE(QTest::qWaitFor(c.shown, 3000));
        QTest::qWait(100); // the other pane's share of the change
        EXPECT_EQ(markedNames(list), c.marked);
        EXPECT_EQ(list.ListModel()->Name(list.currentIndex().row()), QStringLiteral("f110.txt"));
        EXPECT_EQ(topName(list), QStringLiteral("f120.txt"));
        EXPECT_TRUE(editor && editor->isVisible());
        EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("b"));
        EXPECT_EQ(tree.SelectedPath(), q(base + "/b/"));
        QTreeWidgetItem* opened = childNamed(baseNode, QStringLiteral("a"));
        // From the rename case on, the open folder's node is named y.
        if (!opened)
            opened = childNamed(baseNode, QStringLiteral("y"));
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->isExpanded());
        EXPECT_EQ(childTexts(opened), QStringList{QStringLiteral("deep")});
    }
    // c is gone and a is now y, leaving b and y under base.
    EXPECT_EQ(childTexts(baseNode), (QStringList{QStringLiteral("b"), QStringLiteral("y")}));
    // The rows stay in their order.
    QStringList names;
    for (int row = 0; row < list.ListModel()->EntryCount(); ++row)
        names.append(list.ListModel()->Name(row));
    EXPECT_EQ(names.mid(0, 5),
              (QStringList{QStringLiteral(".."), QStringLiteral("inner"), QStringLiteral("new"),
                           QStringLiteral("e-new.txt"), QStringLiteral("f100.txt")}));
    EXPECT_EQ(names.indexOf(QStringLiteral("g105.txt")), names.size() - 1);
    // 53 rows: "..", then inner, new and e-new.txt, then forty f files less f103.txt (g105.txt
    // counting for f105.txt), then the ten z files left.
    EXPECT_EQ(names.size(), 1 + 3 + 40 - 1 + 10);
    // f130.txt was rewritten in place and f130z.txt sorts right after it.
    EXPECT_EQ(names.indexOf(QStringLiteral("f130z.txt")),
              names.indexOf(QStringLiteral("f130.txt")) + 1);
    // As a listing anew would order them.
    list.UpdateFileList();
    QStringList listed;
    for (int row = 0; row < list.ListModel()->EntryCount(); ++row)
        listed.append(list.ListModel()->Name(row));
    EXPECT_EQ(names, listed);
}

// At the end of a run the list is brought up to date at once: with watching on, what
// happened is applied row by row without waiting for the delay (the mark stays, a file
// gone goes, many new ones come in one batch); with watching off the folder is listed
// anew.
TEST(OutsideChanges, AppliedAtOnceWhenAsked)
{
    // The same steps run with watching on and off; in both the list must be current after
    // ApplyDiskChangesNow alone.
    for (const bool watching : {true, false}) {
        SCOPED_TRACE(watching ? "watching" : "not watching");
        TempDir tmp;
        for (const char* name : {"keep.txt", "gone.txt"})
            fixture::writeFile(tmp / name, "x");
        TQvFilelistView28 list;
        list.SetWatchChanges(watching);
        list.SetNotifyDelay(60000); // never by itself within the test
        list.SetDirectory(q(tmp.path()));
        // Row of keep.txt, or -1 if missing.
        const int keep = list.ListModel()->RowsNamed(QStringLiteral("keep.txt")).value(0, -1);
        ASSERT_GE(keep, 0);
        list.selectionModel()->select(list.ListModel()->index(keep, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ::unlink((tmp / "gone.txt").constData());
        // 150 new files plus keep.txt make 151 entries once gone.txt has left.
        for (int i = 0; i < 150; ++i)
            fixture::writeFile(tmp / ("new" + QByteArray::number(i)), "y");

        list.ApplyDiskChangesNow();
        const FileListModel& model = *list.ListModel();
        EXPECT_TRUE(model.RowsNamed(QStringLiteral("gone.txt")).isEmpty());
        EXPECT_EQ(model.RowsNamed(QStringLiteral("new149")).size(), 1);
        // Row 0 is the parent entry only where the model has one, so it adds one row then.
        EXPECT_EQ(model.EntryCount(), 151 + (model.Record(0).isParent() ? 1 : 0));
        // Exactly one mark, still on keep.txt, whether the rows were applied one by one or the
        // folder was listed anew.
        const QModelIndexList marked = list.selectionModel()->selectedRows();
        ASSERT_EQ(marked.size(), 1);
        EXPECT_EQ(model.Name(marked.first().row()), QStringLiteral("keep.txt"));
    }
}

// A folder filling fast is taken a slice a turn: the window answers in between, the mark
// stays, a file gone before its turn never shows, and every file comes exactly once.
TEST(OutsideChanges, ALargeBatchComesInSlices)
{
    TempDir tmp;
    fixture::writeFile(tmp / "keep.txt", "x");
    TQvFilelistView28 list;
    list.SetWatchChanges(true);
    list.SetNotifyDelay(0);
    list.SetLookupSlice(0); // one step of names a turn
    list.SetDirectory(q(tmp.path()));
    const FileListModel& model = *list.ListModel();
    // 1 when row 0 is the parent entry, else 0; used to count files apart from it.
    const int parent = model.Record(0).isParent() ? 1 : 0;
    list.selectionModel()->select(model.index(model.RowsNamed(QStringLiteral("keep.txt"))[0], 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy applied(&list, &TQvFilelistView28::DiskChangesApplied);
    // new000 to new699 are six characters plus the terminator, well inside 16 bytes.
    char name[16];
    for (int i = 0; i < 700; ++i) {
        std::snprintf(name, sizeof name, "new%03d", i);
        fixture::writeFile(tmp / name, "y");
    }

    // The first applied slice; new files have come but not necessarily all.
    ASSERT_TRUE(applied.wait(3000));
    // New files shown after the first slice: all entries less the parent entry and keep.txt;
    // strictly between 0 and 700 shows the batch was split.
    const int first = model.EntryCount() - parent - 1;
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 700);
    ::unlink((tmp / "new699").constData()); // still to come
    // 699 new files plus keep.txt plus the parent entry: every file but new699.txt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.EntryCount() >= parent + 1 + 699; }, 5000));
    // A short extra wait, so a late or duplicate row would show in the count below.
    QTest::qWait(50);

    EXPECT_EQ(model.EntryCount(), parent + 1 + 699);
    EXPECT_TRUE(model.RowsNamed(QStringLiteral("new699")).isEmpty());
    EXPECT_EQ(model.RowsNamed(QStringLiteral("new698")).size(), 1);
    EXPECT_EQ(markedNames(list), QStringList{QStringLiteral("keep.txt")});
}
