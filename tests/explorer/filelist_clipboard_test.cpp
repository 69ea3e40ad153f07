// The file list's cut, copy and paste, its send-to commands and dropped files.
#include "explorer/lang/qvconsts.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/shell/shelloperations.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "platform/clipboardfiles.h"
#include "platform/desktop.h"
#include "platform/namecodec.h"
#include "platform/sendto.h"
#include "testenv.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns raw file-name bytes into the QString form the list's API takes. The tests keep names as
// bytes, so a name that is not UTF-8 survives and can be compared byte for byte.
QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

// Used across the tests to check that paste, send-to and desktop shortcuts keep a file name's
// exact bytes.
const QByteArray Latin1Name = "gr\xfc\xdf.txt"; // not UTF-8

// The list is set to German, so message texts, captions and button names compare against the
// German strings the tests expect.
std::unique_ptr<TQvFilelistView28> listOn(const QByteArray& dir)
{
    auto view = std::make_unique<TQvFilelistView28>();
    view->SetLanguage(lnGerman);
    view->SetDirectory(q(dir));
    return view;
}

// Marks exactly the rows whose names, encoded back to bytes, are in names. The selection is
// cleared first, so earlier marks never carry over, and a name the list does not show marks
// nothing.
void select(TQvFilelistView28& view, const QList<QByteArray>& names)
{
    view.clearSelection();
    for (int row = 0; row < view.ItemCount(); ++row)
        if (names.contains(platform::encodeName(view.ListModel()->Entry(row).Name)))
            view.selectionModel()->select(view.ListModel()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Returns the first row whose encoded name equals name, or -1 when no row does.
int rowOf(const TQvFilelistView28& view, const QByteArray& name)
{
    for (int row = 0; row < view.ItemCount(); ++row)
        if (platform::encodeName(view.ListModel()->Entry(row).Name) == name)
            return row;
    return -1;
}

// Collects the names the list shows, leaving out the parent entry. Sorting by bytes lets the
// result compare directly with fixture::names for the same folder.
QList<QByteArray> listed(const TQvFilelistView28& view)
{
    QList<QByteArray> out;
    for (const TFileInfo& e : view.ListModel()->Entries())
        if (!e.isParent())
            out.append(platform::encodeName(e.Name));
    std::sort(out.begin(), out.end());
    return out;
}

// Runs action once the next modal dialog is up (polling, as dialogs open in nested
// event loops).
void whenModal(std::function<void(QWidget*)> action)
{
    // The timer deletes itself only after it found a modal widget; until then it keeps polling
    // every 10 ms.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The check runs in whichever event loop is spinning, including the nested one of the dialog
    // that blocks the caller. The timer stops before action runs, so a nested loop that action
    // starts cannot fire it again and call action twice.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// src: a.txt, b.txt, a name that is not UTF-8, sub/ with s.txt; dst empty. Two lists
// (source and target) speaking German.
class ListClipboard : public ::testing::Test
{
protected:
    // The table-driven tests call SetUp again after removing src and dst, so it rebuilds both
    // folders and lists from scratch. It also resets the shared ClipOperation and clears the
    // clipboard, so nothing from an earlier case leaks into the next.
    void SetUp() override
    {
        fixture::makeDir(tmp / "src");
        fixture::makeDir(tmp / "dst");
        // Each file holds "content of " plus its own name, which lets tests check that the right
        // bytes arrived.
        for (const QByteArray& name : {QByteArray("a.txt"), QByteArray("b.txt"), Latin1Name})
            fixture::writeFile(tmp / "src/" + name, "content of " + name);
        fixture::makeDir(tmp / "src/sub");
        fixture::writeFile(tmp / "src/sub/s.txt", "s");
        source = listOn(tmp / "src");
        target = listOn(tmp / "dst");
        ClipOperation = opNone;
        QApplication::clipboard()->clear();
    }
    // ClipOperation is state shared beyond one list, so it is reset after each test as well.
    void TearDown() override { ClipOperation = opNone; }

    QList<QByteArray> names(const char* dir) const { return fixture::names(tmp / dir); }

    TempDir tmp;
    // Records message boxes instead of showing them; the tests read shown and texts(), and a box
    // gets the recorder's default answer, Cancel.
    ScopedRecorder messages;
    std::unique_ptr<TQvFilelistView28> source;
    std::unique_ptr<TQvFilelistView28> target;
};

// Sorted as fixture::names sorts: by bytes.
const QList<QByteArray> AllSource = {"a.txt", "b.txt", Latin1Name, "sub"};
// What a paste of the usual marked items (a.txt, the non-UTF-8 name, sub) leaves in dst, in
// fixture order.
const QList<QByteArray> Pasted = {"a.txt", Latin1Name, "sub"};

} // namespace

// --- Cut, copy, paste -------------------------------------------------------------

TEST_F(ListClipboard, PasteCopiesOrMovesAsTheLatestCutOrCopySays)
{
    // Each case names the operation given to CutCopy, an optional later operation that overrides
    // it, where the paste happens, and whether src loses the files.
    const struct
    {
        const char* what;
        TFileOpCode code;
        // A later cut or copy elsewhere (a tree) changes the shared operation.
        TFileOpCode laterElsewhere;
        // Paste in the same list after it moved to dst (its pending list), or in the
        // other list (through the clipboard).
        bool sameList;
        bool moved;
    } cases[] = {
        {"copy, paste in the other list", opCopy, opNone, false, false},
        {"cut, paste in the other list", opMove, opNone, false, true},
        {"cut, paste in the same list elsewhere", opMove, opNone, true, true},
        {"cut, then a copy elsewhere", opMove, opCopy, true, false},
        {"copy, then a cut elsewhere", opCopy, opMove, false, true},
    };
    // Each case starts from fresh folders and lists, since a move empties src.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::removeTree(tmp / "src");
        fixture::removeTree(tmp / "dst");
        SetUp();
        select(*source, {"a.txt", Latin1Name, "sub"});
        // Besides the clipboard, CutCopy keeps the three marked paths in the source list's own
        // pending list.
        source->CutCopy(c.code);
        EXPECT_EQ(source->ClipList().size(), 3);
        // Setting ClipOperation directly imitates a cut or copy in another view. The table shows
        // the paste follows this latest value over the code given to CutCopy: a cut followed by a
        // copy elsewhere copies, and a copy followed by a cut moves.
        if (c.laterElsewhere != opNone)
            ClipOperation = c.laterElsewhere;
        TQvFilelistView28* into = target.get();
        // Moving the source list into dst makes it paste its own pending list; otherwise the
        // target list takes the files from the clipboard.
        if (c.sameList) {
            source->SetDirectory(q(tmp / "dst"));
            into = source.get();
        }
        into->PasteFiles();

        EXPECT_EQ(names("dst"), Pasted);
        EXPECT_EQ(fixture::readFile(tmp / "dst/" + Latin1Name), "content of " + Latin1Name);
        EXPECT_EQ(fixture::readFile(tmp / "dst/sub/s.txt"), "s");
        // On a move only b.txt, the one file left unmarked, remains in src.
        EXPECT_EQ(names("src"), c.moved ? QList<QByteArray>{"b.txt"} : AllSource);
        // The pasted-into list shows them, its pending list is used up.
        EXPECT_EQ(listed(*into), Pasted);
        EXPECT_TRUE(into->ClipList().isEmpty());
        // A box here would mean a conflict or a failure; the joined texts are printed to show
        // which.
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->texts().join(u'|').toStdString();
    }
}

TEST_F(ListClipboard, SecondPasteReadsTheClipboardAgain)
{
    select(*source, {"a.txt", "b.txt"});
    source->CutCopy(opCopy);
    source->SetDirectory(q(tmp / "dst"));
    source->PasteFiles(); // the pending list
    ASSERT_EQ(names("dst"), (QList<QByteArray>{"a.txt", "b.txt"}));
    // The first paste used up the pending list, so the next one has to read the clipboard.
    ASSERT_TRUE(source->ClipList().isEmpty());

    // Changing a.txt in dst makes the second paste meet a name conflict, which proves the
    // clipboard's list was read and copied again.
    fixture::writeFile(tmp / "dst/a.txt", "changed");
    // The clipboard's list, copied again: replacing is asked (Cancel, the recorder's
    // default answer, stops it).
    source->PasteFiles();
    // Exactly one box, the replace question for a.txt; its Cancel ends the paste, so no question
    // follows for b.txt.
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].buttons, msg::Buttons::ReplaceSkipCancel);
    EXPECT_EQ(fixture::readFile(tmp / "dst/a.txt"), "changed");
}

