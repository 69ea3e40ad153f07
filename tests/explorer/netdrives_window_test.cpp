// Connecting network drives from the tree with a stand-in gio that asks for a login or
// keeps the server waiting, and the shares showing up and going while the tree stays.
#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/netconnector.h"
#include "explorer/tree/netlogindlg.h"
#include "explorer/tree/netpathdlg.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "netdrivesteps.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/netconnections.h"
#include "platform/sharemount.h"
#include "standins.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

constexpr const char* StandInGio = R"(#!/bin/bash
echo "gio $*" >> "$RECORD"
if [ "$2" = -u ]; then
    case "$MODE" in
    slow) sleep 2;;
    refuse) echo "gio: file://$3: Containing mount for file $3 not found" >&2; exit 2;;
    esac
    rmdir "$3"; exit 0
fi
folder="$XDG_RUNTIME_DIR/gvfs/smb-share:server=srv,share=priv"
case "$MODE" in
hang) (sleep 0.5; mkdir -p "$folder") & sleep 30; exit 1;;
askslowly) sleep 1;;
esac
if [ "$2" = -a ]; then mkdir -p "$folder"; exit 0; fi
for round in 1 2; do
    printf '\nAuthentication Required\nEnter user and password for share “priv” on “srv”:\n'
    printf 'User [anna]: ';        read -r u || exit 3
    printf 'Domain [WORKGROUP]: '; read -r d || exit 3
    printf 'Password: ';           read -r p || { echo "gio: smb://srv/priv/: Password dialog cancelled" >&2; exit 2; }
    echo "login $u $d $p" >> "$RECORD"; printf '\n'
    if [ "$p" = Geheim-123 ]; then mkdir -p "$folder"; exit 0; fi
done
echo "gio: smb://srv/priv/: Permission denied" >&2; exit 2
)";

// secret-tool without a keyring behind it: nothing found; a store is recorded with
// the password it read. With SECRET set, a lookup finds that password after
// SECRET_DELAY seconds.
constexpr const char* StandInSecretTool = R"(#!/bin/sh
if [ "$1" = store ]; then echo "secret-tool $* <$(cat)>" >> "$RECORD"; exit 0; fi
if [ "$1" = lookup ] && [ -n "$SECRET" ]; then
    echo "lookup $9" >> "$RECORD"; sleep "${SECRET_DELAY:-0}"
    printf %s "$SECRET"; echo "lookup answered" >> "$RECORD"; exit 0
fi
exit 1
)";

class NetDrivesWindow : public ::testing::Test, protected StandIns
{
protected:
    void SetUp() override
    {
        fixture::makeDir(m_tmp / "run");
        fixture::makeDir(m_tmp / "run/gvfs");
        install("gio", StandInGio);
        install("secret-tool", StandInSecretTool);
        platform::ShareMount::setTimeouts(20000, 3000);
        m_share = platform::gvfsFolder() + QStringLiteral("/smb-share:server=srv,share=priv");
    }
    // Each login dialog that opens is handed to the next of answers.
    static void answerLogins(std::vector<std::function<void(TNetLoginDlg*)>>& answers)
    {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &answers] {
            auto* dialog = qobject_cast<TNetLoginDlg*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
                return;
            dialog->setProperty("answered", true);
            if (answers.empty()) {
                poll->deleteLater();
                dialog->reject();
                return;
            }
            auto answer = answers.front();
            answers.erase(answers.begin());
            answer(dialog);
            if (answers.empty())
                poll->deleteLater();
        });
        poll->start(20);
    }

    fixture::EnvVar m_runtime{"XDG_RUNTIME_DIR", m_tmp / "run"};
    fixture::EnvVar m_config{"XDG_CONFIG_HOME", m_tmp / "config"};
    QString m_share;
};

} // namespace

