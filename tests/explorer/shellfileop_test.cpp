/*
 * Tests ShellFileOp against real folders in a temporary directory: copying and moving folder
 * trees, a move onto a 1 MB tmpfs that cannot take everything, replace questions, refusing a
 * folder into itself, deleting to the trash, renaming with raw bytes, and gathering many failures
 * into one box. Each test installs a ScopedRecorder, which keeps every message shown in `shown`
 * and hands back the scripted `answers`, so the count and content of the boxes show what the user
 * would have been asked. Paths are built as raw bytes and turned into QStrings with decodeName, so
 * names that are not valid UTF-8 take the same route as the program's own. Several sources go in
 * one string, each path followed by a NUL character.
 */
#include "explorer/shell/shellfileop.h"
#include "messagerecorder.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::decodeName;

namespace {
// Operation codes handed to ShellFileOp as its first argument.
constexpr int FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4;

// Turns raw path bytes into the QString ShellFileOp takes; the names with single high bytes below
// only survive a round trip if this decoding keeps their bytes.
QString q(const QByteArray& b)
{
    return decodeName(b);
}

// a/ with a file, a non-UTF-8 name and a subfolder with a file.
void makeTree(const QByteArray& root)
{
    fixture::makeDir(root);
    fixture::writeFile(root + "/one.txt", "1");
    fixture::writeFile(root + "/bad-\xe4.bin", "raw");
    fixture::makeDir(root + "/sub");
    fixture::writeFile(root + "/sub/two.txt", "22");
}

// Checks only the three files' contents, not that nothing else is there; it is used both on the
// copies and to confirm that a source is still whole.
void expectTree(const QByteArray& root)
{
    EXPECT_EQ(fixture::readFile(root + "/one.txt"), "1");
    EXPECT_EQ(fixture::readFile(root + "/bad-\xe4.bin"), "raw");
    EXPECT_EQ(fixture::readFile(root + "/sub/two.txt"), "22");
}
} // namespace

TEST(ShellFileOp, CopyAndMoveFolderTrees)
{
    ScopedRecorder rec;
    TempDir dir;
    makeTree(dir / "a");
    fixture::makeDir(dir / "into");

    // Into an existing folder, and onto a new name.
    EXPECT_TRUE(ShellFileOp(FO_COPY, q(dir / "a"), q(dir / "into")));
    expectTree(dir / "into/a");
    // "copy" does not exist yet, so the tree is copied under that name instead of into it; compare
    // "into", where the result lands in into/a.
    EXPECT_TRUE(ShellFileOp(FO_COPY, q(dir / "a"), q(dir / "copy")));
    expectTree(dir / "copy");
    // The source is left as it was after a copy.
    expectTree(dir / "a");

    // Move onto a new name: the tree arrives whole and the source is gone.
    EXPECT_TRUE(ShellFileOp(FO_MOVE, q(dir / "copy"), q(dir / "moved")));
    expectTree(dir / "moved");
    EXPECT_FALSE(fixture::exists(dir / "copy"));
    // A run that succeeds shows no box at all.
    EXPECT_TRUE(rec->shown.isEmpty());
}

