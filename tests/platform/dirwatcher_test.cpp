/*
 * Tests DirWatcher against real changes in temporary folders: each test turns it on, sets a 50 ms
 * delay so that changes close together are gathered into one changed signal, counts those signals
 * with a QSignalSpy, and reads what was gathered with takeChanges, which also empties it. Most
 * tests turn mount watching off so that mounts made by other tests add no signals. The last test
 * mounts sshfs over the gvfs folder under a private XDG_RUNTIME_DIR and stops its server, so that
 * every read of that folder hangs while the event loop is checked.
 */
#include "platform/dirwatcher.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(DirWatcher, ReportsFolderChangesOnlyAndGathersThem)
{
    TempDir dir;
    platform::DirWatcher watcher;
    watcher.setActive(true);
    watcher.setDelay(50);
    watcher.setWatchMounts(false); // other tests mount file systems meanwhile
    ASSERT_TRUE(watcher.watch(platform::decodeName(dir.path())));
    EXPECT_TRUE(watcher.watch(platform::decodeName(dir.path()))); // twice is fine
    EXPECT_EQ(watcher.watchCount(), 1);
    QSignalSpy changed(&watcher, &platform::DirWatcher::changed);

    // Files are not reported unless setReportFiles is on, so a new file alone must give no signal
    // within 300 ms.
    fixture::writeFile(dir / "file", "x");
    EXPECT_FALSE(changed.wait(300));

    // Two new folders and a rename, all within the delay, must come as exactly one signal; the
    // wait after it proves that no second one follows.
    fixture::makeDir(dir / "a\xe4");
    fixture::makeDir(dir / "b");
    ::rename((dir / "b").constData(), (dir / "c").constData());
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_FALSE(changed.wait(300));
    EXPECT_EQ(changed.count(), 1);
    // Which directories: the one watched, named as it was given (no trailing "/").
    const platform::DirWatcher::Changes changes = watcher.takeChanges();
    EXPECT_FALSE(changes.everything);
    EXPECT_EQ(changes.dirs, QSet<QString>{platform::decodeName(dir.path().chopped(1))});
    // takeChanges hands over what was gathered and leaves nothing behind, so a second call is
    // empty.
    EXPECT_TRUE(watcher.takeChanges().dirs.isEmpty());

    // clear drops every watch, so a folder made afterwards gives no signal.
    watcher.clear();
    fixture::makeDir(dir / "d");
    EXPECT_FALSE(changed.wait(300));
    // A folder that does not exist cannot be watched, and watch reports this with false.
    EXPECT_FALSE(watcher.watch(platform::decodeName(dir / "missing")));
}

