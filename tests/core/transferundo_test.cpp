#include "core/collectionlist.h"
#include "core/transferengine.h"
#include "core/transferjournal.h"
#include "core/transferundo.h"
#include "platform/namecodec.h"
#include "platform/trash.h"
#include "testenv.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using fixture::statOf;

QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

struct Hooks : TransferHooks
{
    void afterFile() override
    {
        if (onAfterFile)
            onAfterFile(++files);
    }
    int files = 0;
    std::function<void(int)> onAfterFile;
};

// The journal, the trash and the files of each test in a folder of its own, on one file
// system.
class Undo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture::makeDir(src.chopped(1));
        fixture::makeDir(dst.chopped(1));
    }

    // Writes src/name (parents included) and returns its full path.
    QString source(const QByteArray& name, const QByteArray& content)
    {
        fixture::writeFileBelow(src, name, content);
        return q(src + name);
    }

    // One run with its journal, as the window and the command line do it.
    TransferResult transfer(const QStringList& lines, TransferOptions options = {},
                            const QByteArray& target = {})
    {
        CollectionList list;
        list.appendBatch(lines);
        TransferJournal journal;
        options.journal = &journal;
        Hooks hooks;
        const TransferResult r =
            Uebertragen(list, q(target.isEmpty() ? dst : target), options, hooks);
        journal.finish();
        EXPECT_FALSE(journal.failed()) << journal.errorText().toStdString();
        return r;
    }

    QByteArray journalPath() const { return tmp / "state/tobrin/last-transfer.journal"; }

    TempDir tmp;
    fixture::EnvVar state{"XDG_STATE_HOME", tmp / "state"};
    fixture::EnvVar data{"XDG_DATA_HOME", tmp / "data"};
    QByteArray src = tmp / "src/";
    QByteArray dst = tmp / "dst/";
};

} // namespace

// A copy is taken back by removing the copies, a move (keeping the structure) by moving
// each file back, into its folder made anew where it vanished. Afterwards the journal is
// gone: a second undo has nothing to do.
TEST_F(Undo, CopyAndMoveAreTakenBack)
{
    const QString a = source("a.txt", "alpha"), b = source("deep/b.txt", "beta");
    ASSERT_EQ(transfer({a, b}).transferred, 2);
    ASSERT_EQ(statOf(journalPath()).st_mode & 0777, 0600u);
    EXPECT_EQ(statOf(tmp / "state/tobrin").st_mode & 07777, 0700u);

    UndoResult r = undoLastTransfer();
    EXPECT_TRUE(r.complete()) << r.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.summaryLines(),
              QStringList{QStringLiteral("2 Dateien rückgängig gemacht, 0 übersprungen")});
    EXPECT_TRUE(fixture::names(dst).isEmpty());
    EXPECT_EQ(fixture::readFile(src + "a.txt"), "alpha");
    EXPECT_EQ(fixture::readFile(src + "deep/b.txt"), "beta");
    EXPECT_FALSE(fixture::exists(journalPath()));

    const struct stat before = statOf(src + "deep/b.txt");
    ::chmod((src + "deep/b.txt").constData(), 0444);
    ASSERT_EQ(transfer({a, b}, {.copy = false, .keepStructure = true}).transferred, 2);
    ASSERT_EQ(::rmdir((src + "deep").constData()), 0); // the move emptied it
    r = undoLastTransfer();
    EXPECT_TRUE(r.complete()) << r.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.undone, 2);
    EXPECT_EQ(fixture::readFile(src + "a.txt"), "alpha");
    EXPECT_EQ(fixture::readFile(src + "deep/b.txt"), "beta");
    EXPECT_EQ(statOf(src + "deep/b.txt").st_ino, before.st_ino); // renamed back, not copied
    EXPECT_EQ(statOf(src + "deep/b.txt").st_mode & 07777, 0444u);
    EXPECT_FALSE(fixture::exists(dst + src.mid(1) + "a.txt"));

    r = undoLastTransfer();
    EXPECT_TRUE(r.nothingToUndo);
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(r.summaryLines(), QStringList{QStringLiteral("Nichts rückgängig zu machen")});
    EXPECT_EQ(fixture::readFile(src + "a.txt"), "alpha");
}

