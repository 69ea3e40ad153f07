// The list and the tree of a pane move each other along through the signals their
// link connects: opening, going up, F5, the computer level; and either of them works
// on alone once the other is gone.
#include "explorer/list/filelistmodel.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/pane/panecontroller.h"
#include "explorer/shell/mycomputer.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "platform/namecodec.h"
#include "testenv.h"
#include "treenodes.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

// base/ with src/sub/ and a file; nothing watches the disk (the tests' default), so
// only what the views tell each other moves them.
struct Folders
{
    TempDir dir;
    QByteArray b = dir / "base";
    QString base = q(b) + QLatin1Char('/');
    Folders()
    {
        fixture::makeDir(b);
        fixture::makeDir(b + "/src");
        fixture::makeDir(b + "/src/sub");
        fixture::writeFile(b + "/a.txt", "a");
    }
};

// Marks the row named name alone and makes it current.
void markRow(TQvFilelistView28& list, const char* name)
{
    const int row = list.ListModel()->RowsNamed(QString::fromUtf8(name)).value(0, -1);
    ASSERT_GE(row, 0) << name;
    list.clearSelection();
    list.selectionModel()->setCurrentIndex(list.ListModel()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Both views on path, as the window's path line sets them (OpenPath leaves the list).
void showIn(TQvDirTree21& tree, TQvFilelistView28& list, const QString& path)
{
    tree.OpenPath(path);
    list.SetDirectory(path);
}

QString currentText(const TQvDirTree21& tree)
{
    return tree.currentItem() ? tree.currentItem()->text(0) : QString();
}

} // namespace

TEST(PaneLink, TheListTakesItsTreeAlong)
{
    ScopedRecorder rec;
    Folders f;
    TQvDirTree21 tree;
    TQvFilelistView28 list;
    list.SetLanguage(lnGerman);
    list.SetDirTree(&tree);
    tree.resize(400, 600);
    tree.show();
    showIn(tree, list, f.base);
    ASSERT_EQ(list.Directory(), f.base);

    // A folder opened in the list: the tree opens it too.
    markRow(list, "src");
    list.OpenItem();
    EXPECT_EQ(list.Directory(), f.base + QStringLiteral("src/"));
    EXPECT_EQ(tree.SelectedPath(), f.base + QStringLiteral("src/"));
    EXPECT_EQ(currentText(tree), QStringLiteral("src"));

    // F5 in the list builds the tree anew on the same folder: what came on disk
    // meanwhile shows in both.
    fixture::makeDir(f.b + "/src/neu");
    QTest::keyClick(&list, Qt::Key_F5);
    EXPECT_EQ(tree.SelectedPath(), f.base + QStringLiteral("src/"));
    ASSERT_EQ(currentText(tree), QStringLiteral("src"));
    EXPECT_NE(childNamed(tree.currentItem(), QStringLiteral("neu")), nullptr);
    EXPECT_FALSE(list.ListModel()->RowsNamed(QStringLiteral("neu")).isEmpty());
    EXPECT_EQ(list.Directory(), f.base + QStringLiteral("src/"));

    // Backspace: up one level, the tree with it.
    QTest::keyClick(&list, Qt::Key_Backspace);
    EXPECT_EQ(list.Directory(), f.base);
    EXPECT_EQ(tree.SelectedPath(), f.base);
    EXPECT_EQ(currentText(tree), QStringLiteral("base"));

    // From "/" up to the computer level: the tree selects its root, the node it left
    // closed with its branches.
    QTreeWidgetItem* left = tree.currentItem();
    ASSERT_TRUE(left && left->isExpanded());
    list.SetDirectory(QStringLiteral("/"));
    QTest::keyClick(&list, Qt::Key_Backspace);
    EXPECT_TRUE(IsMyComputer(list.Directory()));
    EXPECT_EQ(tree.currentItem(), tree.RootNode());
    EXPECT_EQ(tree.SelectedPath(), MyComputerName);
    EXPECT_FALSE(left->isExpanded());

    // While the tree is at the computer level, a list sent elsewhere does not go up;
    // once the tree selects a folder again, it does.
    list.SetDirectory(f.base + QStringLiteral("src"));
    QTest::keyClick(&list, Qt::Key_Backspace);
    EXPECT_EQ(list.Directory(), f.base + QStringLiteral("src/"));
    showIn(tree, list, f.base + QStringLiteral("src/sub"));
    QTest::keyClick(&list, Qt::Key_Backspace);
    EXPECT_EQ(list.Directory(), f.base + QStringLiteral("src/"));
    EXPECT_EQ(currentText(tree), QStringLiteral("src"));
    EXPECT_TRUE(rec->shown.isEmpty());
}

// A tree coupled to a second list leaves the first one: only the second follows it.
TEST(PaneLink, ATreeShowsOneList)
{
    Folders f;
    TQvDirTree21 tree;
    TQvFilelistView28 first;
    TQvFilelistView28 second;
    first.SetDirTree(&tree);
    second.SetDirTree(&tree);
    EXPECT_EQ(first.DirTree(), nullptr);
    EXPECT_EQ(second.DirTree(), &tree);
    EXPECT_EQ(tree.FileList(), &second);
    EXPECT_EQ(tree.Controller(), second.Controller());
    showIn(tree, second, f.base + QStringLiteral("src/sub"));
    QTest::keyClick(&second, Qt::Key_Backspace);
    EXPECT_EQ(tree.SelectedPath(), f.base + QStringLiteral("src/"));
    EXPECT_TRUE(IsMyComputer(first.Directory()));
    first.SetDirectory(f.base + QStringLiteral("src"));
    QTest::keyClick(&first, Qt::Key_Backspace);
    EXPECT_EQ(first.Directory(), f.base);
    EXPECT_EQ(tree.SelectedPath(), f.base + QStringLiteral("src/"));

    // Parted, the tree does its operations through a controller of its own.
    second.SetDirTree(nullptr);
    EXPECT_EQ(tree.FileList(), nullptr);
    EXPECT_NE(tree.Controller(), nullptr);
    EXPECT_NE(tree.Controller(), second.Controller());
}

// Whichever of the two goes first, the other goes on alone: its signals reach nothing
// (the sanitizer would see a call into the one that went).
TEST(PaneLink, EitherViewOutlivesTheOther)
{
    ScopedRecorder rec;
    Folders f;
    {
        auto tree = std::make_unique<TQvDirTree21>();
        TQvFilelistView28 list;
        list.SetLanguage(lnGerman);
        list.SetDirTree(tree.get());
        showIn(*tree, list, f.base);
        tree.reset();
        EXPECT_EQ(list.DirTree(), nullptr);
        markRow(list, "src");
        list.OpenItem();
        EXPECT_EQ(list.Directory(), f.base + QStringLiteral("src/"));
        QTest::keyClick(&list, Qt::Key_F5);
        list.NewFolder();
        EXPECT_TRUE(fixture::exists(f.b + "/src/Neuer Ordner"));
        list.SetDirectory(QStringLiteral("/"));
        list.OneLevelUp();
        EXPECT_TRUE(IsMyComputer(list.Directory()));
    }
    {
        TQvDirTree21 tree;
        tree.SetLanguage(lnGerman);
        auto list = std::make_unique<TQvFilelistView28>();
        list->SetDirTree(&tree);
        showIn(tree, *list, f.base);
        list.reset();
        EXPECT_EQ(tree.FileList(), nullptr);
        tree.OpenPath(f.base + QStringLiteral("src"));
        QTest::keyClick(&tree, Qt::Key_F5);
        EXPECT_EQ(tree.SelectedPath(), f.base + QStringLiteral("src/"));
        ASSERT_NE(tree.Controller(), nullptr);
        EXPECT_TRUE(tree.AddNewFolder(tree.currentItem(), QStringLiteral("eigen")));
        EXPECT_TRUE(fixture::exists(f.b + "/src/eigen"));
    }
    EXPECT_TRUE(rec->shown.isEmpty()) << rec->texts().join(QLatin1Char('|')).toStdString();
}
