#include "explorer/shell/fileoptext.h"
#include "platform/fileoperation.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Answers nothing and stops the operation at the progress report given.
class StoppingObserver : public FileOpObserver
{
public:
    explicit StoppingObserver(int stopAt) : m_stopAt(stopAt) {}
    bool confirmDelete(const QStringList&) override { return true; }
    bool confirmPermanentDelete(const QString&) override { return false; }
    ReplaceChoice askReplace(const QString&, bool, bool&) override { return ReplaceChoice::Skip; }
    void error(const FileOpFailure&) override {}
    bool progress(qint64, qint64, const QString&) override { return ++reports < m_stopAt; }

    int reports = 0;

private:
    const int m_stopAt;
};

} // namespace

// Empty files report no progress while they are copied; the operation still reports
// between them, so a dialog follows and a cancel is heard after the file under way.
TEST(FileOperation, CopiesOfEmptyFilesReportAndCanBeStopped)
{
    TempDir tmp;
    fixture::makeDir(tmp / "src");
    fixture::makeDir(tmp / "dst");
    QStringList sources;
    for (int i = 0; i < 5; ++i) {
        const QByteArray path = tmp / ("src/empty" + QByteArray::number(i));
        fixture::writeFile(path, "");
        sources.append(decodeName(path));
    }
    for (const int stopAt : {1000, 2}) {
        SCOPED_TRACE(stopAt);
        for (const QByteArray& name : fixture::names(tmp / "dst"))
            ASSERT_EQ(::unlink((tmp / "dst/" + name).constData()), 0);
        StoppingObserver observer(stopAt);
        const FileOpResult result =
            runFileOperation(FileOp::Copy, sources, decodeName(tmp / "dst"), observer);
        const int copied = int(fixture::names(tmp / "dst").size());
        if (stopAt > 5) {
            EXPECT_TRUE(result.ok);
            EXPECT_GE(observer.reports, 5);
            EXPECT_EQ(copied, 5);
        } else {
            EXPECT_TRUE(result.cancelled);
            EXPECT_EQ(copied, stopAt); // the file under way completes, no further one starts
        }
    }
}

namespace {

// Records what the operation tells and answers the replace questions from a queue
// (Skip once it is empty); progress false from the report stopAt on.
class RecordingObserver : public FileOpObserver
{
public:
    bool confirmDelete(const QStringList&) override { return true; }
    bool confirmPermanentDelete(const QString&) override
    {
        ++permanentQuestions;
        return permanentAnswer;
    }
    ReplaceChoice askReplace(const QString& target, bool, bool&) override
    {
        questions.append(target);
        if (answers.isEmpty())
            return ReplaceChoice::Skip;
        return answers.takeFirst();
    }
    void error(const FileOpFailure& failure) override { errors.append(fileOpFailureText(failure)); }
    bool progress(qint64, qint64, const QString&) override { return ++reports < stopAt; }