TEST_F(ListClipboard, PasteDoesNothingWithoutAFolder)
{
    select(*source, {"a.txt"});
    source->CutCopy(opCopy);
    // The drive view is no folder, so the paste there does nothing.
    target->SetDirectory(TQvFilelistView28::MyComputer);
    target->PasteFiles();
    // A folder that went away is no place to paste into either.
    source->SetDirectory(q(tmp / "dst"));
    // dst goes away after the list moved into it, so this paste has no folder either.
    fixture::removeTree(tmp / "dst");
    source->PasteFiles();
    // Both refused pastes leave the pending list as CutCopy made it, show no box and touch no
    // file.
    EXPECT_EQ(source->ClipList(), QStringList{q(tmp / "src/a.txt")});
    EXPECT_TRUE(messages->shown.isEmpty());
    EXPECT_EQ(names("src"), AllSource);
}

TEST_F(ListClipboard, NothingToPlaceOnlySetsTheOperation)
{
    QApplication::clipboard()->setText(QStringLiteral("unchanged"));
    // Only the parent entry is marked, so there is nothing to place.
    select(*source, {".."});
    source->CutCopy(opMove);
    EXPECT_EQ(ClipOperation, opMove);
    EXPECT_TRUE(source->ClipList().isEmpty());
    EXPECT_TRUE(source->SelectedRows().isEmpty()); // the parent item lost its mark
    // The clipboard still holds the text set above, so CutCopy wrote nothing to it.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("unchanged"));

    // A paste then finds nothing to do.
    target->PasteFiles();
    EXPECT_TRUE(messages->shown.isEmpty());
    EXPECT_TRUE(names("dst").isEmpty());

    // The volumes of the drive view are no files to paste elsewhere either.
    source->SetDirectory(TQvFilelistView28::MyComputer);
    // The drive view must list volumes, or selectAll would mark nothing and the checks below would
    // prove nothing.
    ASSERT_GT(source->ItemCount(), 0);
    source->selectAll();
    source->CutCopy(opCopy);
    EXPECT_EQ(ClipOperation, opCopy);
    EXPECT_TRUE(source->ClipList().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("unchanged"));
}