// A move between two file systems is a copy and a removal: its undo is one too, and the
// file comes back with its content, mode and time.
TEST_F(Undo, MoveAcrossFileSystems)
{
    if (!fixture::exists("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm here";
    TempDir other("/dev/shm/");
    if (statOf(other.path()).st_dev == statOf(dst).st_dev)
        GTEST_SKIP() << "/dev/shm is on the test folder's file system";
    fixture::writeFile(other / "far.txt", "far away");
    ::chmod((other / "far.txt").constData(), 0640);
    const struct stat before = statOf(other / "far.txt");
    ASSERT_EQ(transfer({q(other / "far.txt")}, {.copy = false}).transferred, 1);
    ASSERT_FALSE(fixture::exists(other / "far.txt"));

    const UndoResult r = undoLastTransfer();
    EXPECT_TRUE(r.complete()) << r.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.undone, 1);
    EXPECT_EQ(fixture::readFile(other / "far.txt"), "far away");
    EXPECT_EQ(statOf(other / "far.txt").st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(other / "far.txt").st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_FALSE(fixture::exists(dst + "far.txt"));
}

// A file that is not the one the run left at the target any more, and one whose source
// path is taken again, stay where they are and are named with their reason; the others
// of the run are undone all the same.
TEST_F(Undo, ChangedTargetsAndTakenSourcesAreLeftAlone)
{
    const QStringList lines = {source("grown.txt", "1234"),  source("swapped.txt", "1234"),
                               source("linked.txt", "1234"), source("taken.txt", "1234"),
                               source("gone.txt", "1234"),   source("fine.txt", "1234")};
    ASSERT_EQ(transfer(lines, {.copy = false}).transferred, 6);

    fixture::writeFile(dst + "grown.txt", "12345");
    // The same size and time, but another file.
    const struct stat swapped = statOf(dst + "swapped.txt");
    fixture::writeFile(tmp / "other", "abcd");
    const struct timespec times[2] = {swapped.st_atim, swapped.st_mtim};
    ::utimensat(AT_FDCWD, (tmp / "other").constData(), times, 0);
    ::rename((tmp / "other").constData(), (dst + "swapped.txt").constData());
    // A link that leads to the very file the run left there.
    ::rename((dst + "linked.txt").constData(), (tmp / "linked-real").constData());
    ::symlink((tmp / "linked-real").constData(), (dst + "linked.txt").constData());
    fixture::writeFile(src + "taken.txt", "new one");
    ::unlink((dst + "gone.txt").constData());

    const UndoResult r = undoLastTransfer();
    EXPECT_EQ(r.undone, 1);
    EXPECT_EQ(r.skipped, 5);
    EXPECT_FALSE(r.complete());
    const QString d = q(dst);
    EXPECT_EQ(r.problems,
              (QStringList{d + QStringLiteral("gone.txt ist nicht mehr da"),
                           lines[3] + QStringLiteral(" ist inzwischen belegt; ") + d +
                               QStringLiteral("taken.txt bleibt"),
                           d + QStringLiteral("linked.txt wurde seit der Übertragung verändert "
                                              "und bleibt"),
                           d + QStringLiteral("swapped.txt wurde seit der Übertragung verändert "
                                              "und bleibt"),
                           d + QStringLiteral("grown.txt wurde seit der Übertragung verändert "
                                              "und bleibt")}));
    EXPECT_EQ(r.summaryLines(),
              QStringList{QStringLiteral("1 Datei rückgängig gemacht, 5 übersprungen")});
    EXPECT_EQ(fixture::readFile(src + "fine.txt"), "1234");
    EXPECT_EQ(fixture::readFile(src + "taken.txt"), "new one");
    EXPECT_EQ(fixture::readFile(dst + "taken.txt"), "1234");
    EXPECT_EQ(fixture::readFile(dst + "grown.txt"), "12345");
    EXPECT_EQ(fixture::readFile(dst + "swapped.txt"), "abcd");
    EXPECT_TRUE(S_ISLNK(statOf(dst + "linked.txt").st_mode));
    for (const char* name : {"grown.txt", "swapped.txt", "linked.txt", "gone.txt"})
        EXPECT_FALSE(fixture::exists(src + name)) << name;
    EXPECT_FALSE(fixture::exists(journalPath()));
}

// The copy of a source that was deleted since is the only one left: it stays.
TEST_F(Undo, ACopyWhoseSourceIsGoneStays)
{
    const QString kept = source("kept.txt", "k"), lost = source("lost.txt", "l");
    ASSERT_EQ(transfer({kept, lost}).transferred, 2);
    ::unlink((src + "lost.txt").constData());
    const UndoResult r = undoLastTransfer();
    EXPECT_EQ(r.problems, QStringList{QStringLiteral("Die Quelle ") + lost +
                                      QStringLiteral(" ist nicht mehr da; die Kopie ") +
                                      q(dst + "lost.txt") + QStringLiteral(" bleibt")});
    EXPECT_EQ(fixture::readFile(dst + "lost.txt"), "l");
    EXPECT_FALSE(fixture::exists(dst + "kept.txt"));
}

// A run that was killed after its second file leaves a journal without end mark; the
// undo takes back what it did and says that it was cut off.
TEST_F(Undo, AKilledRunIsUndoneAsFarAsItGot)
{
    const QStringList lines = {source("1.txt", "one"), source("2.txt", "two"),
                               source("3.txt", "three")};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);
        CollectionList list;
        list.appendBatch(lines);
        TransferJournal journal;
        TransferOptions options;
        options.copy = false;
        options.journal = &journal;
        Hooks hooks;
        hooks.onAfterFile = [](int files) {
            if (files == 2)
                ::_exit(0);
        };
        Uebertragen(list, q(dst), options, hooks);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(fixture::names(dst), (QList<QByteArray>{"1.txt", "2.txt"}));
    EXPECT_FALSE(fixture::readFile(journalPath()).endsWith("end\n"));

    const UndoResult r = undoLastTransfer();
    EXPECT_TRUE(r.complete()) << r.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(r.runFinished);
    EXPECT_EQ(r.summaryLines(),
              (QStringList{QStringLiteral("2 Dateien rückgängig gemacht, 0 übersprungen"),
                           QStringLiteral("Die Übertragung war nicht zu Ende gekommen; "
                                          "rückgängig gemacht ist, was sie bis dahin übertragen "
                                          "hatte.")}));
    EXPECT_TRUE(fixture::names(dst).isEmpty());
    EXPECT_EQ(fixture::names(src), (QList<QByteArray>{"1.txt", "2.txt", "3.txt"}));

    // A journal cut inside its last entry: that entry is lost, the one before is undone.
    ASSERT_EQ(transfer({lines[0], lines[1]}).transferred, 2);
    const QByteArray text = fixture::readFile(journalPath());
    fixture::writeFile(journalPath(), text.left(text.indexOf(q(dst + "2.txt").toUtf8())));
    const UndoResult cut = undoLastTransfer();
    EXPECT_EQ(cut.undone, 1);
    EXPECT_EQ(cut.problems, QStringList{QStringLiteral("1 Eintrag des Journals ist unlesbar")});
    EXPECT_EQ(fixture::names(dst), QList<QByteArray>{"2.txt"});
}

// Only a run that put a file in place replaces the last undo: one that transferred
// nothing leaves it for the user.
TEST_F(Undo, ARunThatTransfersNothingKeepsTheLastUndo)
{
    const QString a = source("a.txt", "a");
    ASSERT_EQ(transfer({a}).transferred, 1);
    EXPECT_EQ(transfer({q(src + "missing.txt")}).transferred, 0);
    EXPECT_EQ(transfer({a}, {.noOverwrite = true}).transferred, 0);
    const UndoResult r = undoLastTransfer();
    EXPECT_EQ(r.undone, 1);
    EXPECT_FALSE(fixture::exists(dst + "a.txt"));
}

// Neither a link planted in the journal's place nor one in place of its folder is
// written through; the undo does not read through the one nor remove it.
TEST_F(Undo, PlantedLinksAreNotFollowed)
{
    fixture::writeFile(tmp / "victim", "victim");
    fixture::makeDir(tmp / "state");
    fixture::makeDir(tmp / "state/tobrin");
    ::chmod((tmp / "state/tobrin").constData(), 0755);
    ASSERT_EQ(::symlink((tmp / "victim").constData(), journalPath().constData()), 0);

    const UndoResult refused = undoLastTransfer();
    EXPECT_FALSE(refused.complete());
    EXPECT_FALSE(refused.nothingToUndo);
    EXPECT_TRUE(refused.problems.value(0).startsWith(QStringLiteral("Das Journal ") +
                                                     q(journalPath()) +
                                                     QStringLiteral(" kann nicht gelesen werden")));
    EXPECT_TRUE(S_ISLNK(statOf(journalPath()).st_mode));

    ASSERT_EQ(transfer({source("a.txt", "a")}).transferred, 1);
    EXPECT_EQ(fixture::readFile(tmp / "victim"), "victim");
    EXPECT_TRUE(S_ISREG(statOf(journalPath()).st_mode));
    EXPECT_EQ(statOf(tmp / "state/tobrin").st_mode & 07777, 0700u);
    EXPECT_EQ(undoLastTransfer().undone, 1);

    // The folder itself a link to another one: nothing is written there, and the run
    // says once that it has no journal.
    fixture::removeTree(tmp / "state/tobrin");
    fixture::makeDir(tmp / "elsewhere");
    ASSERT_EQ(::symlink((tmp / "elsewhere").constData(), (tmp / "state/tobrin").constData()), 0);
    CollectionList list;
    list.appendBatch({source("b.txt", "b"), source("c.txt", "c")});
    TransferJournal journal;
    TransferOptions options;
    options.journal = &journal;
    Hooks hooks;
    EXPECT_EQ(Uebertragen(list, q(dst), options, hooks).transferred, 2);
    journal.finish();
    EXPECT_TRUE(journal.failed());
    EXPECT_TRUE(
        journal.errorText().startsWith(QStringLiteral("Journal kann nicht geschrieben werden: ") +
                                       q(journalPath()) + QStringLiteral(": ")));
    EXPECT_TRUE(fixture::names(tmp / "elsewhere").isEmpty());
}

// Names with line breaks and bytes that are not UTF-8 go through the journal and back.
TEST_F(Undo, AwkwardNamesAreUndone)
{
    QStringList lines;
    for (const QByteArray& name : fixture::awkwardNames())
        lines.append(source(name, name));
    ASSERT_EQ(transfer(lines, {.copy = false}).transferred, lines.size());
    const ParsedJournal journal = parseTransferJournal(fixture::readFile(journalPath()));
    ASSERT_EQ(journal.entries.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(platform::encodeName(journal.entries[i].source), platform::encodeName(lines[i]));

    const UndoResult r = undoLastTransfer();
    EXPECT_TRUE(r.complete()) << r.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fixture::names(dst).isEmpty());
    for (const QByteArray& name : fixture::awkwardNames())
        EXPECT_EQ(fixture::readFile(src + name), name);
}

// A file that the run replaced (and put into the trash) takes its place again once the
// new one is undone; its entry leaves the trash with its .trashinfo.
TEST_F(Undo, AReplacedFileComesBackFromTheTrash)
{
    const QString s = source("r.txt", "new");
    fixture::writeFile(dst + "r.txt", "old");
    // What a run that replaces puts in place, done by hand.
    QString trashed;
    ASSERT_TRUE(platform::moveToTrash(q(dst + "r.txt"), &trashed));
    ASSERT_EQ(::link((src + "r.txt").constData(), (dst + "r.txt").constData()), 0);
    ASSERT_EQ(::unlink((src + "r.txt").constData()), 0);
    const struct stat st = statOf(dst + "r.txt");
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Moved;
    entry.source = s;
    entry.target = q(dst + "r.txt");
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    entry.size = st.st_size;
    entry.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    entry.trashedFile = trashed;
    {
        TransferJournal journal;
        ASSERT_TRUE(journal.record(entry));
    }

    const UndoResult r = undoLastTransfer();
    EXPECT_TRUE(r.complete()) << r.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fixture::readFile(src + "r.txt"), "new");
    EXPECT_EQ(fixture::readFile(dst + "r.txt"), "old");
    EXPECT_TRUE(fixture::names(tmp / "data/Trash/files").isEmpty());
    EXPECT_TRUE(fixture::names(tmp / "data/Trash/info").isEmpty());
}