// The server asks for a login: our dialog asks the user (while the progress window
// shows), a refused password asks again saying so, and "Kennwort merken" keeps the
// password that worked in the secret store. A guest login restarts gio with -a. A
// cancelled login shows gio's reason.
TEST_F(NetDrivesWindow, LoginThroughOurDialog)
{
    ScopedRecorder rec;
    TQvDirTree21 tree;
    TQvFilelistView28 list;
    list.SetDirTree(&tree);
    bool progressShown = false;
    QStringList messages;
    std::vector<std::function<void(TNetLoginDlg*)>> answers = {
        [&](TNetLoginDlg* d) {
            progressShown =
                tree.NetConnector()->Progress() && tree.NetConnector()->Progress()->isVisible();
            messages.append(d->MessageLabel()->text());
            EXPECT_EQ(d->UserEdit()->text(), QStringLiteral("anna"));
            EXPECT_TRUE(d->RememberBox()->isEnabled());
            d->UserEdit()->setText(QStringLiteral("bob"));
            d->PasswordEdit()->setText(QStringLiteral("falsch"));
            d->accept();
        },
        [&](TNetLoginDlg* d) {
            messages.append(d->MessageLabel()->text());
            EXPECT_EQ(d->UserEdit()->text(), QStringLiteral("bob"));
            d->DomainEdit()->setText(QStringLiteral("HAUS"));
            d->PasswordEdit()->setText(QStringLiteral("Geheim-123"));
            d->RememberBox()->setChecked(true);
            d->accept();
        },
    };
    answerLogins(answers);
    answerPathDialog(tree, QStringLiteral("P:"), QStringLiteral("smb://srv/priv"), false);
    tree.ConnectNetworkDrive();
    ASSERT_TRUE(waitConnected(tree));
    EXPECT_TRUE(progressShown);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QStringLiteral("Authentication Required\nEnter user and password for "
                                          "share “priv” on “srv”:"));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Die Anmeldung ist fehlgeschlagen.")));
    EXPECT_EQ(record(),
              (QStringList{"gio mount smb://srv/priv", "login bob WORKGROUP falsch",
                           "login bob HAUS Geheim-123",
                           "secret-tool store --label=Tobrin: bob@srv (smb) xdg:schema "
                           "org.gnome.keyring.NetworkPassword protocol smb server srv user bob "
                           "domain HAUS <Geheim-123>"}));
    EXPECT_TRUE(rec->shown.isEmpty()) << qPrintable(rec->texts().join(u'|'));
    ASSERT_EQ(platform::netConnections().size(), 1u);
    EXPECT_EQ(platform::netConnections()[0].drive, QStringLiteral("P:"));
    EXPECT_EQ(tree.SelectedPath(), m_share + QStringLiteral("/"));

    // Refused twice: gio's own reason. Cancelled at the login: no box, nothing recorded.
    for (const bool cancel : {false, true}) {
        ::rmdir(platform::encodeName(m_share).constData());
        forgetRecord();
        rec->shown.clear();
        const auto wrong = [](TNetLoginDlg* d) {
            d->PasswordEdit()->setText(QStringLiteral("falsch"));
            d->accept();
        };
        std::vector<std::function<void(TNetLoginDlg*)>> refused;
        if (!cancel)
            refused = {wrong, wrong};
        answerLogins(refused);
        answerPathDialog(tree, QStringLiteral("P:"), QStringLiteral("smb://srv/priv"), false);
        tree.ConnectNetworkDrive();
        ASSERT_TRUE(waitConnected(tree));
        EXPECT_EQ(rec->texts(),
                  cancel ? QStringList()
                         : QStringList{QStringLiteral("An error occured while connecting:\r\n"
                                                      "gio: smb://srv/priv/: Permission denied")});
        EXPECT_EQ(platform::netConnections().size(), 1u); // the one from before
        EXPECT_FALSE(platform::exists(m_share));
    }

    // A guest login.
    forgetRecord();
    std::vector<std::function<void(TNetLoginDlg*)>> guest = {[](TNetLoginDlg* d) {
        d->AnonymousBox()->setChecked(true);
        EXPECT_FALSE(d->PasswordEdit()->isEnabled());
        d->accept();
    }};
    answerLogins(guest);
    answerPathDialog(tree, QStringLiteral("P:"), QStringLiteral("smb://srv/priv"), false);
    tree.ConnectNetworkDrive();
    ASSERT_TRUE(waitConnected(tree));
    EXPECT_EQ(record(), (QStringList{"gio mount smb://srv/priv", "gio mount -a smb://srv/priv"}));
    EXPECT_EQ(tree.SelectedPath(), m_share + QStringLiteral("/"));
}

// A server that accepts and never answers holds nothing up: the window goes on, the
// progress window's Abbrechen ends the connect without a box, and the share gvfs
// mounts afterwards is unmounted again.
TEST_F(NetDrivesWindow, ConnectRunsBesideTheWindowAndCancels)
{
    fixture::EnvVar mode("MODE", "hang");
    ScopedRecorder rec;
    TQvDirTree21 tree;
    answerPathDialog(tree, QStringLiteral("P:"), QStringLiteral("smb://srv/priv"), false);
    QElapsedTimer timer;
    timer.start();
    tree.ConnectNetworkDrive();
    EXPECT_LT(timer.elapsed(), 2000);
    TNetConnector* connector = tree.NetConnector();
    ASSERT_NE(connector, nullptr);
    EXPECT_TRUE(connector->Running());
    ASSERT_NE(connector->Progress(), nullptr);
    EXPECT_TRUE(connector->Progress()->isVisible());
    QSignalSpy done(connector, &TNetConnector::Finished);
    QTest::qWait(200);
    QPushButton* cancel = connector->Progress()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(done.count() == 1 || done.wait(3000));
    EXPECT_FALSE(done[0][0].toBool());
    EXPECT_TRUE(rec->shown.isEmpty());
    EXPECT_TRUE(platform::netConnections().empty());
    QElapsedTimer wait;
    wait.start();
    while (record().size() < 2 && wait.elapsed() < 10000)
        QTest::qWait(50);
    EXPECT_EQ(record(),
              (QStringList{"gio mount smb://srv/priv", QStringLiteral("gio mount -u ") + m_share}));
}