// Content another program placed: its cut mark decides, whatever this program cut or
// copied last.
TEST_F(ListClipboard, FilesFromOtherProgramsMoveOnlyWhenCut)
{
    // Each URI ends in CRLF as text/uri-list lines do; the GNOME cut case trims the last one and
    // turns the rest into LF lines after its "cut" line.
    const QByteArray uris = platform::fileUri(q(tmp / "src/a.txt")) + "\r\n" +
                            platform::fileUri(q(tmp / "src/" + Latin1Name)) + "\r\n";
    // ours is what ClipOperation holds before the paste; except in the last case it is the
    // opposite of the outcome, so only the clipboard's own mark can explain whether the files
    // move.
    const struct
    {
        const char* what;
        const char* format;
        QByteArray data;
        TFileOpCode ours;
        bool moved;
    } cases[] = {
        {"GNOME cut", "x-special/gnome-copied-files",
         "cut\n" + uris.trimmed().replace("\r\n", "\n"), opCopy, true},
        {"GNOME copy", "x-special/gnome-copied-files", "copy\n" + uris, opMove, false},
        {"URI list", "text/uri-list", uris, opMove, false},
        {"URI list, nothing cut here yet", "text/uri-list", uris, opNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::removeTree(tmp / "src");
        fixture::removeTree(tmp / "dst");
        SetUp();
        ClipOperation = c.ours;
        // QClipboard takes ownership of the QMimeData handed to setMimeData, so it is not deleted
        // here.
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(c.format), c.data);
        QApplication::clipboard()->setMimeData(data);
        // ClipboardHasFiles must recognize each of these formats, or the paste would find nothing
        // to read.
        ASSERT_TRUE(TQvFilelistView28::ClipboardHasFiles());
        target->PasteFiles();
        EXPECT_EQ(names("dst"), (QList<QByteArray>{"a.txt", Latin1Name}));
        EXPECT_EQ(fixture::exists(tmp / "src/a.txt"), !c.moved);
        // Pasting another program's content does not write its cut or copy mark back into
        // ClipOperation.
        EXPECT_EQ(ClipOperation, c.ours); // the shared operation stays as it was
    }
}

// A cut or copy here is pending until another program puts something else on the
// clipboard: from then on the clipboard's content is pasted. A clipboard manager that
// took over the same files keeps the pending cut, and so does text this program put
// there.
TEST_F(ListClipboard, NewerClipboardOfAnotherProgramWinsOverThePendingList)
{
    const QByteArray a = platform::fileUri(q(tmp / "src/a.txt"));
    const QByteArray b = platform::fileUri(q(tmp / "src/b.txt"));
    // pasted is what dst holds afterwards; aMoved says whether the cut a.txt left src.
    const struct
    {
        const char* what;
        const char* format;
        QByteArray data;
        QList<QByteArray> pasted;
        bool aMoved;
    } cases[] = {
        {"another file copied elsewhere",
         "x-special/gnome-copied-files",
         "copy\n" + b,
         {"b.txt"},
         false},
        {"text copied elsewhere", "text/plain", "just text", {}, false},
        {"the same file, taken over", "text/uri-list", a + "\r\n", {"a.txt"}, true},
        {"names copied as text here", nullptr, {}, {"a.txt"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::removeTree(tmp / "src");
        fixture::removeTree(tmp / "dst");
        SetUp();
        select(*source, {"a.txt"});
        source->CutCopy(opMove);
        // A null format stands for this program's own text: setClipboardPathsText places b.txt's
        // path as text, and the pending cut of a.txt still wins over it.
        if (c.format) {
            auto* data = new QMimeData;
            data->setData(QString::fromLatin1(c.format), c.data);
            QApplication::clipboard()->setMimeData(data);
        } else {
            platform::setClipboardPathsText({q(tmp / "src/b.txt")});
        }

        source->SetDirectory(q(tmp / "dst"));
        source->PasteFiles();
        EXPECT_EQ(names("dst"), c.pasted);
        EXPECT_EQ(fixture::exists(tmp / "src/a.txt"), !c.aMoved);
        // b.txt is never cut, so it stays in src in every case.
        EXPECT_TRUE(fixture::exists(tmp / "src/b.txt"));
        // Whichever source the paste used, the pending list ends empty.
        EXPECT_TRUE(source->ClipList().isEmpty());
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->texts().join(u'|').toStdString();
    }
}

TEST_F(ListClipboard, ClipboardListWithoutUsableNamesWarns)
{
    auto* data = new QMimeData;
    // An http URI is no local file, so no usable name remains and the list warns with its "no
    // files marked" text.
    data->setData(QStringLiteral("text/uri-list"), "http://example.org/a.txt\r\n");
    QApplication::clipboard()->setMimeData(data);
    target->PasteFiles();
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("Keine Datei(en) markiert!")});
    EXPECT_EQ(messages->shown.value(0).kind, msg::Kind::Warning);
}

