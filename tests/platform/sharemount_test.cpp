#include "core/desktopfailuretext.h"
#include "platform/namecodec.h"
#include "platform/netconnections.h"
#include "platform/sharemount.h"
#include "standins.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

namespace {

// A stand-in gio that asks as gio mount does: the server's message, then "User [..]: ",
// "Domain [..]: " and "Password: " read one line each from standard input, again after
// a wrong password (the right one is "Geheim-123"), and "Choice: " for a host key. It
// records its arguments and every answer, makes the share's folder where gvfs would,
// and does what $MODE says.
constexpr const char* StandInGio = R"(#!/bin/bash
echo "ARGS $*" >> "$RECORD"
if [ "$2" = -u ]; then rmdir "$3"; exit 0; fi
folder="$XDG_RUNTIME_DIR/gvfs/smb-share:server=srv,share=priv"
case "$MODE" in
hang)     # accepts, says nothing; gvfs mounts the share later on its own
    (sleep 0.5; mkdir -p "$folder") & sleep 30; exit 1;;
late)     # gio is done before gvfs shows the folder
    (sleep 0.4; mkdir -p "$folder") & exit 0;;
fail)
    echo "(gio mount:99): GVFS-RemoteVolumeMonitor-WARNING **: 10:00:00.000: not supported" >&2
    echo "gio: smb://srv/priv/: Verbindung verweigert" >&2; exit 2;;
hostkey)
    printf 'The identity of the remote computer is unknown.\n[1] Log In Anyway\n[2] Cancel Login\nChoice: '
    read -r c; echo "ANSWER $c" >> "$RECORD"
    [ "$c" = 1 ] || { echo "gio: sftp://srv/: Login dialog cancelled" >&2; exit 2; }
    mkdir -p "$folder"; exit 0;;
esac
for round in 1 2 3; do
    printf '\nAuthentication Required\nEnter user and password for share “priv” on “srv”:\n'
    printf 'User [anna]: ';         read -r u || exit 3; echo "ANSWER $u" >> "$RECORD"
    printf 'Domain [WORKGROUP]: ';  read -r d || exit 3; echo "ANSWER $d" >> "$RECORD"
    printf 'Password: ';            read -r p || { echo "gio: smb://srv/priv/: Password dialog cancelled" >&2; exit 2; }
    echo "ANSWER $p" >> "$RECORD"; printf '\n'
    if [ "$p" = Geheim-123 ]; then mkdir -p "$folder"; exit 0; fi
done
echo "gio: smb://srv/priv/: Permission denied" >&2; exit 2
)";

class ShareMountTest : public ::testing::Test, protected StandIns
{
protected:
    void SetUp() override
    {
        fixture::makeDir(m_tmp / "run");
        fixture::makeDir(m_tmp / "run/gvfs");
        install("gio", StandInGio);
        ShareMount::setTimeouts(20000, 3000);
    }
    QString folder() const
    {
        return gvfsFolder() + QStringLiteral("/smb-share:server=srv,share=priv");
    }

    fixture::EnvVar m_runtime{"XDG_RUNTIME_DIR", m_tmp / "run"};
    fixture::EnvVar m_config{"XDG_CONFIG_HOME", m_tmp / "config"};
};

} // namespace

// gio's questions are answered with the credentials given, else with what the owner
// answers; a refused password asks again (saying so), and a cancelled question ends
// with gio's own reason.
TEST_F(ShareMountTest, AnswersGiosQuestions)
{
    const struct
    {
        const char* label;
        ShareCredentials given;
        QList<ShareCredentials> asked; // answers to needCredentials, in turn; none: cancel
        bool ok;
        QStringList answers;
        QList<bool> retries;
    } cases[] = {
        {"given",
         {QStringLiteral("bob"), QString(), QStringLiteral("Geheim-123")},
         {},
         true,
         {"ANSWER bob", "ANSWER WORKGROUP", "ANSWER Geheim-123"},
         {}},
        {"asked, defaults",
         {},
         {{QString(), QString(), QStringLiteral("Geheim-123")}},
         true,
         {"ANSWER anna", "ANSWER WORKGROUP", "ANSWER Geheim-123"},
         {false}},
        {"wrong then right",
         {QStringLiteral("bob"), QStringLiteral("HAUS"), QStringLiteral("falsch")},
         {{QStringLiteral("bob"), QStringLiteral("HAUS"), QStringLiteral("Geheim-123")}},
         true,
         {"ANSWER bob", "ANSWER HAUS", "ANSWER falsch", "ANSWER bob", "ANSWER HAUS",
          "ANSWER Geheim-123"},
         {true}},
        {"cancelled at the question", {}, {}, false, {}, {false}},
    };
    for (const auto& c : cases) {
        forgetRecord();
        ::rmdir(encodeName(folder()).constData());
        ShareMount mount;
        QList<ShareCredentials> answers = c.asked;
        QList<bool> retries;
        QString message;
        QObject::connect(
            &mount, &ShareMount::needCredentials, &mount,
            [&](const QString& text, const QString& user, const QString& domain, bool retry) {
                retries.append(retry);
                message = text;
                EXPECT_EQ(user, QStringLiteral("anna"));
                Q_UNUSED(domain);
                if (answers.isEmpty())
                    mount.cancel();
                else
                    mount.answer(answers.takeFirst());
            });
        QSignalSpy finished(&mount, &ShareMount::finished);
        mount.start(QStringLiteral("smb://srv/priv"), c.given);
        ASSERT_TRUE(finished.count() == 1 || finished.wait(10000)) << c.label;
        EXPECT_EQ(finished[0][0].toBool(), c.ok)
            << c.label << " "
            << qPrintable(desktopFailureText(finished[0][1].value<DesktopFailure>()));
        EXPECT_EQ(retries, c.retries) << c.label;
        if (!retries.isEmpty()) {
            EXPECT_EQ(message, QStringLiteral("Authentication Required\nEnter user and password "
                                              "for share “priv” on “srv”:"));
        }
        QStringList got = record();
        got.removeFirst(); // ARGS
        EXPECT_EQ(got, c.answers) << c.label;
        if (c.ok) {
            EXPECT_EQ(mount.folder(), folder()) << c.label;
        }
    }
}

