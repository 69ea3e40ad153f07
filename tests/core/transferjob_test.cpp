#include "core/collectionlist.h"
#include "core/transferjob.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>
#include <gtest/gtest.h>

namespace {

QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

class Job : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture::makeDir(src);
        fixture::makeDir(dst);
    }

    QString file(const QByteArray& name, const QByteArray& content = "data")
    {
        fixture::writeFile(src + "/" + name, content);
        return q(src + "/" + name);
    }

    // Applies the job's outcomes to the list the user sees, as the window does, and
    // runs the events until the job has finished.
    TransferResult runAgainst(TransferJob& job, CollectionList& shown)
    {
        TransferResult result;
        QEventLoop loop;
        QObject::connect(&job, &TransferJob::lineTransferred, &shown,
                         [&shown](const QString& line) { shown.takeTransferred(line); });
        QObject::connect(&job, &TransferJob::lineFailed, &shown,
                         [&shown](const QString& line, const QString& reason) {
                             shown.markFailed(line, reason);
                         });
        QObject::connect(&job, &TransferJob::finished, &loop,
                         [&](const TransferResult& r) {
                             result = r;
                             loop.quit();
                         });
        job.start();
        loop.exec();
        return result;
    }

    TempDir tmp;
    QByteArray src = tmp / "src";
    QByteArray dst = tmp / "dst";
};

} // namespace

// The user edits the list between two files while the job runs; each edit is applied to
// the list at once, the job works on as it started: every line of the snapshot is tried
// exactly once, lines added meanwhile are left for later, and the list ends with
// exactly the lines added and the failed lines the user kept.
TEST_F(Job, EditsDuringTheRunNeverDisturbIt)
{
    const QStringList snapshot{file("a"), q(src + "/b-missing"), file("c"), file("d"),
                               file("e"), file("f")};
    const QString n1 = file("n1"), n2 = file("n2");
    CollectionList shown;
    shown.appendBatch(snapshot);
    const auto rowOf = [&shown](const QString& line) {
        for (int row = 0; row < shown.count(); ++row)
            if (shown.line(row) == line)
                return row;
        return -1;
    };
    // One edit after each of the first files, made on this thread while the job waits.
    const std::function<void()> edits[] = {
        [&] { shown.appendBatch({n1}); },                  // add a line
        [&] { shown.removeRows(QList<int>{rowOf(snapshot[1])}); }, // the failed line above
        [&] { shown.removeRows(QList<int>{rowOf(snapshot[3])}); }, // the next line
        [&] { shown.appendBatch({snapshot[4], n2}); },     // a loaded list
    };
    TransferJob job(snapshot, q(dst), {});
    int done = 0;
    QSemaphore edited;
    QObject::connect(&job, &TransferJob::fileDone, &shown, [&] {
        if (done < int(std::size(edits)))
            edits[done]();
        ++done;
        edited.release();
    });
    job.setPacer([&] { edited.acquire(); });

    const TransferResult r = runAgainst(job, shown);
    EXPECT_EQ(done, 6);
    EXPECT_EQ(r.transferred, 5);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(shown.lines(), (QStringList{n1, n2}));
    EXPECT_EQ(fixture::names(dst), (QList<QByteArray>{"a", "c", "d", "e", "f"}));
}

// Cancel from this thread while the job copies a large file: the file stops within,
// fails and stays listed, nothing of it is left at the target, no later line starts.
TEST_F(Job, CancelWithinALargeFile)
{
    const QString big = file("big", QByteArray(48 << 20, 'x'));
    const QString after = file("after");
    CollectionList shown;
    shown.appendBatch({big, after});
    TransferJob job({big, after}, q(dst), {});
    // The job waits until this thread has seen the first progress and cancelled.
    QObject::connect(
        &job, &TransferJob::fileProgress, &shown,
        [&](qint64 done, qint64 total) {
            if (done < total)
                job.cancel();
        },
        Qt::BlockingQueuedConnection);
    const TransferResult r = runAgainst(job, shown);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.transferred, 0);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(shown.lines(), (QStringList{big, after}));
    EXPECT_EQ(shown.failureReason(big), QStringLiteral("Abgebrochen"));
    EXPECT_TRUE(fixture::names(dst).isEmpty());
}

// A question blocks only the job: the window answers it when it gets to it, and a job
// cancelled while it waits for the answer replaces nothing.
TEST_F(Job, QuestionsWaitForTheAnswer)
{
    const fixture::EnvVar data("XDG_DATA_HOME", tmp / "data");
    fixture::makeDir(tmp / "data");
    fixture::writeFile(tmp / "data/Trash", "no trash here");
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        fixture::writeFile(dst + "/r", "old");
        const QString r = file("r", "new");
        CollectionList shown;
        shown.appendBatch({r});
        TransferJob job({r}, q(dst), {});
        int asked = 0;
        QObject::connect(&job, &TransferJob::replaceWithoutTrashAsked, &shown,
                         [&](const QString& line) {
                             EXPECT_EQ(line, r);
                             ++asked;
                             job.answerReplaceWithoutTrash(answer);
                         });
        const TransferResult result = runAgainst(job, shown);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(result.transferred, answer ? 1 : 0);
        EXPECT_EQ(fixture::readFile(dst + "/r"), answer ? "new" : "old");
    }
}
