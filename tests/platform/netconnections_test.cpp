#include "core/desktopfailuretext.h"
#include "core/netdriveautostarttexts.h"
#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/netconnections.h"
#include "platform/volumes.h"
#include "standins.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// A stand-in gio that records each call as one line of NUL-terminated arguments, in a
// configuration folder of the test's own.
class NetConnect : public ::testing::Test, protected StandIns
{
protected:
    void SetUp() override
    {
        fixture::makeDir(m_config);
        install("gio", "#!/bin/sh\n"
                       "printf '%s\\0' \"$@\" >> \"$RECORD\"\n"
                       "echo >> \"$RECORD\"\n");
    }
    QList<QByteArray> calls() const
    {
        QList<QByteArray> out;
        if (fixture::exists(m_tmp / "record"))
            for (const QByteArray& line : fixture::readFile(m_tmp / "record").split('\n'))
                if (!line.isEmpty())
                    out.append(line);
        return out;
    }
    // Waits up to ten seconds for a detached program's call.
    QList<QByteArray> waitForCalls(int count) const
    {
        QElapsedTimer timer;
        timer.start();
        while (calls().size() < count && timer.elapsed() < 10000)
            QThread::msleep(20);
        return calls();
    }

    QByteArray m_config = m_tmp / "config";
    fixture::EnvVar m_configHome{"XDG_CONFIG_HOME", m_tmp / "config"};
};

} // namespace

// The record is read line by line; only "X:<tab>URL" lines we could have written count:
// a letter drive, a URL without control characters (a planted carriage return or
// escape would reach the autostart entry and the window).
TEST(NetConnections, RecordKeepsOnlyLinesWeCouldHaveWritten)
{
    const std::vector<NetConnection> read = parseNetConnections("X:\tsmb://srv/data\n"
                                                                "Y:\tsmb://srv/a\rb\n"
                                                                "Z:\tsftp://h/\x1b[31m\n"
                                                                "q\tsmb://lower/case\n"
                                                                "AB:\tsmb://two/letters\n"
                                                                "W:\t\n"
                                                                "no tab at all\n"
                                                                "V:\tsftp://anna@host/home/anna");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].url, QStringLiteral("smb://srv/data"));
    EXPECT_EQ(read[1].drive, QStringLiteral("Q:"));
    EXPECT_EQ(read[2].url, QStringLiteral("sftp://anna@host/home/anna"));
}

TEST(NetConnections, DriveNamesProposedAfterTheHighest)
{
    auto conns = [](std::initializer_list<const char*> drives) {
        std::vector<NetConnection> out;
        for (const char* d : drives)
            out.push_back({QString::fromLatin1(d), QStringLiteral("smb://s/x")});
        return out;
    };
    const struct
    {
        std::vector<NetConnection> connections;
        QString proposed;
        QString first;
        QString last;
        size_t count;
    } cases[] = {
        {conns({}), "A:", "A:", "Z:", 26},
        {conns({"A:", "C:", "D:"}), "E:", "E:", "Z:", 22},
        {conns({"C:", "M:"}), "N:", "N:", "Z:", 13}, // D: to L: are not offered
        {conns({"B:", "Z:"}), "A:", "A:", "Y:", 24}, // Z: taken: the free ones
        {conns({"x:", "bogus"}), "Y:", "Y:", "Z:", 2},
    };
    for (const auto& c : cases) {
        const DriveProposal p = proposeDrives(c.connections);
        EXPECT_EQ(p.proposed, c.proposed);
        ASSERT_EQ(p.offered.size(), c.count) << qPrintable(c.proposed);
        EXPECT_EQ(p.offered.front(), c.first);
        EXPECT_EQ(p.offered.back(), c.last);
    }
}

