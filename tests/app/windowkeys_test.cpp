/*
 * Presses keys in the shown, active main window to check which widget's action a key starts and
 * what the rename editors mark. The WindowKeys fixture builds src, other and dst in a temporary
 * directory and opens the two trees on src and dst. It also offers helpers to mark a list row and
 * to put a file on the clipboard. The table test resets the panes, the collection and the recorder
 * before each key, so no case sees another's effects.
 */
#include "app/tmainform.h"
#include "core/collectionlist.h"
#include "core/transferengine.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "platform/clipboardfiles.h"
#include "platform/namecodec.h"
#include "privatesettings.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
QString q(const QByteArray& b)
{
    return platform::decodeName(b);
}

// The main window shown and active, so that its menu's keys compete with the panes'
// as they do on a desktop: the source pane at src (with a file and a folder), the
// target pane at dst.
struct WindowKeys : ::testing::Test
{
    TempDir dir;
    ScopedRecorder rec;
    std::unique_ptr<Tmainform> form;

    void SetUp() override
    {
        usePrivateSettings(dir);
        // Cleared so that a clipboard left by an earlier test cannot feed the paste cases.
        QApplication::clipboard()->clear();
        fixture::makeDir(dir / "src");
        fixture::makeDir(dir / "src/sub");
        fixture::makeDir(dir / "other");
        fixture::writeFile(dir / "src/a.txt", "a");
        fixture::makeDir(dir / "dst");
        fixture::writeFile(dir / "other/pasted.txt", "p");
        form = std::make_unique<Tmainform>();
        form->show();
        form->activateWindow();
        // Menu shortcuts compete with the panes' keys only in an active window, so setup fails if
        // the window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->Quellbaum()->OpenPath(q(dir / "src"));
        form->Zielbaum()->OpenPath(q(dir / "dst"));
    }
    // Clears the source list's selection, then selects every row whose caption equals caption. No
    // row is selected if none matches.
    void markInList(const QString& caption)
    {
        TQvFilelistView28* list = form->FileList();
        list->clearSelection();
        for (int row = 0; row < list->ItemCount(); ++row)
            if (list->ItemCaption(row) == caption)
                list->selectionModel()->select(list->ListModel()->index(row, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    }
    static void filesOnClipboard(const QByteArray& path)
    {
        auto* data = new QMimeData;
        // Puts the file on the clipboard as a text/uri-list entry, whose lines end in CRLF.
        data->setData(QStringLiteral("text/uri-list"),
                      platform::fileUri(platform::decodeName(path)) + "\r\n");
        QApplication::clipboard()->setMimeData(data);
    }
};

// Each key acts where the focus is: the list's paste and new folder on the folder shown
// without a marked row; the tree's folder keys on the press alone (the release may come
// without Ctrl); Ctrl+C copies the tree's folder while the menu's Ctrl+C (add to the
// list) keeps the list's; F9 starts the transfer.
TEST_F(WindowKeys, KeysActWhereTheFocusIs)
{
    struct Case
    {
        const char* what;
        std::function<QWidget*(WindowKeys&)> setUp; // returns the widget with the focus
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool(WindowKeys&)> happened;
    };
    const auto sourceList = [](WindowKeys& t) -> QWidget* {
        t.form->FileList()->clearSelection();
        return t.form->FileList();
    };
    const auto sourceTree = [](WindowKeys& t) -> QWidget* { return t.form->Quellbaum(); };
    const Case cases[] = {
        {"Ctrl+V in a list without a marked row",
         [&](WindowKeys& t) {
             filesOnClipboard(t.dir / "other/pasted.txt");
             return sourceList(t);
         },
         Qt::Key_V, Qt::ControlModifier,
         [](WindowKeys& t) {
             // The paste may finish after the key press returns, so this polls with
             // QTest::qWaitFor's default timeout.
             return QTest::qWaitFor([&] { return fixture::exists(t.dir / "src/pasted.txt"); });
         }},
        {"Ctrl+N in a list without a marked row", sourceList, Qt::Key_N, Qt::ControlModifier,
         [](WindowKeys& t) { return fixture::exists(t.dir / "src/Neuer Ordner"); }},
        {"Ctrl+C in a list with a marked file",
         [](WindowKeys& t) -> QWidget* {
             t.markInList(QStringLiteral("a.txt"));
             return t.form->FileList();
         },
         Qt::Key_C, Qt::ControlModifier,
         [](WindowKeys& t) {
             return t.form->Collection()->lines() == QStringList{q(t.dir / "src/a.txt")};
         }},
        {"Ctrl+C on a tree", sourceTree, Qt::Key_C, Qt::ControlModifier,
         [](WindowKeys& t) {
             // The tree's own clipboard must hold src, while the collection stays empty and no
             // message is shown. This separates it from the menu's Ctrl+C, which adds to the list.
             return t.form->Quellbaum()->ClipArmed() &&
                    t.form->Quellbaum()->ClipSourcePath() == q(t.dir / "src/") &&
                    t.form->Collection()->isEmpty() && t.rec->shown.isEmpty();
         }},
        {"Ctrl+X on a tree", sourceTree, Qt::Key_X, Qt::ControlModifier,
         [](WindowKeys& t) { return t.form->Quellbaum()->ClipArmed(); }},
        {"Ctrl+N on a tree", sourceTree, Qt::Key_N, Qt::ControlModifier,
         [](WindowKeys& t) { return fixture::exists(t.dir / "src/Neuer Ordner"); }},
        {"Ctrl+V on a tree",
         [](WindowKeys& t) -> QWidget* {
             // Copies the folder other from the tree, then returns to src, so the paste must
             // create other, with its file, inside src.
             t.form->Quellbaum()->OpenPath(q(t.dir / "other"));
             t.form->Quellbaum()->CutOrCopyFolder(opCopy);
             t.form->Quellbaum()->OpenPath(q(t.dir / "src"));
             return t.form->Quellbaum();
         },
         Qt::Key_V, Qt::ControlModifier,
         [](WindowKeys& t) {
             return QTest::qWaitFor(
                 [&] { return fixture::exists(t.dir / "src/other/pasted.txt"); });
         }},
        {"F9 anywhere", sourceTree, Qt::Key_F9, Qt::NoModifier,
         [](WindowKeys& t) { return t.rec->texts() == QStringList{TextListeLeer}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same state: no folder left by an earlier Ctrl+N, an empty
        // collection, both trees at their folders, and the list reloaded from the source tree's
        // selected folder.
        fixture::removeTree(dir / "src/Neuer Ordner");
        form->Collection()->clear();
        form->Quellbaum()->OpenPath(q(dir / "src"));
        form->Zielbaum()->OpenPath(q(dir / "dst"));
        form->FileList()->SetDirectory(form->Quellbaum()->SelectedPath());
        form->FileList()->UpdateFileList();
        rec->shown.clear();
        // Activated again so that each key meets the window in the state SetUp checked.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QWidget* focus = c.setUp(*this);
        focus->setFocus();
        // Only the press is sent before the check, since the tree's folder keys act on the press.
        // The release then comes without Ctrl, as it may on a desktop.
        QTest::keyPress(focus, c.key, c.modifiers);
        EXPECT_TRUE(c.happened(*this)) << rec->texts().join(QLatin1Char('|')).toStdString();
        QTest::keyRelease(focus, c.key, Qt::NoModifier);
        // If a case opened an editor, the focus stays in it, and Escape closes it so the next case
        // starts without one.
        if (QApplication::focusWidget() && QApplication::focusWidget() != focus)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // an open editor
    }
}

} // namespace

namespace {

// The editor that opens marks what is retyped: a new folder's whole name in the tree and
// in the list, a file's name without its extension, a folder's whole name.
TEST_F(WindowKeys, EditorsMarkTheNameToRetype)
{
    // A name with two dots, a name starting with a dot and a folder with a dot show where the
    // editor's marking stops.
    fixture::writeFile(dir / "src/Bericht.2024.pdf", "b");
    fixture::writeFile(dir / "src/.profile", "p");
    fixture::makeDir(dir / "src/fotos.alt");
    const auto marked = [] {
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return line ? line->selectedText() : QStringLiteral("(no editor)");
    };
    const auto closeEditor = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); };

    form->Quellbaum()->setFocus();
    QTest::keyPress(form->Quellbaum(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(marked(), QStringLiteral("Neuer Ordner"));
    closeEditor();
    // The folder made by Ctrl+N is removed before the list is filled, so the list's own Ctrl+N can
    // propose the same name again.
    fixture::removeTree(dir / "src/Neuer Ordner");

    TQvFilelistView28* list = form->FileList();
    list->SetDirectory(q(dir / "src"));
    list->UpdateFileList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(marked(), QStringLiteral("Neuer Ordner"));
    closeEditor();

    // Only a file's last extension is left unmarked, so Bericht.2024.pdf keeps just .pdf out. A
    // name starting with a dot is marked whole, and so is a folder whatever dots it has.
    const struct
    {
        const char* name;
        const char* marked;
    } renames[] = {
        {"Bericht.2024.pdf", "Bericht.2024"},
        {".profile", ".profile"},
        {"fotos.alt", "fotos.alt"},
    };
    for (const auto& r : renames) {
        // Reloaded before marking, so markInList searches the list's current rows.
        list->UpdateFileList();
        markInList(QString::fromUtf8(r.name));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F2);
        EXPECT_EQ(marked(), QString::fromUtf8(r.marked)) << r.name;
        closeEditor();
    }
}

} // namespace