// A share mounted or unmounted by anyone shows up under "Computer" and goes without a
// rebuild: the node that is open stays the same node.
TEST_F(NetDrivesWindow, SharesComeAndGoInPlace)
{
    TQvDirTree21 tree;
    TQvFilelistView28 list;
    list.SetDirTree(&tree);
    tree.SetWatchChanges(true);
    tree.SetNotifyDelay(20);
    tree.OpenPath(QStringLiteral("/"));
    QTreeWidgetItem* root = tree.RootNode();
    ASSERT_NE(root, nullptr);
    QTreeWidgetItem* selected = tree.currentItem();
    list.SetDirectory(TQvFilelistView28::MyComputer); // the "Computer" list beside it
    list.UpdateFileList();
    const int before = root->childCount();
    const int listed = list.ItemCount();
    const auto shareNode = [&]() -> QTreeWidgetItem* {
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0).contains(QStringLiteral("priv auf srv")))
                return root->child(i);
        return nullptr;
    };
    fixture::makeDir(platform::encodeName(m_share));
    QElapsedTimer wait;
    wait.start();
    while (!shareNode() && wait.elapsed() < 5000)
        QTest::qWait(50);
    ASSERT_NE(shareNode(), nullptr);
    EXPECT_EQ(root->childCount(), before + 1);
    EXPECT_EQ(tree.currentItem(), selected);
    EXPECT_EQ(list.ItemCount(), listed + 1);
    ::rmdir(platform::encodeName(m_share).constData());
    wait.restart();
    while (shareNode() && wait.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_EQ(shareNode(), nullptr);
    EXPECT_EQ(tree.currentItem(), selected);
    EXPECT_EQ(list.ItemCount(), listed);
}

// A share picked with Browse (mounted by the desktop already) gets its drive and its
// reconnect entry without a second mount, and opens the folder picked below it.
TEST_F(NetDrivesWindow, BrowsedShareGetsItsDriveWithoutAMount)
{
    ScopedRecorder rec;
    fixture::makeDir(platform::encodeName(m_share));
    fixture::makeDir(platform::encodeName(m_share + QStringLiteral("/Berichte 2024")));
    TQvDirTree21 tree;
    TQvFilelistView28 list;
    list.SetDirTree(&tree);
    const QString picked = platform::shareUrlForFolder(m_share + QStringLiteral("/Berichte 2024"));
    EXPECT_EQ(picked, QStringLiteral("smb://srv/priv/Berichte 2024"));
    answerPathDialog(tree, QStringLiteral("Q:"), picked, true);
    tree.ConnectNetworkDrive();
    ASSERT_TRUE(waitConnected(tree));
    EXPECT_TRUE(record().isEmpty()) << qPrintable(record().join(u'|'));
    EXPECT_TRUE(rec->shown.isEmpty()) << qPrintable(rec->texts().join(u'|'));
    ASSERT_EQ(platform::netConnections().size(), 1u);
    EXPECT_EQ(platform::netConnections()[0].url, picked);
    EXPECT_TRUE(platform::exists(platform::autostartEntryPath(QStringLiteral("Q:"))));
    EXPECT_EQ(tree.SelectedPath(), m_share + QStringLiteral("/Berichte 2024/"));
    EXPECT_EQ(list.Directory(), tree.SelectedPath());
}