TEST_F(ListClipboard, DroppedFilesAreCopiedIntoTheList)
{
    // ClipOperation says move before the drop and copy after it, and src keeps all its files: the
    // drop copies despite the pending move.
    ClipOperation = opMove;
    target->DropFiles(QStringList{q(tmp / "src/a.txt"), q(tmp / "src/sub")});
    EXPECT_EQ(names("dst"), (QList<QByteArray>{"a.txt", "sub"}));
    EXPECT_EQ(names("src"), AllSource);
    // The list keeps both dropped paths in its drop list.
    EXPECT_EQ(target->DropList().size(), 2);
    EXPECT_EQ(ClipOperation, opCopy);

    // In the drive view nothing is copied, and nothing is left pending.
    target->SetDirectory(TQvFilelistView28::MyComputer);
    target->DropFiles(QStringList{q(tmp / "src/b.txt")});
    EXPECT_FALSE(fixture::exists(tmp / "dst/b.txt"));
    EXPECT_TRUE(target->ClipList().isEmpty());
}

TEST_F(ListClipboard, PressSetsTheDragOperation)
{
    source->resize(500, 300);
    source->show();
    // The centre of a.txt's row, so each press lands on an item.
    const QPoint onRow =
        source->visualRect(source->ListModel()->index(rowOf(*source, "a.txt"), 0)).center();
    // A left press with Ctrl sets the shared DragOperation to copy, a plain left press to move.
    for (const auto& [modifiers, expected] :
         {std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), opCopy},
          std::pair{Qt::KeyboardModifiers(Qt::NoModifier), opMove}}) {
        DragOperation = opNone;
        QTest::mousePress(source->viewport(), Qt::LeftButton, modifiers, onRow);
        QTest::mouseRelease(source->viewport(), Qt::LeftButton, modifiers, onRow);
        EXPECT_EQ(DragOperation, expected);
    }
    DragOperation = opNone;
    // A right press leaves DragOperation as it was, even with Ctrl held.
    QTest::mousePress(source->viewport(), Qt::RightButton, Qt::ControlModifier, onRow);
    EXPECT_EQ(DragOperation, opNone);
}

