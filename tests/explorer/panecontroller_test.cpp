// The panes' own file operations go through their controllers, which tell every list
// and tree showing a changed folder: both panes follow at once, node by node, and the
// branches the user opened stay open.
#include "explorer/list/filelistmodel.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/pane/panecontroller.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "platform/desktop.h"
#include "platform/namecodec.h"
#include "testenv.h"
#include "treenodes.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

// True when at least one row of the list has exactly this name.
bool lists(const TQvFilelistView28& list, const char* name)
{
    return !list.ListModel()->RowsNamed(QString::fromUtf8(name)).isEmpty();
}

// One pane: a tree and a list tied to it, both in German so the new folder gets the German name
// the cases look for; only the tree is shown.
struct Side
{
    TQvDirTree21 tree;
    TQvFilelistView28 list;
    Side()
    {
        tree.SetLanguage(lnGerman);
        list.SetLanguage(lnGerman);
        list.SetDirTree(&tree);
        tree.resize(300, 500);
        tree.show();
    }
    // Goes from the root volume's node down one child per path step, matched by text; the result
    // is what childNamed gives for the last step.
    QTreeWidgetItem* node(const QString& path) const
    {
        QTreeWidgetItem* n = tree.RootNode();
        QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        n = childNamed(n, tree.RootNode()->child(0)->text(0)); // the root volume "/"
        for (const QString& step : steps)
            n = childNamed(n, step);
        return n;
    }
};

} // namespace

