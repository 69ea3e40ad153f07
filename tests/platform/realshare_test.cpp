#include "core/desktopfailuretext.h"
#include "core/netdriveautostarttexts.h"
// Network drives against a real sftp server through gvfs (and sshfs, and Samba where
// it is there). tests/net/realshare.sh sets the server up and runs these as the
// server's throw-away user; anywhere else they are skipped.
#include "core/collectionlist.h"
#include "core/transferengine.h"
#include "everylinehooks.h"
#include "platform/desktop.h"
#include "platform/dirwatcher.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/netconnections.h"
#include "platform/sharemount.h"
#include "platform/volumes.h"
#include "realshare.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

// Two connections to one server (with and without the user in the URL, each naming
// its own folder) get their own drive and folder; a share mounted outside Tobrin gets
// a drive without a second mount; disconnecting one leaves the other; the share's
// files go below "S_ 127.0.0.1" with keep-structure; an sshfs mount of ours is offered
// and unmounted with fusermount3.
TEST_F(RealShare, ConnectionsPerLocationOnARealServer)
{
    const QString docs = m_sftp + m_srv + QStringLiteral("/docs");
    const QString small = QStringLiteral("sftp://127.0.0.1:%1%2/small").arg(m_port).arg(m_srv);
    DesktopFailure error;
    ASSERT_TRUE(connectShare(QStringLiteral("S:"), docs, true, netDriveAutostartTexts(), &error))
        << qPrintable(desktopFailureText(error));
    ASSERT_TRUE(connectShare(QStringLiteral("T:"), small, false, netDriveAutostartTexts(), &error))
        << qPrintable(desktopFailureText(error));
    std::vector<NetShare> shares = gvfsShares();
    const auto find = [&](const QString& drive) -> NetShare {
        for (const NetShare& s : gvfsShares())
            if (s.drive == drive)
                return s;
        return {};
    };
    const NetShare s = find(QStringLiteral("S:")), t = find(QStringLiteral("T:"));
    ASSERT_FALSE(s.mountPoint.isEmpty());
    ASSERT_FALSE(t.mountPoint.isEmpty());
    EXPECT_NE(s.mountPoint, t.mountPoint);
    EXPECT_TRUE(exists(s.path + QStringLiteral("/liesmich.txt"))) << qPrintable(s.path);
    EXPECT_TRUE(exists(t.path + QStringLiteral("/d00/f0000.dat"))) << qPrintable(t.path);

    // The free-space pass asks a share's files eight at a time, and adds up the same.
    {
        CollectionList many;
        qint64 bytes = 0;
        QStringList lines;
        for (int d = 0; d < 20; ++d)
            for (int f = 0; f < 100; f += 7) {
                const QString line = t.path + QStringLiteral("/d%1/f%2.dat")
                                                  .arg(d, 2, 10, QLatin1Char('0'))
                                                  .arg(d * 100 + f, 4, 10, QLatin1Char('0'));
                FileInfo info;
                ASSERT_TRUE(statPath(line, info)) << qPrintable(line);
                bytes += info.size;
                lines.append(line);
            }
        many.appendBatch(lines);
        EXPECT_EQ(checkFreeSpace(many, decodeName(m_tmp / "")).totalBytes, bytes);
    }

    // Keep-structure from the share: below its readable name, not gio's folder name.
    TempDir target;
    CollectionList list;
    list.appendBatch({s.path + QStringLiteral("/liesmich.txt")});
    TransferOptions options;
    options.keepStructure = true;
    EveryLineHooks hooks;
    EXPECT_EQ(Uebertragen(list, decodeName(target / "out") + QLatin1Char('/'), options, hooks)
                  .transferred,
              1);
    EXPECT_EQ(
        fixture::readFile(target / "out/S_ 127.0.0.1" + encodeName(m_srv) + "/docs/liesmich.txt"),
        "Freigabe-Test\n");

    // T: goes; S: stays with its entry.
    ASSERT_TRUE(disconnectShare(t, &error)) << qPrintable(desktopFailureText(error));
    EXPECT_FALSE(exists(t.mountPoint));
    EXPECT_TRUE(exists(s.path));
    ASSERT_EQ(netConnections().size(), 1u);
    EXPECT_TRUE(exists(autostartEntryPath(QStringLiteral("S:"))));

    // Mounted by someone else (the desktop): watched, and given a drive without a mount.
    DirWatcher watcher;
    watcher.setActive(true);
    watcher.setDelay(20);
    QSignalSpy changed(&watcher, &DirWatcher::changed);
    // A share mounted before the watcher's first look would count as already there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.sharesKnown(); }, 5000));
    ASSERT_TRUE(mountNetworkShare(QStringLiteral("sftp://127.0.0.1:%1/").arg(m_port), &error))
        << qPrintable(desktopFailureText(error));
    // gvfs shows the folder a moment after gio returned; the watcher tells within
    // its next look (once a second).
    QString outside;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            outside = mountedFolderFor(QStringLiteral("sftp://127.0.0.1:%1/").arg(m_port));
            return !outside.isEmpty();
        },
        5000));
    ASSERT_TRUE(!changed.isEmpty() || changed.wait(3000));
    EXPECT_TRUE(watcher.takeChanges().volumes);
    const QString browsed = shareUrlForFolder(outside + m_srv);
    ASSERT_TRUE(
        connectShare(QStringLiteral("U:"), browsed, false, netDriveAutostartTexts(), &error))
        << qPrintable(desktopFailureText(error));
    EXPECT_EQ(find(QStringLiteral("U:")).path, outside + m_srv);
    ASSERT_TRUE(disconnectShare(find(QStringLiteral("U:")), &error))
        << qPrintable(desktopFailureText(error));
    ASSERT_TRUE(disconnectShare(find(QStringLiteral("S:")), &error))
        << qPrintable(desktopFailureText(error));
    EXPECT_TRUE(netConnections().empty());

    // The sshfs mount: offered, and gone with fusermount3.
    NetShare fuse;
    for (const NetShare& d : disconnectableShares())
        if (d.mountPoint == m_sshfs)
            fuse = d;
    ASSERT_TRUE(fuse.fuse) << qPrintable(m_sshfs);
    ASSERT_TRUE(disconnectShare(fuse, &error)) << qPrintable(desktopFailureText(error));
    EXPECT_NE(volumeForPath(m_sshfs).mountPoint, m_sshfs);
}