// With a coupled tree a press on a marked item may become a drag of all marked items:
// the marks stay until the button is let go without one.
TEST_F(ListClipboard, PressOnAMarkedItemKeepsTheMarksUntilRelease)
{
    // The press waits for release before changing marks only when a tree is coupled;
    // SetDirTree(nullptr) at the end uncouples it before tree goes out of scope.
    TQvDirTree21 tree;
    source->SetDirTree(&tree);
    source->resize(500, 300);
    source->show();
    // Names of the marked rows, sorted by bytes so they compare with the expected lists.
    auto marked = [&] {
        QList<QByteArray> out;
        for (int row : source->SelectedRows())
            out.append(platform::encodeName(source->ListModel()->Entry(row).Name));
        std::sort(out.begin(), out.end());
        return out;
    };
    // A plain click ends with only a.txt marked; a Ctrl click toggles a.txt off and leaves b.txt.
    const struct
    {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        QList<QByteArray> afterRelease;
    } cases[] = {
        {"plain click", Qt::NoModifier, {"a.txt"}},
        {"Ctrl click", Qt::ControlModifier, {"b.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        select(*source, {"a.txt", "b.txt"});
        const QPoint at =
            source->visualRect(source->ListModel()->index(rowOf(*source, "a.txt"), 0)).center();
        QTest::mousePress(source->viewport(), Qt::LeftButton, c.modifiers, at);
        // A small movement is no drag and changes nothing either.
        QMouseEvent move(QEvent::MouseMove, at + QPoint(3, 0),
                         source->viewport()->mapToGlobal(at + QPoint(3, 0)), Qt::NoButton,
                         Qt::LeftButton, c.modifiers);
        // A 3-pixel move is taken as no drag, so both marks must still stand before the release.
        QApplication::sendEvent(source->viewport(), &move);
        EXPECT_EQ(marked(), (QList<QByteArray>{"a.txt", "b.txt"}));
        QTest::mouseRelease(source->viewport(), Qt::LeftButton, c.modifiers, at);
        // Only the release applies the click's effect on the marks.
        EXPECT_EQ(marked(), c.afterRelease);
    }

    // A click on an item not marked marks it alone and renames nothing. (The wait keeps
    // the click from counting as the second of a double click.)
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    // Only b.txt is marked, so the click below falls on an unmarked item.
    select(*source, {"b.txt"});
    // 20 pixels right and 5 down from the row's top-left corner lands on the item's caption.
    const QPoint onA =
        source->visualRect(source->ListModel()->index(rowOf(*source, "a.txt"), 0)).topLeft() +
        QPoint(20, 5);
    QTest::mouseClick(source->viewport(), Qt::LeftButton, Qt::NoModifier, onA);
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(marked(), QList<QByteArray>{"a.txt"});
    // No editor widget sits on the current item, so no rename began.
    EXPECT_EQ(source->indexWidget(source->currentIndex()), nullptr);

    // A slow second click on the caption of the one marked item still renames it.
    select(*source, {"a.txt"});
    const QPoint at =
        source->visualRect(source->ListModel()->index(rowOf(*source, "a.txt"), 0)).topLeft() +
        QPoint(20, 5);
    // a.txt is marked alone before this click; after the wait a single click on its caption opens
    // the rename editor.
    QTest::mouseClick(source->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_NE(source->indexWidget(source->currentIndex()), nullptr);
    source->SetDirTree(nullptr);
}

// --- Send to ------------------------------------------------------------------------

TEST_F(ListClipboard, SendToFolderEntries)
{
    // A separate folder acts as the send-to folder, holding three entries for ziel: a link entry
    // whose URL ends in a slash, one without it, and a symlink.
    TempDir sendTo;
    fixture::makeDir(tmp / "ziel");
    fixture::writeFile(sendTo / "slash.desktop", "[Desktop Entry]\nType=Link\nName=Ziel\nURL=" +
                                                     platform::fileUri(q(tmp / "ziel/")) + "\n");
    fixture::writeFile(sendTo / "plain.desktop", "[Desktop Entry]\nType=Link\nName=Ziel\nURL=" +
                                                     platform::fileUri(q(tmp / "ziel")) + "\n");
    ASSERT_EQ(::symlink((tmp / "ziel").constData(), (sendTo / "Ziel").constData()), 0);
    // ziel is emptied before each entry, so every entry proves its own copy.
    for (const char* entry : {"slash.desktop", "plain.desktop", "Ziel"}) {
        SCOPED_TRACE(entry);
        fixture::removeTree(tmp / "ziel");
        fixture::makeDir(tmp / "ziel");
        // The parent entry is marked too but is not sent; only the two files arrive.
        select(*source, {"a.txt", "..", Latin1Name});
        source->SendToShortcut(q(sendTo / entry));
        EXPECT_EQ(fixture::names(tmp / "ziel"), (QList<QByteArray>{"a.txt", Latin1Name}));
        EXPECT_TRUE(source->ClipList().isEmpty());
    }
    EXPECT_TRUE(messages->shown.isEmpty());
    // ResolveShortcut returns a link entry's path as written, trailing slash kept, and a symlink's
    // target.
    EXPECT_EQ(TQvFilelistView28::ResolveShortcut(q(sendTo / "slash.desktop")), q(tmp / "ziel/"));
    EXPECT_EQ(TQvFilelistView28::ResolveShortcut(q(sendTo / "Ziel")), q(tmp / "ziel"));
}

// Programs: a stand-in that writes its arguments and working folder to a file.
TEST_F(ListClipboard, SendToProgramEntries)
{
    TempDir sendTo;
    const QByteArray record = tmp / "record";
    const QByteArray program = tmp / "record.sh";
    // The script writes its working folder and each argument in brackets to record.tmp, then
    // renames it to record, so the test never reads a half-written record.
    fixture::writeFile(program, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > " +
                                    record + ".tmp && mv " + record + ".tmp " + record + "\n");
    ::chmod(program.constData(), 0755);
    // The record shows %F expanded to the marked paths and %i expanded to nothing, since the entry
    // has no Icon key.
    fixture::writeFile(sendTo / "app.desktop",
                       "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + program +
                           " --files %F %i\n");
    ASSERT_EQ(::symlink(program.constData(), (sendTo / "Recorder").constData()), 0);

    // Polls up to 500 times 10 ms for the record, returns its text or an empty array, and deletes
    // it so the next call waits for a fresh one.
    auto waitForRecord = [&] {
        for (int i = 0; i < 500 && !fixture::exists(record); ++i)
            QTest::qWait(10);
        const QByteArray text = fixture::exists(record) ? fixture::readFile(record) : QByteArray();
        ::unlink(record.constData());
        return text;
    };

    const QByteArray src = tmp / "src";
    select(*source, {"a.txt", "b.txt"});
    source->SendToShortcut(q(sendTo / "app.desktop"));
    // The working folder is src, the folder of the marked files.
    EXPECT_EQ(waitForRecord(), src + "\n[--files]\n[" + src + "/a.txt]\n[" + src + "/b.txt]\n");

    // A link to a program starts it with the selected file, in the file's folder.
    select(*source, {Latin1Name});
    source->SendToShortcut(q(sendTo / "Recorder"));
    EXPECT_EQ(waitForRecord(), src + "\n[" + src + "/" + Latin1Name + "]\n");
    EXPECT_TRUE(messages->shown.isEmpty());

    // Without a selection nothing starts.
    source->clearSelection();
    source->SendToShortcut(q(sendTo / "app.desktop"));
    // The wait gives a program that started anyway time to leave a record.
    QTest::qWait(100);
    EXPECT_FALSE(fixture::exists(record));
}

// However many entries the folder holds, each dispatches to its own target.
TEST_F(ListClipboard, ManySendToEntries)
{
    TempDir sendTo;
    constexpr int Count = 40;
    for (int i = 0; i < Count; ++i) {
        // Two-digit numbers keep byte order equal to numeric order; the check below ties
        // entries[i] to the entry named "Ziel i".
        const QByteArray n = QByteArray::number(i).rightJustified(2, '0');
        fixture::makeDir(tmp / "ziel" + n);
        fixture::writeFile(sendTo / "e" + n + ".desktop",
                           "[Desktop Entry]\nType=Link\nName=Ziel " + n +
                               "\nURL=" + platform::fileUri(q(tmp / "ziel" + n)) + "\n");
    }
    const std::vector<platform::SendToEntry> entries = platform::sendToEntries(q(sendTo.path()));
    ASSERT_EQ(entries.size(), std::size_t(Count));
    select(*source, {"b.txt"});
    // Indices across the range, both ends and the 9/10 step where a second digit starts to change.
    for (int i : {0, 9, 10, 23, Count - 1}) {
        const QByteArray n = QByteArray::number(i).rightJustified(2, '0');
        EXPECT_EQ(entries[std::size_t(i)].name, QString::fromLatin1("Ziel " + n));
        source->SendToShortcut(entries[std::size_t(i)].path);
        EXPECT_EQ(fixture::names(tmp / "ziel" + n), QList<QByteArray>{"b.txt"}) << i;
    }
    int filled = 0;
    for (int i = 0; i < Count; ++i)
        filled +=
            fixture::exists(tmp / "ziel" + QByteArray::number(i).rightJustified(2, '0') + "/b.txt");
    // Only the five folders sent to received b.txt, so no entry dispatched to another entry's
    // folder.
    EXPECT_EQ(filled, 5);
}

TEST_F(ListClipboard, SendToFolderDialog)
{
    const struct
    {
        const char* what;
        const char* typed;  // replaces the field's text
        // "enter" presses Return in the field instead of clicking a button.
        const char* button; // "OK", "Abbrechen", or "" for the Escape key
        bool copied;
    } cases[] = {
        {"typed folder, OK", "ziel", "OK", true}, {"typed folder, Enter", "ziel", "enter", true},
        {"Cancel", "ziel", "Abbrechen", false},   {"Escape", "ziel", "", false},
        {"empty field", "", "OK", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::removeTree(tmp / "ziel");
        fixture::makeDir(tmp / "ziel");
        select(*source, {"a.txt", "b.txt"});
        // The dialog opens inside SendToSpecial(0), so its handler is armed first.
        whenModal([&](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Zielpfad"));
            edit->setText(q(tmp / c.typed));
            // tmp / "" would still be a path, so clear() is needed to leave the field empty.
            if (QByteArray(c.typed).isEmpty())
                edit->clear();
            if (QByteArray(c.button) == "enter")
                QTest::keyClick(edit, Qt::Key_Return);
            else if (*c.button)
                dialog->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // SendToSpecial(0) asks for a folder and copies the marked files there; Cancel, Escape and
        // an empty field copy nothing.
        source->SendToSpecial(0);
        EXPECT_EQ(fixture::names(tmp / "ziel"),
                  (c.copied ? QList<QByteArray>{"a.txt", "b.txt"} : QList<QByteArray>{}));
    }
}

TEST_F(ListClipboard, SendToFolderDialogLayoutAndBrowse)
{
    fixture::makeDir(tmp / "gewählt");
    QString title;
    QRect edit, ok, cancel, browse;
    QStringList texts;
    QString secondInitial;
    whenModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        EXPECT_GE(dialog->width(), 333); // wider when the buttons' texts need it
        EXPECT_EQ(dialog->height(), 135);
        // Each button is at least as wide as its text needs and lies fully inside the dialog.
        for (auto* b : dialog->findChildren<QPushButton*>()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            EXPECT_TRUE(dialog->rect().contains(b->geometry())) << b->text().toStdString();
        }
        auto* field = dialog->findChild<QLineEdit*>();
        edit = field->geometry();
        EXPECT_EQ(field->maxLength(), 285);
        for (auto* b : dialog->findChildren<QPushButton*>())
            texts.append(b->text());
        ok = dialog->findChild<QPushButton*>(QStringLiteral("OK"))->geometry();
        cancel = dialog->findChild<QPushButton*>(QStringLiteral("Abbrechen"))->geometry();
        browse = dialog->findChild<QPushButton*>(QStringLiteral("Durchsuchen"))->geometry();
        EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("OK"))->isDefault());
        texts.append(dialog->findChild<QLabel*>()->text());
        EXPECT_EQ(dialog->findChild<QLabel*>()->pos(), QPoint(20, 12));
        // Browse: the folder picker, then the dialog again with the folder picked.
        whenModal([&](QWidget* picker) {
            auto* files = qobject_cast<QFileDialog*>(picker);
            ASSERT_NE(files, nullptr);
            files->setDirectory(q(tmp.path()));
            files->selectFile(q(tmp / "gewählt"));
            static_cast<QDialog*>(files)->accept(); // QFileDialog hides it
            // After the pick the folder dialog opens again, its field filled with the picked
            // folder and fully selected.
            whenModal([&](QWidget* again) {
                auto* field2 = again->findChild<QLineEdit*>(QStringLiteral("Zielpfad"));
                secondInitial = field2->text();
                EXPECT_EQ(field2->selectedText(), secondInitial);
                again->findChild<QPushButton*>(QStringLiteral("OK"))->click();
            });
        });
        dialog->findChild<QPushButton*>(QStringLiteral("Durchsuchen"))->click();
    });
    // Runs the whole chain of dialogs and returns the path confirmed with OK, trailing slash
    // included.
    const QString chosen = source->AskTargetFolder(QString());
    EXPECT_EQ(title, QStringLiteral("An Ordner senden..."));
    EXPECT_EQ(texts, (QStringList{"OK", "&Abbrechen", "Ordner &wählen",
                                  "Bitte geben Sie den Zielpfad ein:"}));
    EXPECT_EQ(edit.topLeft(), QPoint(20, 32));
    EXPECT_GE(edit.width(), 293);
    // Side by side from the design's place, each at least the design's 75 pixels.
    EXPECT_EQ(ok.topLeft(), QPoint(37, 80));
    EXPECT_EQ(cancel.left(), ok.right() + 18);
    EXPECT_EQ(browse.left(), cancel.right() + 18);
    for (const QRect& button : {ok, cancel, browse})
        EXPECT_GE(button.width(), 75);
    EXPECT_EQ(secondInitial, q(tmp / "gewählt/"));
    EXPECT_EQ(chosen, q(tmp / "gewählt/"));
}

TEST_F(ListClipboard, NamesAndContentsToTheClipboard)
{
    // A third file, so three files plus the parent entry can be marked in an order unlike the
    // list's.
    fixture::writeFile(tmp / "src/c.txt", "c");
    source->UpdateFileList();
    select(*source, {"b.txt", "c.txt", "..", "a.txt"});
    // SendToSpecial(2) puts the marked paths on the clipboard, one per line in the list's order,
    // without the parent entry.
    source->SendToSpecial(2);
    QStringList inItemOrder; // the order the list shows
    for (int row = 0; row < source->ItemCount(); ++row)
        if (source->ItemSelected(row) && !source->ListModel()->Entry(row).isParent())
            inItemOrder.append(source->ListModel()->Entry(row).Path);
    ASSERT_EQ(inItemOrder.size(), 3);
    EXPECT_EQ(QApplication::clipboard()->text(), inItemOrder.join(u'\n'));

    select(*source, {"b.txt"});
    // SendToSpecial(1) puts the marked file's content on the clipboard as text.
    source->SendToSpecial(1);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("content of b.txt"));

    // Without a selection neither changes the clipboard.
    source->clearSelection();
    source->SendToSpecial(1);
    source->SendToSpecial(2);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("content of b.txt"));

    // A file above 16 MiB is not read; the clipboard keeps its content and a box says
    // why.
    fixture::makeSparse(tmp / "src/gross.txt", 17LL << 20);
    source->UpdateFileList();
    select(*source, {"gross.txt"});
    source->SendToSpecial(1);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("content of b.txt"));
    // The box's text ends in a CR followed by the file's path.
    EXPECT_EQ(messages->texts(),
              QStringList{QStringLiteral("Die Datei ist größer als 16 MB und wird nicht in die "
                                         "Zwischenablage gelegt:\r") +
                          q(tmp / "src/gross.txt")});
}