// The reason of a failure is gio's own line, without GLib's warnings; a question with
// choices goes to the owner; a guest login runs gio mount -a.
TEST_F(ShareMountTest, ReasonsChoicesAndGuestLogin)
{
    {
        fixture::EnvVar mode("MODE", "fail");
        ShareMount mount;
        QSignalSpy finished(&mount, &ShareMount::finished);
        mount.start(QStringLiteral("\\\\srv\\priv"));
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_FALSE(finished[0][0].toBool());
        EXPECT_EQ(desktopFailureText(finished[0][1].value<DesktopFailure>()),
                  QStringLiteral("gio: smb://srv/priv/: Verbindung verweigert"));
        EXPECT_EQ(record(), QStringList{"ARGS mount smb://srv/priv"});
    }
    for (const int choice : {0, 1}) {
        forgetRecord();
        fixture::EnvVar mode("MODE", "hostkey");
        ShareMount mount;
        QStringList offered;
        QObject::connect(&mount, &ShareMount::needChoice, &mount,
                         [&](const QString& message, const QStringList& choices) {
                             EXPECT_EQ(message, QStringLiteral("The identity of the remote "
                                                               "computer is unknown."));
                             offered = choices;
                             mount.choose(choice);
                         });
        QSignalSpy finished(&mount, &ShareMount::finished);
        mount.start(QStringLiteral("sftp://srv/"));
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(offered, (QStringList{"Log In Anyway", "Cancel Login"}));
        EXPECT_EQ(finished[0][0].toBool(), choice == 0);
        EXPECT_EQ(record().last(), QStringLiteral("ANSWER %1").arg(choice + 1));
        if (choice == 1) {
            EXPECT_EQ(desktopFailureText(finished[0][1].value<DesktopFailure>()),
                      QStringLiteral("gio: sftp://srv/: Login dialog cancelled"));
        }
    }
    {
        forgetRecord();
        ::rmdir(encodeName(folder()).constData());
        fixture::EnvVar mode("MODE", "late");
        ShareMount mount;
        QSignalSpy finished(&mount, &ShareMount::finished);
        ShareCredentials guest;
        guest.anonymous = true;
        mount.start(QStringLiteral("smb://srv/priv"), guest);
        ASSERT_TRUE(finished.wait(10000));
        // Success only once the share's folder shows and answers.
        EXPECT_TRUE(finished[0][0].toBool());
        EXPECT_EQ(mount.folder(), folder());
        EXPECT_EQ(record(), QStringList{"ARGS mount -a smb://srv/priv"});
    }
}

// The caller goes on while gio waits for a server that does not answer. Cancel ends at
// once; the share gvfs mounts afterwards for that start is unmounted. A share mounted
// already is not mounted again.
TEST_F(ShareMountTest, RunsInTheBackgroundAndCancelLeavesNothing)
{
    fixture::EnvVar mode("MODE", "hang");
    ShareMount mount;
    QSignalSpy finished(&mount, &ShareMount::finished);
    QElapsedTimer timer;
    timer.start();
    mount.start(QStringLiteral("smb://srv/priv"));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(mount.running());
    QTest::qWait(200);
    mount.cancel();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
    EXPECT_EQ(desktopFailureText(finished[0][1].value<DesktopFailure>()),
              QStringLiteral("Das Verbinden wurde abgebrochen."));
    EXPECT_LT(timer.elapsed(), 3000);
    // gvfs goes on and mounts the share: it is taken down again.
    QElapsedTimer wait;
    wait.start();
    while (record().size() < 2 && wait.elapsed() < 10000)
        QTest::qWait(50);
    EXPECT_EQ(record(), (QStringList{"ARGS mount smb://srv/priv",
                                     QStringLiteral("ARGS mount -u ") + folder()}));

    // Mounted already: done at once, gio not asked.
    fixture::makeDir(encodeName(folder()));
    forgetRecord();
    ShareMount again;
    QSignalSpy done(&again, &ShareMount::finished);
    again.start(QStringLiteral("smb://SRV/priv/sub/folder"));
    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(done[0][0].toBool());
    EXPECT_EQ(again.folder(), folder());
    EXPECT_TRUE(record().isEmpty());
}