TEST(ShellFileOp, MoveAcrossFileSystemsKeepsWhatFailed)
{
    ScopedRecorder rec;
    TempDir dir;
    const QByteArray other = dir / "other";
    // Mounting needs privileges that a test machine may not grant, so the test is skipped rather
    // than failed.
    if (!fixture::mountTmpfs(other, "1m"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    makeTree(dir / "a");
    // 2 << 20 is 2 MiB, twice the size of the 1m tmpfs, so this file is the one that fails.
    fixture::writeFile(dir / "a/huge", QByteArray(2 << 20, 'h')); // does not fit

    // One failed item is enough for the whole move to report false.
    EXPECT_FALSE(ShellFileOp(FO_MOVE, q(dir / "a"), q(other)));
    // Everything that arrived has left the source; the file that failed stayed.
    expectTree(other + "/a");
    // Only "huge" is left in the source: every file that arrived was removed, and so was the
    // emptied sub folder.
    EXPECT_EQ(fixture::names(dir / "a"), QList<QByteArray>{"huge"});
    EXPECT_FALSE(fixture::exists(other + "/a/huge"));
    // The single box is the failure report for "huge".
    EXPECT_EQ(rec->shown.size(), 1);
    // Unmounted at the end; the checks above are EXPECTs, which do not return early, so this line
    // is always reached.
    fixture::unmount(other);
}

TEST(ShellFileOp, ReplaceQuestionAnswers)
{
    // One run per case: `answer` is given to each file question and `forAll` says whether it holds
    // for the rest; `questions` is how many file questions are expected. With Replace and forAll,
    // one question covers both files (1); Cancel stops at the first question and the copy returns
    // false with both old files kept.
    struct Case
    {
        msg::Answer answer;
        bool forAll;
        bool result;
        QByteArray oneAfter, twoAfter;
        int questions;
    } cases[] = {
        {msg::Answer::Replace, false, true, "new1", "new2", 2},
        {msg::Answer::Replace, true, true, "new1", "new2", 1},
        {msg::Answer::Skip, false, true, "old1", "old2", 2},
        {msg::Answer::Skip, true, true, "old1", "old2", 1},
        {msg::Answer::Cancel, false, false, "old1", "old2", 1},
    };
    for (const Case& c : cases) {
        ScopedRecorder rec;
        // Two file answers are queued; forAll and Cancel use only the first.
        rec->answers = {{c.answer, c.forAll}, {c.answer, c.forAll}};
        TempDir dir;
        fixture::makeDir(dir / "src");
        fixture::writeFile(dir / "src/1", "new1");
        fixture::writeFile(dir / "src/2", "new2");
        fixture::makeDir(dir / "dst");
        fixture::makeDir(dir / "dst/src");
        fixture::writeFile(dir / "dst/src/1", "old1");
        fixture::writeFile(dir / "dst/src/2", "old2");
        // The folder question first (merge), answered Replace; then the files.
        rec->answers.push_front({msg::Answer::Replace, false});

        EXPECT_EQ(ShellFileOp(FO_COPY, q(dir / "src"), q(dir / "dst")), c.result);
        EXPECT_EQ(fixture::readFile(dir / "dst/src/1"), c.oneAfter);
        EXPECT_EQ(fixture::readFile(dir / "dst/src/2"), c.twoAfter);
        // One folder question plus the file questions: Replace with forAll gives 1 + 1 = 2 boxes,
        // Skip without forAll 1 + 2 = 3.
        EXPECT_EQ(rec->shown.size(), 1 + c.questions);
        // The last box is always a file question with the Replace, Skip and Cancel buttons.
        EXPECT_EQ(rec->shown.last().buttons, msg::Buttons::ReplaceSkipCancel);
        // Whatever the answer, dst/src holds exactly the two files and no partial copies.
        EXPECT_EQ(fixture::names(dir / "dst/src"), (QList<QByteArray>{"1", "2"}));
    }
}

TEST(ShellFileOp, FolderIntoItselfFails)
{
    for (int op : {FO_COPY, FO_MOVE}) {
        ScopedRecorder rec;
        TempDir dir;
        makeTree(dir / "a");
        fixture::makeDir(dir / "other");
        // other/lnk points at a/sub through a relative link, so the third target below only
        // reaches a folder inside "a" once the link is followed.
        ASSERT_EQ(::symlink("../a/sub", (dir / "other/lnk").constData()), 0);
        // Three refused targets: a subfolder of the source, the source itself, and that subfolder
        // reached through the link with a trailing '/'.
        EXPECT_FALSE(ShellFileOp(op, q(dir / "a"), q(dir / "a/sub")));
        EXPECT_FALSE(ShellFileOp(op, q(dir / "a"), q(dir / "a")));
        EXPECT_FALSE(ShellFileOp(op, q(dir / "a"), q(dir / "other/lnk/")));
        // Each refusal shows its own box, so three in all, both for copy and for move.
        ASSERT_EQ(rec->shown.size(), 3);
        EXPECT_EQ(rec->shown.first().kind, msg::Kind::Error);
        // The last box carries the into-itself text in the German message.
        EXPECT_TRUE(rec->shown.last().text.contains(QLatin1String("in sich selbst")));
        // Nothing was copied or moved: the source is whole and a/sub holds only its own file.
        expectTree(dir / "a");
        EXPECT_EQ(fixture::names(dir / "a/sub"), QList<QByteArray>{"two.txt"});
    }
}

TEST(ShellFileOp, DeleteGoesToTheTrashAfterAsking)
{
    TempDir dir;
    // A name with a single high byte and a newline, both of which must reach the trash unchanged.
    const QByteArray name("gel\xf6scht\nzeile.txt");
    fixture::writeFile(dir / name, "bye");
    {
        ScopedRecorder rec; // answers No
        EXPECT_FALSE(ShellFileOp(FO_DELETE, q(dir / name), QString()));
        EXPECT_TRUE(fixture::exists(dir / name));
        // The one box is the delete question, answered No by default.
        EXPECT_EQ(rec->shown.size(), 1);
    }
    ScopedRecorder rec;
    rec->answers = {{msg::Answer::Yes, false}};
    // With Yes the file leaves its folder.
    EXPECT_TRUE(ShellFileOp(FO_DELETE, q(dir / name), QString()));
    EXPECT_FALSE(fixture::exists(dir / name));

    // The trash under the test home follows the freedesktop layout: the file under files/ and a
    // .trashinfo record under info/.
    const QByteArray trash = testHome() + ".local/share/Trash/";
    EXPECT_EQ(fixture::readFile(trash + "files/" + name), "bye");
    const QByteArray info = fixture::readFile(trash + "info/" + name + ".trashinfo");
    // The Path line holds the original path percent-encoded with '/' left as it is, so the high
    // byte and the newline appear as escapes.
    const QByteArray encoded = QByteArray(dir / name).toPercentEncoding("/");
    // Only the start of the record is compared; the DeletionDate value depends on the clock.
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + encoded + "\nDeletionDate="))
        << info.constData();
}

