// A move across file systems as the system calls of the real program show it: no source
// is removed before a sync of the target's file system that began after its copy got
// its name, and the journal that undo needs is on the disk before the first source goes.
#include "testenv.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One line of strace -f output, reduced to what the order depends on.
struct Call
{
    enum Kind
    {
        Placed,       // linkat or a rename gave a copy its name (completed)
        Synced,       // syncfs completed without error
        JournalSync,  // the journal's fdatasync completed without error
        SourceUnlink, // unlink of a path below the sources began
    } kind;
    QByteArray name; // file name (Placed, SourceUnlink)
};

QList<Call> readTrace(const QByteArray& log, const QByteArray& sources)
{
    // strace -f splits a call that another thread interrupts into "NAME(… <unfinished
    // ...>" and "<... NAME resumed>…"; a call has completed where its result is printed.
    static const QRegularExpression placed(
        R"re((?:linkat|renameat2?)\(.*"([^"/]+)"(?:, [A-Z_|]+)?\) = 0)re");
    static const QRegularExpression syncfs(R"re(syncfs\(.*\) = 0|<\.\.\. syncfs resumed>.* = 0)re");
    static const QRegularExpression journal(
        R"re(fdatasync\(\d+<[^>]*last-transfer\.journal>.*\) = 0|<\.\.\. fdatasync resumed>.* = 0)re");
    static const QRegularExpression unlink(R"re(unlink(?:at)?\((?:[^,]*, )?"([^"]+)")re");
    QList<Call> calls;
    QHash<QByteArray, bool> journalCall;   // pid -> its unfinished fdatasync is the journal's
    QHash<QByteArray, QByteArray> placing; // pid -> the name its unfinished link gives
    for (const QByteArray& line : log.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const QByteArray pid = line.left(line.indexOf(' '));
        if (line.contains("fdatasync(") && line.contains("<unfinished"))
            journalCall[pid] = line.contains("last-transfer.journal");
        QRegularExpressionMatch m;
        if ((line.contains("linkat(") || line.contains("renameat")) &&
            line.contains("<unfinished")) {
            const qsizetype end = line.lastIndexOf('"');
            const qsizetype begin = line.lastIndexOf('"', end - 1);
            placing[pid] = line.mid(begin + 1, end - begin - 1);
        } else if ((line.contains("linkat resumed>") || line.contains("renameat2 resumed>") ||
                    line.contains("renameat resumed>")) &&
                   line.endsWith(" = 0")) {
            calls.append(Call{Call::Placed, placing.value(pid)});
        } else if ((m = placed.match(text)).hasMatch()) {
            calls.append(Call{Call::Placed, m.captured(1).toUtf8()});
        } else if (syncfs.match(text).hasMatch()) {
            calls.append(Call{Call::Synced, QByteArray()});
        } else if (journal.match(text).hasMatch() &&
                   (!line.contains("resumed") || journalCall.value(pid))) {
            calls.append(Call{Call::JournalSync, QByteArray()});
        } else if ((m = unlink.match(text)).hasMatch() &&
                   m.captured(1).toUtf8().startsWith(sources)) {
            const QByteArray path = m.captured(1).toUtf8();
            calls.append(Call{Call::SourceUnlink, path.mid(path.lastIndexOf('/') + 1)});
        }
    }
    return calls;
}

class DurableMove : public ::testing::TestWithParam<int>
{
};

TEST_P(DurableMove, EverySourceGoesAfterASyncThatCoversItsCopy)
{
    if (std::system("strace -V > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    TempDir tmp;
    // The sources on a tmpfs of their own, the target in the test folder on the disk.
    const QByteArray mnt = tmp / "mnt";
    const fixture::ScopedTmpfs mounted(mnt, "16m");
    if (!mounted.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";

    QByteArray list;
    // More than one batch: the sync of the first runs while the rest are copied.
    const int files = 2100;
    for (int i = 0; i < files; ++i) {
        const QByteArray name =
            "d" + QByteArray::number(i / 50) + "/f" + QByteArray::number(i) + ".txt";
        fixture::writeFileBelow(mnt + "/", name, QByteArray(100 + i % 97 * 37, char('a' + i % 26)));
        list += mnt + "/" + name + '\0';
    }
    fixture::writeFile(tmp / "list", list);
    fixture::makeDir(tmp / "dst");
    const QByteArray command =
        "strace -f -y -qq -o '" + tmp / "trace" +
        "' -e trace=linkat,renameat,renameat2,syncfs,fdatasync,unlink,unlinkat " TOBRIN_BINARY
        " transfer --move --jobs " +
        QByteArray::number(GetParam()) + " -0 '" + tmp / "dst" + "' < '" + tmp / "list" +
        "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.constData()), 0);

    for (int i = 0; i < files; ++i) {
        const QByteArray name = "f" + QByteArray::number(i) + ".txt";
        EXPECT_EQ(fixture::readFile(tmp / "dst/" + name).size(), 100 + i % 97 * 37)
            << name.constData();
        EXPECT_FALSE(fixture::exists(mnt + "/d" + QByteArray::number(i / 50) + "/" + name))
            << name.constData();
    }
    const QList<Call> calls = readTrace(fixture::readFile(tmp / "trace"), mnt + "/");
    QHash<QByteArray, int> placedAt;
    int lastSync = -1, lastJournalSync = -1, unlinked = 0;
    for (int k = 0; k < calls.size(); ++k) {
        const Call& c = calls[k];
        switch (c.kind) {
        case Call::Placed:
            placedAt[c.name] = k;
            break;
        case Call::Synced:
            lastSync = k;
            break;
        case Call::JournalSync:
            lastJournalSync = k;
            break;
        case Call::SourceUnlink:
            ++unlinked;
            ASSERT_TRUE(placedAt.contains(c.name))
                << c.name.constData() << " removed, never placed";
            EXPECT_GT(lastSync, placedAt[c.name])
                << c.name.constData() << " removed before a sync covered its copy";
            EXPECT_GT(lastJournalSync, placedAt[c.name])
                << c.name.constData() << " removed before the journal was on the disk";
            break;
        }
    }
    EXPECT_EQ(unlinked, files);
}

INSTANTIATE_TEST_SUITE_P(Jobs, DurableMove, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "jobs" + std::to_string(info.param);
                         });

} // namespace