// Four operations, each started in one pane, must show in both trees and lists at once, and the
// left tree's keep branch must stay open throughout.
TEST(PaneController, OperationsReachBothPanesAndKeepOpenBranches)
{
    ScopedRecorder rec;
    TempDir tmp;
    const QByteArray b = tmp / "base";
    for (const char* d : {"", "/src", "/src/sub", "/dst", "/keep", "/keep/deep"})
        fixture::makeDir(b + d);
    fixture::writeFile(b + "/a.txt", "a");
    const QString base = q(b);
    Side left;
    Side right;
    // The left tree has keep open and base selected.
    left.tree.OpenPath(base + QStringLiteral("/keep/deep"));
    left.tree.ShowPath(base);
    left.list.SetDirectory(base);
    right.tree.OpenPath(base + QStringLiteral("/dst"));
    right.list.SetDirectory(base + QStringLiteral("/dst"));
    ASSERT_TRUE(left.node(base + QStringLiteral("/keep"))->isExpanded());

    const QString newFolder = QStringLiteral("Neuer Ordner");
    const struct
    {
        const char* what;
        std::function<void()> operation;
        std::function<bool()> done;
    } cases[] = {
        {"a new folder in the left list",
         [&] {
             // NewFolder opens a name editor on the new row; Escape closes it, so the folder keeps
             // the name it was made with.
             left.list.NewFolder();
             if (QWidget* editor = left.list.indexWidget(left.list.currentIndex()))
                 QTest::keyClick(editor, Qt::Key_Escape);
         },
         [&] {
             return lists(left.list, "Neuer Ordner") && childNamed(left.node(base), newFolder) &&
                    childNamed(right.node(base), newFolder);
         }},
        {"a file cut in the left list, pasted in the right one",
         [&] {
             // Only a.txt is to be marked, so the new folder's row from the case before must not
             // be cut as well.
             left.list.clearSelection();
             const int row = left.list.ListModel()->RowsNamed(QStringLiteral("a.txt")).value(0);
             left.list.selectionModel()->select(left.list.ListModel()->index(row, 0),
                                                QItemSelectionModel::Select |
                                                    QItemSelectionModel::Rows);
             left.list.CutCopy(opMove);
             right.list.PasteFiles();
         },
         [&] {
             return lists(right.list, "a.txt") && !lists(left.list, "a.txt") &&
                    fixture::exists(b + "/dst/a.txt");
         }},
        {"a folder renamed in the left tree",
         [&] {
             // Yes to the question the rename asks; it is one of the two questions counted at the
             // end.
             rec->answers.push_back({msg::Answer::Yes});
             left.tree.Edit(left.node(base + QStringLiteral("/src")), QStringLiteral("src2"));
         },
         [&] {
             // A folder beside the shown one is renamed in place: the pane stays.
             return childNamed(left.node(base), QStringLiteral("src2")) &&
                    !childNamed(left.node(base), QStringLiteral("src")) &&
                    childNamed(right.node(base), QStringLiteral("src2")) &&
                    left.list.Directory() == base + QStringLiteral("/") &&
                    left.tree.SelectedPath() == base + QStringLiteral("/");
         }},
        {"a folder deleted in the right tree",
         [&] {
             // The left list is set to base again and must list the new folder here, so its
             // vanishing afterwards comes from the delete in the right tree.
             left.list.SetDirectory(base);
             ASSERT_TRUE(lists(left.list, "Neuer Ordner"));
             rec->answers.push_back({msg::Answer::Yes});
             // The right tree's node for the folder made in the first case; it is made current and
             // then deleted.
             QTreeWidgetItem* gone = right.node(base + QLatin1Char('/') + newFolder);
             right.tree.setCurrentItem(gone);
             right.tree.DeleteFolder(gone);
         },
         [&] {
             return !childNamed(left.node(base), newFolder) && !lists(left.list, "Neuer Ordner") &&
                    !childNamed(right.node(base), newFolder);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.operation();
        // No waiting: the views follow the controller's report at once.
        EXPECT_TRUE(c.done());
        // After each operation the open branch in the left tree must still be there and open.
        QTreeWidgetItem* opened = left.node(base + QStringLiteral("/keep"));
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->isExpanded());
    }
    // The rename and the trash asked; nothing failed.
    ASSERT_EQ(rec->shown.size(), 2);
    for (const auto& shown : rec->shown)
        EXPECT_EQ(shown.kind, msg::Kind::Question) << shown.text.toStdString();
    // Clears the global cut state and the clipboard the move left behind.
    ClipOperation = opNone;
    QGuiApplication::clipboard()->clear();
}

TEST(PaneController, NewFolderNamesCountEveryEntryOfTheName)
{
    TQvFilelistView28 list;
    list.SetLanguage(lnGerman); // the shared texts speak the last language applied
    TempDir tmp;
    const QString dir = q(tmp.path());
    const QString name = SharedText(TStrKey::StrNewFolderName);
    ASSERT_EQ(name, QStringLiteral("Neuer Ordner"));
    // With nothing of that name in the folder, the proposed path is the folder plus the bare name.
    EXPECT_EQ(TPaneController::NewFolderPath(dir), dir + name);
    // A file named like the folder counts as taken, as does name(2), so the next free proposal is
    // name(3).
    fixture::writeFile(tmp / name.toUtf8(), "a file, not a folder");
    fixture::makeDir(tmp / (name + QStringLiteral("(2)")).toUtf8());
    EXPECT_EQ(TPaneController::NewFolderPath(dir), dir + name + QStringLiteral("(3)"));
}

// Files copied into a folder the other list shows arrive there as rows of their own,
// once, with what is marked there left alone; an overwritten file's row shows its new
// size.
TEST(PaneController, FilesCopiedIntoAShownFolderArriveRowByRow)
{
    ScopedRecorder rec;
    TempDir tmp;
    fixture::makeDir(tmp / "src");
    fixture::makeDir(tmp / "dst");
    fixture::writeFile(tmp / "src/new.txt", "n");
    fixture::writeFile(tmp / "src/same.txt", "longer now");
    fixture::writeFile(tmp / "dst/keep.txt", "k");
    fixture::writeFile(tmp / "dst/same.txt", "s");
    TQvFilelistView28 source;
    TQvFilelistView28 shown;
    source.SetDirectory(q(tmp / "src"));
    shown.SetDirectory(q(tmp / "dst"));
    const auto mark = [](TQvFilelistView28& list, const char* name) {
        const int row = list.ListModel()->RowsNamed(QString::fromUtf8(name)).value(0, -1);
        ASSERT_GE(row, 0) << name;
        list.selectionModel()->select(list.ListModel()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    mark(shown, "keep.txt");
    mark(source, "new.txt");
    mark(source, "same.txt");
    // A rebuild would redo the whole list; the copy must instead reach it as exactly one applied
    // change.
    QSignalSpy rebuilt(&shown, &TQvFilelistView28::Rebuilt);
    QSignalSpy applied(&shown, &TQvFilelistView28::DiskChangesApplied);
    // Yes to the question about replacing same.txt in dst.
    rec->answers.push_back({msg::Answer::Yes}); // replace same.txt

    // Marked in source: new.txt and same.txt; dst already has keep.txt and a one-byte same.txt.
    source.CopyToFolder(q(tmp / "dst"));

    ASSERT_TRUE(fixture::exists(tmp / "dst/new.txt"));
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(applied.count(), 1);
    EXPECT_TRUE(lists(shown, "new.txt"));
    const FileListModel* model = shown.ListModel();
    // The replaced same.txt now shows the source's size: "longer now" is 10 bytes.
    EXPECT_EQ(model->SizeValue(model->RowsNamed(QStringLiteral("same.txt")).value(0)), 10);
    // The copy leaves shown's own mark alone: only keep.txt.
    const QModelIndexList marked = shown.selectionModel()->selectedRows();
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(model->Name(marked.first().row()), QStringLiteral("keep.txt"));
}

// Send To into a folder that is still to be made, and a desktop shortcut: the lists and
// trees showing the folders that got something new show it at once.
TEST(PaneController, SendToAndTheDesktopShortcutReachTheShownFolders)
{
    ScopedRecorder rec;
    TempDir tmp;
    fixture::makeDir(tmp / "src");
    fixture::writeFile(tmp / "src/Bericht.txt", "b");
    // The user's desktop folder, made if it does not exist yet, with a list showing it.
    const QString desktop = platform::xdgUserDir(QStringLiteral("DESKTOP"));
    fixture::makeDir(platform::encodeName(desktop));
    Side side;
    side.list.SetDirectory(q(tmp / "src"));
    side.tree.OpenPath(q(tmp / "src"));
    TQvFilelistView28 desk;
    desk.SetDirectory(desktop);
    const int row = side.list.ListModel()->RowsNamed(QStringLiteral("Bericht.txt")).value(0, -1);
    ASSERT_GE(row, 0);
    side.list.selectionModel()->select(side.list.ListModel()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // A relative target is taken inside the list's folder, and both levels, neu and neu/tief, are
    // made by the copy.
    side.list.CopyToFolder(QStringLiteral("neu/tief"));
    ASSERT_TRUE(fixture::exists(tmp / "src/neu/tief/Bericht.txt"));
    EXPECT_TRUE(lists(side.list, "neu"));
    // The tree's current node is src from OpenPath above, so the new folder must appear as its
    // child.
    QTreeWidgetItem* made = childNamed(side.tree.currentItem(), QStringLiteral("neu"));
    ASSERT_NE(made, nullptr);

    // The shortcut is named after the marked file and lands in the desktop folder, which desk
    // shows.
    side.list.CreateDesktopShortcut();
    EXPECT_TRUE(lists(desk, "Bericht.desktop"));
    // Neither operation may show any message; the texts are printed if one did.
    EXPECT_TRUE(rec->shown.isEmpty()) << rec->texts().join(QLatin1Char('|')).toStdString();
    ::unlink((platform::encodeName(desktop) + "/Bericht.desktop").constData());
}