TEST(ShellFileOp, RenameKeepsBytesAndRefusesExistingNames)
{
    ScopedRecorder rec;
    TempDir dir;
    fixture::writeFile(dir / "a\xe4", "x");
    fixture::writeFile(dir / "taken", "t");
    // Both names keep their raw bytes, including a newline in the new one.
    EXPECT_TRUE(ShellFileOp(FO_RENAME, q(dir / "a\xe4"), q(dir / "b\xfc\n")));
    EXPECT_EQ(fixture::readFile(dir / "b\xfc\n"), "x");
    // Renaming onto an existing name is refused and leaves that file as it was.
    EXPECT_FALSE(ShellFileOp(FO_RENAME, q(dir / "b\xfc\n"), q(dir / "taken")));
    EXPECT_EQ(fixture::readFile(dir / "taken"), "t");
    // A name that differs only in case is a different name here, so this rename succeeds.
    EXPECT_TRUE(ShellFileOp(FO_RENAME, q(dir / "taken"), q(dir / "Taken")));
    EXPECT_EQ(fixture::names(dir.path()), (QList<QByteArray>{"Taken", "b\xfc\n"}));
    // The one box is the refusal at the second rename.
    EXPECT_EQ(rec->shown.size(), 1);
}

// Failures are gathered into one box at the end, with their count and every path with
// its reason in the details; what could be done is done.
TEST(ShellFileOp, FailuresShowOneBoxWithTheirCount)
{
    // Each case has `present` sources that exist and `missing` ones that do not. For 2 and 3 that
    // makes 5 sources and the summary "3 von 5"; the 1000-missing case checks the count when
    // nothing at all could be copied.
    const struct
    {
        int present, missing;
        QString summary;
    } cases[] = {
        {2, 3, QStringLiteral("3 von 5 Objekten konnten nicht bearbeitet werden.")},
        {0, 1000, QStringLiteral("1000 von 1000 Objekten konnten nicht bearbeitet werden.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        ScopedRecorder rec;
        TempDir dir;
        fixture::makeDir(dir / "dst");
        QString sources;
        QStringList missing;
        // The first `present` indices get files, the rest stay missing and are remembered in
        // source order.
        for (int i = 0; i < c.present + c.missing; ++i) {
            const QByteArray path = dir / ("f" + QByteArray::number(i));
            if (i < c.present)
                fixture::writeFile(path, "x");
            else
                missing.append(q(path));
            // Each path is followed by a NUL, which is how the source list is passed.
            sources += q(path) + QChar(0);
        }
        EXPECT_FALSE(ShellFileOp(FO_COPY, sources, q(dir / "dst")));
        // The sources that existed were still copied.
        EXPECT_EQ(int(fixture::names(dir / "dst").size()), c.present);
        ASSERT_EQ(rec->shown.size(), 1);
        const msg::Message& box = rec->shown.first();
        EXPECT_EQ(box.kind, msg::Kind::Error);
        EXPECT_TRUE(box.text.startsWith(c.summary)) << qPrintable(box.text);
        // The details hold one line per failure, in the same order as the sources.
        const QStringList lines = box.details.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), c.missing);
        for (int i = 0; i < c.missing; ++i)
            EXPECT_EQ(lines[i], u'"' + missing[i] + QStringLiteral("\" wurde nicht gefunden."));
    }
}