    QList<ReplaceChoice> answers;
    QStringList questions, errors;
    int permanentQuestions = 0;
    bool permanentAnswer = false;
    int reports = 0;
    int stopAt = 1 << 30;
};

QString q(const QByteArray& path)
{
    return decodeName(path);
}

bool isLink(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

// Whether the target lies in the source is decided on the folders themselves, not on
// how the target's path is spelled: a link to the source's own subfolder leads into it.
TEST(FileOperation, FolderIntoItselfThroughALinkIsRefused)
{
    for (const FileOp op : {FileOp::Copy, FileOp::Move}) {
        SCOPED_TRACE(int(op));
        TempDir tmp;
        fixture::makeDir(tmp / "src");
        fixture::makeDir(tmp / "src/sub");
        fixture::writeFile(tmp / "src/sub/file", "f");
        fixture::makeDir(tmp / "other");
        fixture::makeDir(tmp / "dst");
        ASSERT_EQ(::symlink((tmp / "src/sub").constData(), (tmp / "other/lnk").constData()), 0);
        ASSERT_EQ(::symlink("../dst", (tmp / "other/out").constData()), 0);
        ASSERT_EQ(::symlink(tmp.path().constData(), (tmp / "other/up").constData()), 0);

        // Into the link, into a new name below it, and onto the source's own place.
        const struct
        {
            QByteArray target;
            const char* error;
        } refused[] = {
            {tmp / "other/lnk/", "kann nicht in sich selbst"},
            {tmp / "other/lnk/new", "kann nicht in sich selbst"},
            {tmp / "other/up/", "Quelle und Ziel sind gleich"},
        };
        for (const auto& c : refused) {
            SCOPED_TRACE(c.target.constData());
            RecordingObserver observer;
            const FileOpResult result =
                runFileOperation(op, {q(tmp / "src")}, q(c.target), observer);
            EXPECT_FALSE(result.ok);
            ASSERT_EQ(observer.errors.size(), 1);
            EXPECT_TRUE(observer.errors.first().contains(QLatin1String(c.error)))
                << qPrintable(observer.errors.first());
            EXPECT_EQ(fixture::names(tmp / "src/sub"), QList<QByteArray>{"file"});
            EXPECT_EQ(fixture::names(tmp / "src"), QList<QByteArray>{"sub"});
        }

        // A link that leads elsewhere is a folder like any other.
        RecordingObserver observer;
        EXPECT_TRUE(runFileOperation(op, {q(tmp / "src")}, q(tmp / "other/out/"), observer).ok);
        EXPECT_TRUE(observer.errors.isEmpty()) << qPrintable(observer.errors.join(u'\n'));
        EXPECT_EQ(fixture::readFile(tmp / "dst/src/sub/file"), "f");
        EXPECT_EQ(fixture::exists(tmp / "src"), op == FileOp::Copy);
    }
}

// Inside the target folder a source's name is only a name: a link there is replaced
// itself after asking, never followed, and a folder there is never entered or removed.
TEST(FileOperation, ExistingNamesInTheTargetAreReplacedNeverFollowed)
{
    const struct
    {
        FileOp op;
        ReplaceChoice answer;
        bool toTheName; // the target is the file's own name, not the folder
    } cases[] = {
        {FileOp::Copy, ReplaceChoice::Replace, false},
        {FileOp::Move, ReplaceChoice::Replace, false},
        {FileOp::Copy, ReplaceChoice::Skip, false},
        {FileOp::Move, ReplaceChoice::Skip, false},
        {FileOp::Move, ReplaceChoice::Replace, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.op) << " " << int(c.answer) << " " << c.toTheName);
        TempDir tmp;
        fixture::makeDir(tmp / "src");
        fixture::writeFile(tmp / "src/foo.txt", "foo");
        fixture::writeFile(tmp / "src/bar.txt", "bar");
        fixture::makeDir(tmp / "elsewhere");
        fixture::makeDir(tmp / "drop");
        fixture::makeDir(tmp / "drop/bar.txt");
        fixture::writeFile(tmp / "drop/bar.txt/kept", "kept");
        ASSERT_EQ(::symlink((tmp / "elsewhere/").constData(), (tmp / "drop/foo.txt").constData()),
                  0);

        RecordingObserver observer;
        observer.answers = {c.answer, c.answer};
        const QStringList sources =
            c.toTheName ? QStringList{q(tmp / "src/foo.txt")}
                        : QStringList{q(tmp / "src/foo.txt"), q(tmp / "src/bar.txt")};
        const QByteArray target = c.toTheName ? tmp / "drop/foo.txt" : tmp / "drop/";
        const FileOpResult result = runFileOperation(c.op, sources, q(target), observer);

        EXPECT_EQ(observer.questions.size(), sources.size());
        EXPECT_EQ(fixture::names(tmp / "elsewhere"), QList<QByteArray>{});
        EXPECT_EQ(fixture::names(tmp / "drop/bar.txt"), QList<QByteArray>{"kept"});
        EXPECT_EQ(fixture::exists(tmp / "src/bar.txt"), true); // never put in a folder's place
        if (c.answer == ReplaceChoice::Skip) {
            EXPECT_TRUE(result.ok);
            EXPECT_TRUE(isLink(tmp / "drop/foo.txt"));
            EXPECT_TRUE(fixture::exists(tmp / "src/foo.txt"));
            continue;
        }
        EXPECT_FALSE(isLink(tmp / "drop/foo.txt"));
        EXPECT_EQ(fixture::readFile(tmp / "drop/foo.txt"), "foo");
        EXPECT_EQ(fixture::exists(tmp / "src/foo.txt"), c.op == FileOp::Copy);
        if (!c.toTheName) {
            EXPECT_FALSE(result.ok);
            ASSERT_EQ(observer.errors.size(), 1);
            EXPECT_TRUE(observer.errors.first().contains(QLatin1String("ist ein Ordner")))
                << qPrintable(observer.errors.first());
        }
    }
}

// A run of failures reports progress after each, so a dialog follows it and a cancel
// stops it; every failure is told, each source counted once.
TEST(FileOperation, FailuresReportProgressAndCanBeStopped)
{
    TempDir tmp;
    fixture::makeDir(tmp / "dst");
    QStringList missing;
    for (int i = 0; i < 1000; ++i)
        missing.append(q(tmp / ("gone" + QByteArray::number(i))));
    for (const FileOp op : {FileOp::Copy, FileOp::Move, FileOp::Delete}) {
        SCOPED_TRACE(int(op));
        RecordingObserver all;
        FileOpResult result = runFileOperation(op, missing, q(tmp / "dst/"), all);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(all.errors.size(), 1000);
        EXPECT_EQ(result.failedItems, 1000);
        EXPECT_GE(all.reports, 1000);
        EXPECT_TRUE(all.errors.last().contains(missing.last())) << qPrintable(all.errors.last());

        RecordingObserver stopping;
        stopping.stopAt = 20;
        result = runFileOperation(op, missing, q(tmp / "dst/"), stopping);
        EXPECT_TRUE(result.cancelled);
        EXPECT_LE(stopping.errors.size(), 20);
        EXPECT_EQ(stopping.reports, 20);
    }
}

namespace {

// Runs swap once, at the first progress report of the copy.
class SwappingObserver : public RecordingObserver
{
public:
    std::function<void()> swap;
    bool progress(qint64, qint64, const QString&) override
    {
        if (swap)
            std::exchange(swap, nullptr)();
        return true;
    }
};

} // namespace

// A folder the copy created and fills is held open: swapped for a link meanwhile, it
// leads nowhere else; the rest of its files, its subfolders and its mode go into the
// folder itself.
TEST(FileOperation, FolderSwappedForALinkDuringACopyLeadsNowhereElse)
{
    TempDir tmp;
    fixture::makeDir(tmp / "src");
    for (const char* name : {"a", "b", "c", "d"})
        fixture::writeFile(tmp / "src/" + name, name);
    fixture::makeDir(tmp / "src/sub");
    fixture::writeFile(tmp / "src/sub/e", "e");
    ASSERT_EQ(::chmod((tmp / "src").constData(), 0700), 0);
    fixture::makeDir(tmp / "dst");
    fixture::makeDir(tmp / "elsewhere");
    ASSERT_EQ(::chmod((tmp / "elsewhere").constData(), 0755), 0);

    SwappingObserver observer;
    observer.swap = [&] {
        ASSERT_EQ(::rename((tmp / "dst/src").constData(), (tmp / "dst/held").constData()), 0);
        ASSERT_EQ(::symlink((tmp / "elsewhere").constData(), (tmp / "dst/src").constData()), 0);
    };
    EXPECT_TRUE(runFileOperation(FileOp::Copy, {q(tmp / "src")}, q(tmp / "dst/"), observer).ok);
    EXPECT_EQ(fixture::names(tmp / "elsewhere"), QList<QByteArray>{});
    EXPECT_EQ(fixture::names(tmp / "dst/held"), (QList<QByteArray>{"a", "b", "c", "d", "sub"}));
    EXPECT_EQ(fixture::readFile(tmp / "dst/held/sub/e"), "e");
    struct stat st;
    ASSERT_EQ(::stat((tmp / "elsewhere").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((tmp / "dst/held").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A folder met again below itself (a bind mount of its parent inside it, or a file
// system that reports such loops) is reported there instead of copied again, which on
// a real loop would never end.
TEST(FileOperation, FolderThatHoldsItselfIsCopiedOnce)
{
    TempDir tmp;
    fixture::makeDir(tmp / "src");
    fixture::writeFile(tmp / "src/file", "f");
    fixture::makeDir(tmp / "src/sub");
    fixture::makeDir(tmp / "src/sub/loop");
    fixture::makeDir(tmp / "dst");
    if (::mount((tmp / "src").constData(), (tmp / "src/sub/loop").constData(), nullptr, MS_BIND,
                nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not allowed here";
    RecordingObserver observer;
    const FileOpResult result =
        runFileOperation(FileOp::Copy, {q(tmp / "src")}, q(tmp / "dst/"), observer);
    fixture::unmount(tmp / "src/sub/loop");
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(observer.errors.size(), 1);
    EXPECT_TRUE(observer.errors.first().contains(QStringLiteral("enthält sich selbst")))
        << qPrintable(observer.errors.first());
    EXPECT_EQ(fixture::readFile(tmp / "dst/src/file"), "f");
    EXPECT_EQ(fixture::names(tmp / "dst/src/sub"), QList<QByteArray>{});
}

// Files that a paste or drop replaces go to the trash, a file replaced by a link too;
// where no trash can be made, the question whether to delete for good comes once for
// the whole operation, and "no" leaves every file there as it was.
TEST(FileOperation, ReplacedFilesGoToTheTrashOrTheQuestionComesOnce)
{
    for (const FileOp op : {FileOp::Copy, FileOp::Move}) {
        SCOPED_TRACE(int(op));
        TempDir tmp;
        const fixture::EnvVar dataHome("XDG_DATA_HOME", tmp / "data");
        const auto prepare = [&] {
            fixture::removeTree(tmp / "src");
            fixture::makeDir(tmp / "src");
            fixture::writeFile(tmp / "src/a.txt", "new a");
            fixture::writeFile(tmp / "src/b.txt", "new b");
            ASSERT_EQ(::symlink("a.txt", (tmp / "src/l").constData()), 0);
            fixture::removeTree(tmp / "dst");
            fixture::makeDir(tmp / "dst");
            for (const char* name : {"a.txt", "b.txt", "l"})
                fixture::writeFile(tmp / "dst/" + name, QByteArray("old ") + name);
        };
        const QStringList sources{q(tmp / "src/a.txt"), q(tmp / "src/b.txt"), q(tmp / "src/l")};

        prepare();
        RecordingObserver observer;
        observer.answers = {ReplaceChoice::Replace, ReplaceChoice::Replace, ReplaceChoice::Replace};
        EXPECT_TRUE(runFileOperation(op, sources, q(tmp / "dst/"), observer).ok);
        EXPECT_EQ(observer.permanentQuestions, 0);
        EXPECT_EQ(fixture::readFile(tmp / "dst/b.txt"), "new b");
        EXPECT_TRUE(isLink(tmp / "dst/l"));
        for (const char* name : {"a.txt", "b.txt", "l"})
            EXPECT_EQ(fixture::readFile(tmp / "data/Trash/files/" + name), QByteArray("old ") + name);

        // No trash: asked once, answered no.
        prepare();
        fixture::removeTree(tmp / "data/Trash");
        fixture::writeFile(tmp / "data/Trash", "in the way");
        RecordingObserver refusing;
        refusing.answers = {ReplaceChoice::Replace, ReplaceChoice::Replace, ReplaceChoice::Replace};
        EXPECT_FALSE(runFileOperation(op, sources, q(tmp / "dst/"), refusing).ok);
        EXPECT_EQ(refusing.permanentQuestions, 1);
        EXPECT_EQ(refusing.errors.size(), 3);
        for (const char* name : {"a.txt", "b.txt", "l"}) {
            EXPECT_EQ(fixture::readFile(tmp / "dst/" + name), QByteArray("old ") + name);
            EXPECT_TRUE(fixture::exists(tmp / "src/" + name));
        }
        EXPECT_EQ(fixture::names(tmp / "dst"), (QList<QByteArray>{"a.txt", "b.txt", "l"}));
        fixture::removeTree(tmp / "data/Trash");
    }
}
