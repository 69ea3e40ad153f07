// The tree's network drive commands against a real sftp server (see tests/realshare.h).
#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/netconnector.h"
#include "explorer/tree/netpathdlg.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "netdrivesteps.h"
#include "platform/filesystem.h"
#include "platform/sharemount.h"
#include "realshare.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Connect from the tree: the window stays free while gio works, the share shows under
// its drive and opens the folder the URL names; disconnect through our dialog.
TEST_F(RealShare, WindowConnectsOpensTheFolderAndDisconnects)
{
    ScopedRecorder rec;
    TQvDirTree21 tree;
    TQvFilelistView28 list;
    list.SetDirTree(&tree);
    const QString url = m_sftp + m_srv + QStringLiteral("/docs");
    answerPathDialog(tree, QStringLiteral("S:"), url, true);
    tree.ConnectNetworkDrive();
    ASSERT_NE(tree.NetConnector(), nullptr);
    ASSERT_TRUE(waitConnected(tree, 30000));
    EXPECT_TRUE(rec->shown.isEmpty()) << qPrintable(rec->texts().join(u'|'));
    const QString folder = platform::mountedFolderFor(url);
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(tree.SelectedPath(), folder + m_srv + QStringLiteral("/docs/"));
    EXPECT_EQ(list.Directory(), tree.SelectedPath());
    ASSERT_NE(tree.currentItem(), nullptr);
    EXPECT_TRUE(tree.currentItem()->text(0).endsWith(QStringLiteral("  S: 127.0.0.1")))
        << qPrintable(tree.currentItem()->text(0));

    disconnectChosen(tree,
                     [](const QString& line) { return line.startsWith(QStringLiteral("S: ")); });
    EXPECT_TRUE(rec->shown.isEmpty()) << qPrintable(rec->texts().join(u'|'));
    EXPECT_TRUE(platform::mountedFolderFor(url).isEmpty());
    EXPECT_TRUE(platform::netConnections().empty());
    EXPECT_FALSE(platform::exists(platform::autostartEntryPath(QStringLiteral("S:"))));
}