// Disconnecting waits for gio and gvfs beside the window: the window's timers keep
// firing and a progress window shows while gio takes its time; the share leaves the
// tree when gio is done. gio's refusal reaches the user with its own reason.
TEST_F(NetDrivesWindow, DisconnectRunsBesideTheWindow)
{
    ScopedRecorder rec;
    TQvDirTree21 tree;
    TQvFilelistView28 list;
    list.SetDirTree(&tree);
    const auto hasShare = [&] {
        QTreeWidgetItem* root = tree.RootNode();
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0).contains(QStringLiteral("priv auf srv")))
                return true;
        return false;
    };
    for (const char* mode : {"refuse", "slow"}) {
        SCOPED_TRACE(mode);
        fixture::EnvVar modeVar("MODE", mode);
        rec->shown.clear();
        fixture::makeDir(platform::encodeName(m_share));
        tree.ReloadTree();
        ASSERT_TRUE(hasShare());
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->findChild<QListWidget*>()->count(), 1);
            dialog->accept();
        });
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(50);
        tree.DisconnectNetworkDrive();
        auto* progress = tree.findChild<QProgressDialog*>(QStringLiteral("DisconnectProgress"));
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->isVisible());
        QElapsedTimer wait;
        wait.start();
        while (tree.findChild<QProgressDialog*>(QStringLiteral("DisconnectProgress")) &&
               wait.elapsed() < 30000)
            QTest::qWait(20);
        ASSERT_EQ(tree.findChild<QProgressDialog*>(QStringLiteral("DisconnectProgress")), nullptr);
        if (QLatin1String(mode) == QLatin1String("slow")) {
            EXPECT_GT(ticks, 10); // gio slept two seconds of them
            EXPECT_TRUE(rec->shown.isEmpty()) << qPrintable(rec->texts().join(u'|'));
            EXPECT_FALSE(platform::exists(m_share));
            EXPECT_FALSE(hasShare());
            EXPECT_EQ(tree.SelectedPath(), TQvFilelistView28::MyComputer);
        } else {
            ASSERT_EQ(rec->shown.size(), 1);
            EXPECT_TRUE(rec->texts()[0].endsWith(
                QStringLiteral("gio: file://%1: Containing mount for file %1 not found")
                    .arg(m_share)))
                << qPrintable(rec->texts()[0]);
            EXPECT_TRUE(platform::exists(m_share));
        }
    }
}

// A password kept in the keyring is looked up beside the window: a keyring that takes
// its time holds nothing up, and the login dialog that opened meanwhile gets the
// password when the keyring answers. One that answers before gio asks logs in without
// a dialog.
TEST_F(NetDrivesWindow, KeptPasswordComesWithoutHoldingTheWindow)
{
    ScopedRecorder rec;
    fixture::EnvVar secret("SECRET", "Geheim-123");
    TQvDirTree21 tree;
    TQvFilelistView28 list;
    list.SetDirTree(&tree);
    {
        fixture::EnvVar delay("SECRET_DELAY", "2");
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(50);
        QString passwordAtOpen = QStringLiteral("unset");
        std::vector<std::function<void(TNetLoginDlg*)>> answers = {[&](TNetLoginDlg* d) {
            passwordAtOpen = d->PasswordEdit()->text();
            QElapsedTimer wait;
            wait.start();
            while (d->PasswordEdit()->text().isEmpty() && wait.elapsed() < 20000)
                QTest::qWait(20);
            d->accept();
        }};
        answerLogins(answers);
        answerPathDialog(tree, QStringLiteral("P:"), QStringLiteral("smb://anna@srv/priv"), false);
        tree.ConnectNetworkDrive();
        EXPECT_FALSE(record().contains(QStringLiteral("lookup answered")));
        ASSERT_TRUE(waitConnected(tree));
        EXPECT_EQ(passwordAtOpen, QString());
        EXPECT_GT(ticks, 10); // the keyring took two seconds of them
        QStringList lines = record();
        lines.sort(); // gio and secret-tool start together
        EXPECT_EQ(lines,
                  (QStringList{"gio mount smb://anna@srv/priv", "login anna WORKGROUP Geheim-123",
                               "lookup anna", "lookup answered"}));
        EXPECT_TRUE(rec->shown.isEmpty()) << qPrintable(rec->texts().join(u'|'));
    }
    ::rmdir(platform::encodeName(m_share).constData());
    forgetRecord();

    fixture::EnvVar mode("MODE", "askslowly");
    int dialogs = 0;
    std::vector<std::function<void(TNetLoginDlg*)>> none = {[&](TNetLoginDlg* d) {
        ++dialogs;
        d->reject();
    }};
    answerLogins(none);
    answerPathDialog(tree, QStringLiteral("P:"), QStringLiteral("smb://anna@srv/priv"), false);
    tree.ConnectNetworkDrive();
    ASSERT_TRUE(waitConnected(tree));
    EXPECT_EQ(dialogs, 0);
    const QStringList lines = record();
    ASSERT_EQ(lines.size(), 4) << qPrintable(lines.join(u'|'));
    EXPECT_TRUE(lines.contains(QStringLiteral("gio mount smb://anna@srv/priv")));
    EXPECT_LT(lines.indexOf(QStringLiteral("lookup anna")),
              lines.indexOf(QStringLiteral("lookup answered")));
    EXPECT_EQ(lines.last(), QStringLiteral("login anna WORKGROUP Geheim-123"));
    EXPECT_TRUE(rec->shown.isEmpty()) << qPrintable(rec->texts().join(u'|'));
}