TEST_F(ListClipboard, DesktopShortcutBesideAnOlderOne)
{
    // The desktop folder comes from the XDG user directories.
    const QString desktop = platform::xdgUserDir(QStringLiteral("DESKTOP"));
    const QByteArray file = platform::encodeName(desktop) + "/Bericht.desktop";
    const QByteArray old = "[Desktop Entry]\nType=Link\nName=alt\nURL=file:///old\n";
    fixture::makeDir(platform::encodeName(desktop));
    // An older Bericht.desktop is already there; the new shortcut must leave it as it is.
    fixture::writeFile(file, old);
    fixture::writeFile(tmp / "src/Bericht.doc", "doc");
    // A link under the name of the shortcut: the file it points to must stay as it is.
    const QByteArray planned = platform::encodeName(desktop) + "/Plan.desktop";
    fixture::writeFile(tmp / "victim", "private");
    ::chmod((tmp / "victim").constData(), 0600);
    // A symlink already sits at Plan.desktop; creating Plan.txt's shortcut must not write through
    // it.
    ASSERT_EQ(::symlink((tmp / "victim").constData(), planned.constData()), 0);
    fixture::writeFile(tmp / "src/Plan.txt", "plan");
    source->UpdateFileList();

    select(*source, {"Bericht.doc"});
    // SendToSpecial(3) creates a desktop shortcut for the marked file under the next free name,
    // here "Bericht (2)".
    source->SendToSpecial(3);
    EXPECT_EQ(fixture::readFile(file), old);
    const QByteArray second = platform::encodeName(desktop) + "/Bericht (2).desktop";
    const QByteArray text = fixture::readFile(second);
    EXPECT_TRUE(text.contains("Type=Link\n")) << text.constData();
    EXPECT_TRUE(text.contains("Name=Bericht\n")) << text.constData();
    EXPECT_TRUE(text.contains("URL=" + platform::fileUri(q(tmp / "src/Bericht.doc")) + "\n"));
    struct stat st;
    ASSERT_EQ(::stat(second.constData(), &st), 0);
    // The shortcut file is made executable, mode 0755.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(platform::readShortcut(platform::decodeName(second)).target,
              q(tmp / "src/Bericht.doc"));
    // A second shortcut for the same file takes the next number.
    source->SendToSpecial(3);
    EXPECT_TRUE(fixture::exists(platform::encodeName(desktop) + "/Bericht (3).desktop"));

    select(*source, {"Plan.txt"});
    // The name taken by the symlink is skipped: the shortcut goes to "Plan (2)", the linked file
    // keeps content and mode 0600, and the link stays a link.
    source->SendToSpecial(3);
    EXPECT_EQ(fixture::readFile(tmp / "victim"), "private");
    ASSERT_EQ(::stat((tmp / "victim").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::lstat(planned.constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(platform::readShortcut(
                  platform::decodeName(platform::encodeName(desktop) + "/Plan (2).desktop"))
                  .target,
              q(tmp / "src/Plan.txt"));
    // Removes what this test made on the desktop, the Plan.desktop symlink included.
    for (const char* made :
         {"/Bericht (2).desktop", "/Bericht (3).desktop", "/Plan.desktop", "/Plan (2).desktop"})
        ::unlink((platform::encodeName(desktop) + made).constData());

    // A name that is not UTF-8 keeps its bytes in the file name and the URL.
    select(*source, {Latin1Name});
    source->SendToSpecial(3);
    // The shortcut's file name keeps the stem's bytes that are not UTF-8.
    const QByteArray latin1File = platform::encodeName(desktop) + "/gr\xfc\xdf.desktop";
    EXPECT_EQ(platform::readShortcut(platform::decodeName(latin1File)).target,
              q(tmp / "src/" + Latin1Name));
    ::unlink(latin1File.constData());

    source->clearSelection();
    // Without a selection the shortcut command shows an error, where an unusable paste only warns.
    source->CreateDesktopShortcut();
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("Keine Datei(en) markiert!")});
    EXPECT_EQ(messages->shown.value(0).kind, msg::Kind::Error);
    ::unlink(file.constData());
}