// The progress dialog comes up while the operation waits for an answer too, and Escape
// there stops it: the box at the end lists only what was tried.
TEST(ShellFileOp, EscapeInTheProgressDialogStopsARunOfFailures)
{
    // The replace question of the first file takes its time while the window goes on,
    // so that the dialog comes up and gets Escape before the failures begin.
    class SlowAnswers : public MessageRecorder
    {
    public:
        // The replace question is held for 600 ms with qWait, which keeps the event loop running,
        // so the progress dialog can appear and the timer below can press Escape while the
        // question is still open.
        msg::Reply show(const msg::Message& m) override
        {
            if (m.buttons == msg::Buttons::ReplaceSkipCancel) {
                QTest::qWait(600);
                shown.append(m);
                // Skip keeps the old dst/first.
                return {msg::Answer::Skip, false};
            }
            // The other messages, here the final error box, go to the normal recorder.
            return MessageRecorder::show(m);
        }
    };
    auto rec = std::make_shared<SlowAnswers>();
    // Installed as the global handler for this test only; it is removed again after the operation
    // so later tests do not get it.
    msg::setHandler(rec);
    TempDir dir;
    fixture::makeDir(dir / "dst");
    fixture::writeFile(dir / "first", "new");
    fixture::writeFile(dir / "dst/first", "old");
    // The first source collides with dst/first, so it brings up the replace question.
    QString sources = q(dir / "first") + QChar(0);
    // Enough failures that the dialog, brought up to date every 40 ms, is seen a few
    // times before they are through.
    constexpr int missing = 20000;
    for (int i = 0; i < missing; ++i)
        sources += q(dir / ("gone" + QByteArray::number(i))) + QChar(0);
    bool escaped = false;
    // A zero-interval timer fires on every pass of the event loop while ShellFileOp runs and
    // presses Escape on any visible progress dialog.
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                escaped = true;
            }
    });
    escape.start(0);

    EXPECT_FALSE(ShellFileOp(FO_COPY, sources, q(dir / "dst")));
    msg::setHandler(nullptr);
    // The dialog must have been seen and escaped at least once.
    EXPECT_TRUE(escaped);
    // Two boxes: the replace question and the final failure box.
    ASSERT_EQ(rec->shown.size(), 2);
    const msg::Message& box = rec->shown.last();
    EXPECT_EQ(box.kind, msg::Kind::Error);
    // Escape came while the question was open: the operation stopped at its next report,
    // after the first of the 20,000 failures.
    EXPECT_EQ(box.text, u'"' + q(dir / "gone0") + QStringLiteral("\" wurde nicht gefunden."));
    // Skip left the existing file untouched.
    EXPECT_EQ(fixture::readFile(dir / "dst/first"), "old");
}