// A server that accepts and never answers: the mount runs in the background and
// Abbrechen ends it at once.
TEST_F(RealShare, CancelWhileTheServerSaysNothing)
{
    ShareMount mount;
    QSignalSpy finished(&mount, &ShareMount::finished);
    mount.start(m_silent);
    QTest::qWait(500);
    EXPECT_TRUE(mount.running());
    QElapsedTimer timer;
    timer.start();
    mount.cancel();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(mountedFolderFor(m_silent).isEmpty());
}

// Samba asks for user, domain and password even for its guest share: answered from the
// login, or with a guest login.
TEST_F(RealShare, SambaLoginAndGuest)
{
    if (m_smb.isEmpty())
        GTEST_SKIP() << "no Samba server (install samba)";
    ShareMount mount;
    int asked = 0;
    QObject::connect(&mount, &ShareMount::needCredentials, &mount,
                     [&](const QString&, const QString&, const QString&, bool retry) {
                         ++asked;
                         ShareCredentials c;
                         c.user = m_user;
                         c.password = retry ? QStringLiteral("Geheim-123") : QStringLiteral("x");
                         mount.answer(c);
                     });
    QSignalSpy finished(&mount, &ShareMount::finished);
    mount.start(QStringLiteral("smb://%1/priv").arg(m_smb));
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished[0][0].toBool())
        << qPrintable(desktopFailureText(finished[0][1].value<DesktopFailure>()));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(exists(mount.folder() + QStringLiteral("/docs/liesmich.txt")));
    DesktopFailure error;
    EXPECT_TRUE(unmountNetworkShare(mount.folder(), &error))
        << qPrintable(desktopFailureText(error));

    ShareMount guest;
    QSignalSpy done(&guest, &ShareMount::finished);
    ShareCredentials anonymous;
    anonymous.anonymous = true;
    guest.start(QStringLiteral("smb://%1/pub").arg(m_smb), anonymous);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done[0][0].toBool())
        << qPrintable(desktopFailureText(done[0][1].value<DesktopFailure>()));
    EXPECT_TRUE(unmountNetworkShare(guest.folder(), &error))
        << qPrintable(desktopFailureText(error));
}