// A journal that names a path with a ".." step (no run writes one) leaves the file it
// leads to alone, even when that file is just the one the entry describes.
TEST_F(Undo, AnEntryWithDotDotStepsIsLeftAlone)
{
    fixture::writeFile(tmp / "victim", "victim");
    const struct stat st = statOf(tmp / "victim");
    JournalEntry entry;
    entry.source = source("v", "v");
    entry.target = q(dst + "../victim");
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    entry.size = st.st_size;
    entry.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    {
        TransferJournal journal;
        ASSERT_TRUE(journal.record(entry));
    }
    const UndoResult r = undoLastTransfer();
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.problems, QStringList{QStringLiteral("Ein Eintrag des Journals nennt keinen "
                                                     "gültigen Pfad: ") +
                                      entry.target});
    EXPECT_EQ(fixture::readFile(tmp / "victim"), "victim");
}

// The whole collector's run taken back through the engine: a copy under a numbered
// name, a copy that replaced a file (it comes back out of the trash), and moves onto
// the same bytes (their sources come back, the files there stay).
TEST_F(Undo, NumberedReplacedAndIdenticalFilesOfARealRun)
{
    const QString a1 = source("cam1/IMG.jpg", "camera 1");
    const QString a2 = source("cam2/IMG.jpg", "camera 2");
    const QString r = source("r.txt", "new r");
    fixture::writeFile(dst + "r.txt", "old r");
    TransferOptions options;
    options.renameSameNames = true;
    EXPECT_EQ(transfer({a1, a2}, options).renamed, 1);
    EXPECT_EQ(transfer({r}).transferred, 1); // replaces: the journal of this run only
    EXPECT_EQ(fixture::names(tmp / "data/Trash/files"), QList<QByteArray>{"r.txt"});
    UndoResult undone = undoLastTransfer();
    EXPECT_TRUE(undone.complete()) << undone.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fixture::readFile(dst + "r.txt"), "old r");
    EXPECT_TRUE(fixture::names(tmp / "data/Trash/files").isEmpty());

    // Moved onto themselves: the sources come back, the files there stay.
    options.copy = false;
    EXPECT_EQ(transfer({a1, a2}, options).identical, 2);
    EXPECT_FALSE(fixture::exists(src + "cam1/IMG.jpg"));
    undone = undoLastTransfer();
    EXPECT_TRUE(undone.complete()) << undone.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fixture::readFile(src + "cam1/IMG.jpg"), "camera 1");
    EXPECT_EQ(fixture::readFile(src + "cam2/IMG.jpg"), "camera 2");
    EXPECT_EQ(fixture::readFile(dst + "IMG (2).jpg"), "camera 2");

    // Numbered copies taken back: the numbered one by its own name.
    ::unlink((dst + "IMG.jpg").constData());
    ::unlink((dst + "IMG (2).jpg").constData());
    options.copy = true;
    EXPECT_EQ(transfer({a2}, options).renamed, 0);
    EXPECT_EQ(transfer({a1}, options).renamed, 1);
    undone = undoLastTransfer();
    EXPECT_TRUE(undone.complete()) << undone.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fixture::names(dst), (QList<QByteArray>{"IMG.jpg", "r.txt"}));
    EXPECT_EQ(fixture::readFile(dst + "IMG.jpg"), "camera 2");
}