TEST(NetConnections, GvfsFoldersAndUrls)
{
    const struct
    {
        const char* folder;
        const char* url;
        bool matches;
    } cases[] = {
        {"smb-share:server=srv,share=data", "smb://SRV/data", true},
        {"smb-share:server=srv,share=data", "\\\\srv\\data", true},
        {"smb-share:server=srv,share=data", "smb://srv/other", false},
        {"sftp:host=h.example,user=anna", "sftp://anna@h.example/home", true},
        {"sftp:host=h.example", "ftp://h.example/", false},
        {"dav:host=cloud,ssl=true,prefix=%2Fremote", "davs://cloud/remote", true},
        {"dav:host=cloud,ssl=true,prefix=%2Fremote", "davs://cloud/other", false},
        {"dav:host=cloud,prefix=%2Fremote", "davs://cloud/remote", false},
        // Port and user tell two mounts of one host apart.
        {"sftp:host=127.0.0.1,port=2322,user=tobrinn", "sftp://tobrinn@127.0.0.1:2322/", true},
        {"sftp:host=127.0.0.1,port=2322,user=tobrinn", "sftp://127.0.0.1:2322/", false},
        {"sftp:host=127.0.0.1,port=2322", "sftp://tobrinn@127.0.0.1:2322/", false},
        {"sftp:host=127.0.0.1,port=2322", "sftp://127.0.0.1/", false},
        {"sftp:host=127.0.0.1", "sftp://127.0.0.1:22/tmp", true},
        {"sftp:host=127.0.0.1,port=x", "sftp://127.0.0.1/", false},
        {"smb-share:domain=HAUS,server=srv,share=data,user=anna", "smb://HAUS;anna@srv/data", true},
        {"smb-share:domain=HAUS,server=srv,share=data,user=anna", "smb://anna@srv/data", true},
        {"smb-share:domain=HAUS,server=srv,share=data,user=anna", "smb://AMT;anna@srv/data", false},
        {"smb-share:server=srv,share=data", "smb://srv:1445/data", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gvfsNameMatches(QString::fromLatin1(c.folder), QString::fromLatin1(c.url)),
                  c.matches)
            << c.folder << " " << c.url;

    const QString g = gvfsFolder() + QLatin1Char('/');
    EXPECT_EQ(shareUrlForFolder(g + QStringLiteral("smb-share:server=srv,share=data")),
              QStringLiteral("smb://srv/data"));
    EXPECT_EQ(shareUrlForFolder(g + QStringLiteral("smb-share:server=srv,share=data/a/b/")),
              QStringLiteral("smb://srv/data/a/b"));
    EXPECT_EQ(shareUrlForFolder(g + QStringLiteral("sftp:host=h,user=u/x")),
              QStringLiteral("sftp://u@h/x"));
    EXPECT_EQ(shareUrlForFolder(QStringLiteral("/home/anna")), QStringLiteral("/home/anna"));
    // A browsed folder's URL leads back to the same mount: port, user and domain kept.
    for (const char* folder :
         {"sftp:host=127.0.0.1,port=2322,user=tobrinn", "sftp:host=127.0.0.1,port=2322",
          "smb-share:domain=HAUS,server=srv,share=data,user=anna",
          "dav:host=cloud,port=8080,ssl=true,prefix=%2Fremote"}) {
        const QString url = shareUrlForFolder(g + QString::fromUtf8(folder) + QStringLiteral("/x"));
        EXPECT_TRUE(gvfsNameMatches(QString::fromUtf8(folder), url))
            << folder << " " << qPrintable(url);
        EXPECT_EQ(pathBelowShare(QString::fromUtf8(folder), url), QStringLiteral("x")) << folder;
    }

    // The folder a URL names below its share's mount folder.
    EXPECT_EQ(pathBelowShare("sftp:host=h", "sftp://h/srv/docs/"), QStringLiteral("srv/docs"));
    EXPECT_EQ(pathBelowShare("smb-share:server=s,share=d", "\\\\s\\d\\Berichte 2024"),
              QStringLiteral("Berichte 2024"));
    EXPECT_EQ(pathBelowShare("dav:host=c,prefix=%2Fremote", "dav://c/remote/a%20b"),
              QStringLiteral("a b"));
    EXPECT_EQ(pathBelowShare("smb-share:server=s,share=d", "smb://s/d"), QString());
    EXPECT_EQ(pathBelowShare("smb-share:server=s,share=d", "smb://s/d//a/"), QStringLiteral("a"));
}

// Two connections are one location only when everything that reaches the share is the
// same; letter case counts where the server ignores it (host; smb share and path).
TEST(NetConnections, LocationsDifferInAnyPartThatReachesTheShare)
{
    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"sftp://anna@h/x", "sftp://anna@H/x/", true},
        {"sftp://h/x", "sftp://h:22/x", true},
        {"sftp://h/x", "sftp://h:2222/x", false},
        {"sftp://anna@h/x", "sftp://bob@h/x", false},
        {"sftp://h/x", "sftp://anna@h/x", false},
        {"sftp://h/x", "sftp://h/X", false},
        {"sftp://h/x", "ftp://h/x", false},
        {"smb://srv/Data/Docs", "\\\\SRV\\data\\docs", true},
        {"smb://srv/data", "smb://srv/other", false},
        {"smb://HAUS;anna@srv/data", "smb://haus;anna@srv/data", true},
        {"smb://HAUS;anna@srv/data", "smb://anna@srv/data", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameLocation(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same)
            << c.a << " " << c.b;
}

TEST(NetConnections, AutostartEntryMountsTheShare)
{
    EXPECT_TRUE(autostartEntryPath(QStringLiteral("x:"))
                    .endsWith(QStringLiteral("/autostart/tobrin-netdrive-X.desktop")));
    const QString text = autostartEntryText(QStringLiteral("X:"), QStringLiteral("smb://srv/a%20b"),
                                            netDriveAutostartTexts());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=gio mount smb://srv/a%%20b\n")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\nX-GNOME-Autostart-enabled=true\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Tobrin: Netzlaufwerk X:\n")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("\nComment=Verbindet smb://srv/a%20b bei der Anmeldung wieder\n")))
        << qPrintable(text);
}

// Names and paths that no record or autostart entry can hold are refused before gio
// runs: nothing is mounted, nothing written.
TEST_F(NetConnect, RefusedBeforeGioRuns)
{
    fixture::makeDir(m_tmp / "elsewhere");
    const QString injected = QStringLiteral("sftp://host/x\nExec=touch ") +
                             decodeName(m_tmp / "PWNED") + QStringLiteral("\nX-A=");
    const struct
    {
        const char* drive;
        QString url;
        bool reconnect;
        bool linkedAutostart; // autostart is a symbolic link to another folder
        const char* said;
    } cases[] = {
        {"X:", injected, true, false, "Steuerzeichen"},
        {"X:", injected, false, false, "Steuerzeichen"},
        {"X:", QStringLiteral("smb://srv/a\rb"), true, false, "Steuerzeichen"},
        {"X:", QStringLiteral("smb://srv/a\tb"), true, false, "Steuerzeichen"},
        {"X:", QStringLiteral("smb://srv/a\x1b[2Jb"), false, false, "Steuerzeichen"},
        {"X:", QStringLiteral("smb://srv/a\u0085b"), false, false, "Steuerzeichen"},
        {"../../x;touch P", QStringLiteral("smb://srv/data"), true, false, "Laufwerksname"},
        {"../../x;touch P", QStringLiteral("smb://srv/data"), false, false, "Laufwerksname"},
        {"XY:", QStringLiteral("smb://srv/data"), true, false, "Laufwerksname"},
        {"", QStringLiteral("smb://srv/data"), true, false, "Laufwerksnamen"},
        {"X:", QStringLiteral("smb://srv/data"), true, true, "symbolischer Link"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.drive) + " " + c.url.toStdString();
        if (c.linkedAutostart) {
            ASSERT_EQ(
                ::symlink((m_tmp / "elsewhere").constData(), (m_config + "/autostart").constData()),
                0);
        }
        DesktopFailure error;
        EXPECT_FALSE(connectShare(QString::fromUtf8(c.drive), c.url, c.reconnect,
                                  netDriveAutostartTexts(), &error))
            << label;
        EXPECT_TRUE(desktopFailureText(error).contains(QString::fromUtf8(c.said)))
            << label << ": " << qPrintable(desktopFailureText(error));
        EXPECT_TRUE(calls().isEmpty()) << label;
        EXPECT_EQ(fixture::names(m_config),
                  c.linkedAutostart ? QList<QByteArray>{"autostart"} : QList<QByteArray>{})
            << label;
        EXPECT_TRUE(fixture::names(m_tmp / "elsewhere").isEmpty()) << label;
        ::unlink((m_config + "/autostart").constData());
    }
    // The entry writer itself cannot be made to add a line.
    EXPECT_TRUE(
        autostartEntryText(QStringLiteral("X:"), injected, netDriveAutostartTexts()).isEmpty());
    EXPECT_FALSE(fixture::exists(m_tmp / "PWNED"));
}

// Any other path is one argument of gio mount, whatever it holds: the entry passes the
// validator, and launching it runs gio mount with exactly that path and nothing else.
// A link planted under the entry's name is replaced; the file it points to stays.
TEST_F(NetConnect, AutostartEntryRunsGioMountWithThePathOnly)
{
    const QByteArray pwned = m_tmp / "PWNED";
    const QString urls[] = {
        QStringLiteral("smb://srv/a%20b"),
        QStringLiteral("sftp://host/a\"b $(touch ") + decodeName(pwned) +
            QStringLiteral(") `touch ") + decodeName(pwned) +
            QStringLiteral("` 'y' %f %%u ;touch ") + decodeName(pwned) +
            QStringLiteral(" \\z\\\" \\"),
        QStringLiteral("\\\\srv\\it's $(touch ") + decodeName(pwned) + QStringLiteral(")"),
    };
    const bool haveValidator = std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0;
    const bool haveGio = ::access("/usr/bin/gio", X_OK) == 0;
    const QByteArray entry = encodeName(autostartEntryPath(QStringLiteral("X:")));
    fixture::makeDir(m_config + "/autostart");
    fixture::writeFile(m_tmp / "victim", "mine");
    ::chmod((m_tmp / "victim").constData(), 0600);
    ASSERT_EQ(::symlink((m_tmp / "victim").constData(), entry.constData()), 0);

    for (const QString& url : urls) {
        forgetRecord();
        DesktopFailure error;
        ASSERT_TRUE(connectShare(QStringLiteral("X:"), url, true, netDriveAutostartTexts(), &error))
            << qPrintable(desktopFailureText(error));
        const QString target = uncToUrl(url);
        const QByteArray mount = "mount" + QByteArray(1, '\0') + target.toUtf8() + '\0';
        EXPECT_EQ(calls(), QList<QByteArray>{mount});
        struct stat st;
        ASSERT_EQ(::lstat(entry.constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        EXPECT_EQ(
            fixture::readFile(entry),
            autostartEntryText(QStringLiteral("X:"), target, netDriveAutostartTexts()).toUtf8());
        ASSERT_EQ(netConnections().size(), 1u);
        EXPECT_EQ(netConnections()[0].url, target);

        if (haveValidator) {
            const QByteArray command =
                "desktop-file-validate '" + entry + "' > '" + (m_tmp / "validate.log") + "' 2>&1";
            EXPECT_EQ(std::system(command.constData()), 0)
                << qPrintable(url) << "\n"
                << fixture::readFile(m_tmp / "validate.log").constData();
        }
        if (haveGio) {
            const QByteArray command =
                "/usr/bin/gio launch '" + entry + "' > '" + (m_tmp / "launch.log") + "' 2>&1";
            EXPECT_EQ(std::system(command.constData()), 0)
                << fixture::readFile(m_tmp / "launch.log").constData();
            const QList<QByteArray> launched = waitForCalls(2);
            ASSERT_EQ(launched.size(), 2) << qPrintable(url);
            EXPECT_EQ(launched[1], mount);
        }
        EXPECT_FALSE(fixture::exists(pwned)) << qPrintable(url);
    }
    EXPECT_EQ(fixture::readFile(m_tmp / "victim"), "mine");
    struct stat victim;
    ASSERT_EQ(::stat((m_tmp / "victim").constData(), &victim), 0);
    EXPECT_EQ(victim.st_mode & 07777, 0600u);
}

// Two connections to one host (another port, another user, another folder) keep their
// own drive, open their own folder, and disconnecting one leaves the other's record and
// reconnect entry alone; a mount that another connection still uses stays mounted. A
// share that is mounted already (the desktop mounted it, or it was browsed to) gets
// its drive without gio being asked.
TEST_F(NetConnect, EachLocationKeepsItsOwnDrive)
{
    fixture::EnvVar runtime("XDG_RUNTIME_DIR", m_tmp / "run");
    fixture::makeDir(m_tmp / "run");
    fixture::makeDir(m_tmp / "run/gvfs");
    const QString gvfs = gvfsFolder() + QLatin1Char('/');
    const QString own = gvfs + QStringLiteral("sftp:host=127.0.0.1,port=2322,user=tobrinn");
    const QString other = gvfs + QStringLiteral("sftp:host=127.0.0.1,port=2322");
    fixture::makeDir(encodeName(own));
    fixture::makeDir(encodeName(other));
    DesktopFailure error;
    ASSERT_TRUE(connectShare(QStringLiteral("S:"), QStringLiteral("sftp://tobrinn@127.0.0.1:2322/"),
                             true, netDriveAutostartTexts(), &error))
        << qPrintable(desktopFailureText(error));
    ASSERT_TRUE(connectShare(QStringLiteral("T:"), QStringLiteral("sftp://127.0.0.1:2322/srv/docs"),
                             true, netDriveAutostartTexts(), &error));
    ASSERT_TRUE(connectShare(QStringLiteral("U:"), QStringLiteral("sftp://127.0.0.1:2322/tmp"),
                             true, netDriveAutostartTexts(), &error));
    EXPECT_TRUE(calls().isEmpty()); // all mounted already
    ASSERT_EQ(netConnections().size(), 3u);

    const std::vector<NetShare> shares = gvfsShares();
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[0].drive, QStringLiteral("T:"));
    EXPECT_EQ(shares[0].path, other + QStringLiteral("/srv/docs"));
    EXPECT_EQ(shares[1].drive, QStringLiteral("U:"));
    EXPECT_EQ(shares[1].path, other + QStringLiteral("/tmp"));
    EXPECT_EQ(shares[2].drive, QStringLiteral("S:"));
    EXPECT_EQ(shares[2].path, own);

    // T: goes; U: uses the same mount, so nothing is unmounted.
    ASSERT_TRUE(disconnectShare(shares[0], &error)) << qPrintable(desktopFailureText(error));
    EXPECT_TRUE(calls().isEmpty());
    // U: goes: now the mount goes too. S: stays with its entry.
    ASSERT_TRUE(disconnectShare(shares[1], &error));
    const QByteArray unmount =
        "mount" + QByteArray(1, '\0') + "-u" + QByteArray(1, '\0') + other.toUtf8() + '\0';
    EXPECT_EQ(calls(), QList<QByteArray>{unmount});
    ASSERT_EQ(netConnections().size(), 1u);
    EXPECT_EQ(netConnections()[0].drive, QStringLiteral("S:"));
    EXPECT_TRUE(exists(autostartEntryPath(QStringLiteral("S:"))));
    EXPECT_FALSE(exists(autostartEntryPath(QStringLiteral("T:"))));
    EXPECT_FALSE(exists(autostartEntryPath(QStringLiteral("U:"))));

    // The same location under a new drive moves there, entry and all.
    ASSERT_TRUE(connectShare(QStringLiteral("V:"), QStringLiteral("sftp://tobrinn@127.0.0.1:2322"),
                             true, netDriveAutostartTexts(), &error));
    ASSERT_EQ(netConnections().size(), 1u);
    EXPECT_EQ(netConnections()[0].drive, QStringLiteral("V:"));
    EXPECT_FALSE(exists(autostartEntryPath(QStringLiteral("S:"))));
    EXPECT_TRUE(exists(autostartEntryPath(QStringLiteral("V:"))));
    // Transfers keep the share's readable name in place of gio's folder name.
    EXPECT_EQ(readableShareName(fileName(own)), QStringLiteral("V_ 127.0.0.1"));
    EXPECT_EQ(readableShareName(QStringLiteral("smb-share:server=srv,share=a:b*")),
              QStringLiteral("a_b_ auf srv"));
    EXPECT_EQ(readableShareName(QStringLiteral("plain")), QString());
}

// A FUSE mount of ours is unmounted with fusermount3 -u and nothing else is touched.
TEST_F(NetConnect, FuseMountsGoWithFusermount)
{
    install("fusermount3", "#!/bin/sh\n"
                           "printf 'fusermount3 %s\\n' \"$*\" >> \"$RECORD\"\n");
    NetShare share;
    share.mountPoint = QStringLiteral("/mnt/sshfs eins");
    share.path = share.mountPoint;
    share.fuse = true;
    DesktopFailure error;
    ASSERT_TRUE(disconnectShare(share, &error)) << qPrintable(desktopFailureText(error));
    EXPECT_EQ(fixture::readFile(m_tmp / "record"), "fusermount3 -u /mnt/sshfs eins\n");

    // Whose a FUSE mount is comes from its options.
    const std::vector<Volume> table = parseMountTable(
        "47 28 0:42 / /tmp/s rw,nosuid - fuse.sshfs u@h:/srv rw,user_id=1001,group_id=1001\n"
        "48 28 0:43 / /tmp/n rw - nfs4 h:/x rw,addr=1.2.3.4\n");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].ownerUid, 1001);
    EXPECT_EQ(table[1].ownerUid, -1);
}