TEST(DirWatcher, ReportsVolumesComingAndGoing)
{
    TempDir dir;
    platform::DirWatcher watcher;
    watcher.setActive(true);
    watcher.setDelay(50);
    QSignalSpy changed(&watcher, &platform::DirWatcher::changed);
    // Mount watching is left on here, so both the mount and the unmount must each give a signal.
    if (!fixture::mountTmpfs(dir / "vol", "1m"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    EXPECT_TRUE(changed.wait(2000));
    fixture::unmount(dir / "vol");
    EXPECT_TRUE(changed.wait(2000));
}

TEST(DirWatcher, ReportsFilesByNameWithRenamesPairedWhenAsked)
{
    TempDir dir;
    fixture::makeDir(dir / "sub");
    fixture::writeFile(dir / "old", "x");
    platform::DirWatcher watcher;
    watcher.setActive(true);
    watcher.setDelay(50);
    watcher.setWatchMounts(false);
    // With files reported, each change comes as an entry with its folder, kind and names, on top
    // of the folder set.
    watcher.setReportFiles(true);
    const QString top = platform::decodeName(dir.path().chopped(1));
    ASSERT_TRUE(watcher.watch(top));
    // The subfolder is watched too, so that its deletion can be reported in gone.
    ASSERT_TRUE(watcher.watch(top + QStringLiteral("/sub")));
    QSignalSpy changed(&watcher, &platform::DirWatcher::changed);

    fixture::writeFile(dir / "new", "x");
    ::rename((dir / "old").constData(), (dir / "renamed").constData());
    fixture::removeTree(dir / "sub");
    ASSERT_TRUE(changed.wait(2000));
    // This lets events that arrive after the first signal be gathered before takeChanges.
    QTest::qWait(100);
    const platform::DirWatcher::Changes changes = watcher.takeChanges();
    using E = platform::DirWatcher::EntryChange;
    QStringList seen;
    for (const E& e : changes.entries) {
        EXPECT_EQ(e.dir, top);
        // Each entry becomes the kind's number, the name, '>' and the new name, so a rename from
        // old reads as its number followed by "old>renamed", and a creation as its number followed
        // by "new>".
        seen.append(QString::number(int(e.what)) + e.name + QLatin1Char('>') + e.newName);
    }
    // The deleted folder goes away itself, which does not count as everything.
    EXPECT_FALSE(changes.everything);
    EXPECT_EQ(changes.gone, QSet<QString>{top + QStringLiteral("/sub")});
    EXPECT_TRUE(seen.contains(QString::number(E::Created) + QStringLiteral("new>")));
    EXPECT_TRUE(seen.contains(QString::number(E::Renamed) + QStringLiteral("old>renamed")));
    EXPECT_TRUE(seen.contains(QString::number(E::Removed) + QStringLiteral("sub>")));
    EXPECT_EQ(changes.dirs, QSet<QString>{top});
}

namespace {

// sshfs serving a local folder through sftp-server, standing in for gvfsd-fuse: its
// sftp-server can be stopped, and every read of the mount then hangs as it does when
// a server behind gvfs stops answering.
constexpr const char* StandInSsh = R"(#!/bin/sh
echo $$ > "$PIDFILE"
exec /usr/lib/openssh/sftp-server
)";

} // namespace

// The listing of gio's folder runs beside the event loop: while the FUSE folder
// hangs, the loop turns on, one listing waits and no second one starts; once the
// folder answers again, a share that came meanwhile is reported.
TEST(DirWatcher, HangingShareFolderHoldsNothingUp)
{
    TempDir dir;
    fixture::makeDir(dir / "remote");
    fixture::makeDir(dir / "run");
    fixture::makeDir(dir / "run/gvfs");
    fixture::makeDir(dir / "bin");
    fixture::writeFile(dir / "bin/ssh", StandInSsh);
    ::chmod((dir / "bin/ssh").constData(), 0755);
    fixture::EnvVar pidFile("PIDFILE", dir / "pid");
    fixture::EnvVar runtime("XDG_RUNTIME_DIR", dir / "run");
    const QByteArray mount = dir / "run/gvfs";
    const QByteArray command = "sshfs -o dir_cache=no -o ssh_command=" + (dir / "bin/ssh") +
                               " x:" + (dir / "remote") + " " + mount + " 2>/dev/null";
    if (::access("/usr/lib/openssh/sftp-server", X_OK) != 0 || std::system(command.constData()))
        GTEST_SKIP() << "sshfs with a local sftp-server cannot mount here";
    const pid_t server = fixture::readFile(dir / "pid").trimmed().toInt();
    ASSERT_GT(server, 0);
    // The destructor resumes the server and unmounts, so a failed assertion leaves neither a
    // stopped server nor a hanging mount behind.
    struct Cleanup
    {
        pid_t server;
        QByteArray mount;
        ~Cleanup()
        {
            ::kill(server, SIGCONT);
            std::system(
                ("fusermount3 -u " + mount + " 2>/dev/null || umount -l " + mount + " 2>/dev/null")
                    .constData());
        }
    } cleanup{server, mount};

    platform::DirWatcher watcher;
    watcher.setActive(true);
    watcher.setDelay(50);
    QSignalSpy changed(&watcher, &platform::DirWatcher::changed);
    QElapsedTimer wait;
    wait.start();
    // The first listing must end, for up to 10 s, before the server is stopped, so that the hang
    // starts from a quiet watcher.
    while (watcher.listingShares() && wait.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_FALSE(watcher.listingShares());

    // Once the server is stopped, every read of the mount hangs; the new share folder is then made
    // on the serving side.
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    fixture::makeDir(dir / "remote/smb-share:server=srv,share=neu");
    // Counts this process's threads through /proc/self/task.
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .size();
    };
    const qsizetype before = threads();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QTest::qWait(3500);
    // At 50 ms per tick, 3.5 s give about 70 ticks; more than 20 shows that the event loop kept
    // running during the hang.
    EXPECT_GT(ticks, 20);
    EXPECT_TRUE(watcher.listingShares());
    EXPECT_LE(threads() - before, 1); // the one listing that waits, no more
    changed.clear();
    watcher.takeChanges();

    ASSERT_EQ(::kill(server, SIGCONT), 0);
    wait.restart();
    bool volumes = false;
    // The loop stops at the first gathered change with volumes set, after 10 s, or when 500 ms
    // pass without a signal.
    while (!volumes && wait.elapsed() < 10000 && changed.wait(500))
        volumes = watcher.takeChanges().volumes;
    EXPECT_TRUE(volumes);
    EXPECT_FALSE(watcher.listingShares());
}
