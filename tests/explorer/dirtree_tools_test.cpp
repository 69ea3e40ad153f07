// The tree's size message, its folder contents window, its network drive commands
// and the network path dialog.
#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/foldercontents.h"
#include "explorer/tree/netconnector.h"
#include "explorer/tree/netpathdlg.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "netdrivesteps.h"
#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/netconnections.h"
#include "standins.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Turns the byte paths that the test helpers build into the QString form the tree takes, using the
// same name codec as the program.
QString q(const QByteArray& b)
{
    return platform::decodeName(b);
}

} // namespace

// Fixed German locale: "." groups thousands and "," marks decimals. The long form always gives the
// exact byte count. The short form switches unit only at one MB: 99999 × 1024 = 102,398,976 bytes,
// divided by 1,048,576, is 97.66, shown as "97,7 MB". 5 × 1,073,741,824 shows as "5,0 GB". 1023
// stays in bytes, with no KB step in between.
TEST(DirTreeSize, MessageTextsInTheUsersNumberFormat)
{
    TQvDirTree21 tree;
    tree.SetLanguage(lnGerman);
    // Each case pairs a total with its expected exact text and its expected short text.
    const struct
    {
        double total;
        const char* bytes;
        const char* size;
    } cases[] = {
        {0, "0 Bytes", "0 Bytes"},
        {1, "1 Byte", "1 Byte"},
        {1023, "1.023 Bytes", "1.023 Bytes"},
        {99999 * 1024.0, "102.398.976 Bytes", "97,7 MB"},
        {500 * 1048576.0, "524.288.000 Bytes", "500 MB"},
        {5 * 1073741824.0, "5.368.709.120 Bytes", "5,0 GB"},
    };
    // The heading, the name line and the line breaks are the same in every case; only the two
    // numbers change.
    for (const auto& c : cases)
        EXPECT_EQ(TQvDirTree21::TreeSizeText(QStringLiteral("Ordner \"x\""), c.total),
                  QStringLiteral("===== BAUMGRÖßE =====\r\rOrdner \"x\"\rund alle untergeordneten "
                                 "Ordner \r =  ") +
                      QString::fromUtf8(c.bytes) + QStringLiteral("\r     (i.e. ") +
                      QString::fromUtf8(c.size) + QStringLiteral(" )"));
}

TEST(DirTreeSize, ShowTreeSizeOfAFolderAndOfTheRoot)
{
    ScopedRecorder rec;
    TempDir dir;
    fixture::makeDir(dir / "Bilder");
    fixture::makeDir(dir / "Bilder/alt");
    fixture::writeFile(dir / "Bilder/a.jpg", QByteArray(2000, 'a'));
    // A sparse file takes almost no disk space, yet the expected total counts its full length. So
    // the sum is taken from file lengths, not from allocated blocks.
    fixture::makeSparse(dir / "Bilder/alt/film", 5LL << 30);
    TQvDirTree21 tree;
    tree.SetLanguage(lnGerman);
    tree.OpenPath(q(dir / "Bilder"));
    // 5 << 30 is 5,368,709,120; adding the 2000-byte a.jpg gives 5,368,711,120, the number in the
    // message below.
    EXPECT_EQ(tree.ShowTreeSize(), double((5LL << 30) + 2000));
    ASSERT_EQ(rec->shown.size(), 1);
    EXPECT_EQ(rec->shown[0].kind, msg::Kind::Information);
    EXPECT_EQ(rec->shown[0].text,
              QStringLiteral("===== BAUMGRÖßE =====\r\rOrdner \"Bilder\"\rund alle "
                             "untergeordneten Ordner \r =  5.368.711.120 Bytes\r     (i.e. "
                             "5,0 GB )"));

    // The root: no heading, nothing counted. A volume: "Laufwerk" and its path.
    tree.setCurrentItem(tree.RootNode());
    // The root node has no folder behind it, so nothing is summed and the name line stays empty.
    EXPECT_EQ(tree.ShowTreeSize(), 0);
    EXPECT_TRUE(rec->shown[1].text.startsWith(QStringLiteral(
        "===== BAUMGRÖßE =====\r\r\rund alle untergeordneten Ordner \r =  0 Bytes")));
    const QByteArray vol = dir / "vol";
    // Mounting may fail without the needed rights; the volume part then just does not run.
    if (fixture::mountTmpfs(vol, "1m")) {
        fixture::writeFile(vol + "/x", QByteArray(10, 'x'));
        // The tree is reloaded so the freshly mounted tmpfs appears among the volumes before it is
        // opened.
        tree.ReloadTree();
        tree.OpenPath(q(vol));
        EXPECT_EQ(tree.ShowTreeSize(), 10);
        EXPECT_TRUE(rec->shown[2].text.contains(QStringLiteral("\r\rLaufwerk ") + q(vol) +
                                                QStringLiteral("/\r")));
        // The reload before unmounting stops the tree from still showing the mount point once it
        // is gone.
        tree.ReloadTree();
        fixture::unmount(vol);
    }
}

TEST(DirTreeContents, WindowListsFilesPicksAndReturns)
{
    ScopedRecorder rec;
    TempDir dir;
    const QByteArray b = dir / "base";
    fixture::makeDir(b);
    fixture::makeDir(b + "/sub");
    for (const char* name : {"b.txt", "a.txt", ".versteckt"})
        fixture::writeFile(b + "/" + name, "x");
    TQvDirTree21 tree;
    tree.SetLanguage(lnGerman);
    tree.resize(300, 400);
    tree.show();
    QSignalSpy picked(&tree, &TQvDirTree21::OnFileChange);
    tree.OpenPath(q(b));
    // The window opens over the tree for the folder currently selected.
    tree.ShowFolderFiles();
    TFolderContents* window = tree.FilesWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Caption(), QStringLiteral("Dateien in \" ../base \""));
    // The window takes exactly the tree's own area.
    EXPECT_EQ(window->geometry(), tree.rect());
    EXPECT_FALSE(tree.RootNode()->isExpanded()); // the tree is collapsed beneath it
    QStringList names;
    for (int i = 0; i < window->List()->count(); ++i)
        names.append(window->List()->item(i)->text());
    // Files only, including hidden ones, with the subfolder "sub" left out. The leading dot sorts
    // ".versteckt" first.
    EXPECT_EQ(names, (QStringList{QStringLiteral(".versteckt"), QStringLiteral("a.txt"),
                                  QStringLiteral("b.txt")}));
    // One row is already selected when the window opens, so OK works at once.
    EXPECT_EQ(window->List()->selectedItems().size(), 1); // the first one

    // A pick: SelectedFile and the event, and the tree is open at the folder again.
    window->List()->setCurrentRow(2);
    // Row 2 is b.txt in the order checked above.
    window->OkButton()->click();
    EXPECT_EQ(tree.SelectedFile(), q(b) + QStringLiteral("/b.txt"));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][1].toString(), q(b) + QStringLiteral("/b.txt"));
    EXPECT_EQ(tree.FilesWindow(), nullptr);
    // After a pick the window is gone and the selected path carries a trailing separator.
    EXPECT_EQ(tree.SelectedPath(), q(b) + QStringLiteral("/"));

    // OK without a selection: SelectedFile empty, no event.
    tree.ShowFolderFiles();
    // Clearing the selection before OK checks the empty case.
    tree.FilesWindow()->List()->clearSelection();
    tree.FilesWindow()->OkButton()->click();
    EXPECT_EQ(tree.SelectedFile(), QString());
    EXPECT_EQ(picked.count(), 1);

    // A volume shows its mount point in the caption.
    tree.OpenPath(QStringLiteral("/"));
    tree.ShowFolderFiles();
    // For "/" the caption shows the mount point itself rather than a "../" short form.
    EXPECT_EQ(tree.FilesWindow()->Caption(), QStringLiteral("Dateien in \" / \""));
    EXPECT_TRUE(rec->shown.isEmpty());
}

// gio stands in: it records its arguments, makes the share's folder where gio mounts
// shares, and fails for hosts named "fail".
class NetworkDrives : public ::testing::Test, protected StandIns
{
protected:
    void SetUp() override
    {
        install("gio", "#!/bin/sh\n"
                       "echo \"$*\" >> \"$RECORD\"\n"
                       "case \"$*\" in *fail*) echo 'gio: Zugriff verweigert' >&2; exit 2;; esac\n"
                       "if [ \"$2\" = -u ]; then rmdir \"$3\"; exit 0; fi\n"
                       "mkdir -p \"$XDG_RUNTIME_DIR/gvfs/smb-share:server=srv,share=data\"\n");
        // This must name the same folder the script creates, so the tests can find the share's
        // volume node.
        m_share = platform::gvfsFolder() + QStringLiteral("/smb-share:server=srv,share=data");
    }
    // Connects through the tree's dialog and waits for the background connect to end.
    static void connectWaiting(TQvDirTree21& tree)
    {
        // The call returns before the connect has finished; the wait below covers the rest.
        tree.ConnectNetworkDrive();
        // ASSERT inside a void helper only leaves the helper; the calling test then goes on.
        ASSERT_TRUE(waitConnected(tree));
    }

    QString m_share;
};

TEST_F(NetworkDrives, ConnectShowsTheShareUnderItsDriveAndDisconnectRemovesIt)
{
    ScopedRecorder rec;
    TQvDirTree21 tree;
    TQvFilelistView28 list;
    list.SetDirTree(&tree);
    tree.SetLanguage(lnGerman);

    answerPathDialog(tree, {}, QStringLiteral("\\\\srv\\data"), true);
    connectWaiting(tree);
    EXPECT_EQ(record(), QStringList{QStringLiteral("mount smb://srv/data")});
    EXPECT_TRUE(rec->shown.isEmpty());
    // The first drive name offered is A:; the share's volume carries it.
    QTreeWidgetItem* node = tree.currentItem();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(tree.IsDriveNode(node));
    // The node text is the mount point in brackets, then the drive name, then share and host.
    EXPECT_EQ(node->text(0), QStringLiteral(" (") + m_share + QStringLiteral(")  A: data auf srv"));
    EXPECT_EQ(tree.SelectedPath(), m_share + QStringLiteral("/"));
    EXPECT_EQ(list.Directory(), m_share + QStringLiteral("/"));
    // The autostart entry is named after the drive name. Because reconnect was checked, it repeats
    // the gio mount at logon.
    const QByteArray entry =
        platform::encodeName(platform::autostartEntryPath(QStringLiteral("A:")));
    ASSERT_TRUE(fixture::exists(entry));
    EXPECT_TRUE(fixture::readFile(entry).contains("\nExec=gio mount smb://srv/data\n"));
    // The next dialog proposes the letter after it.
    EXPECT_EQ(TNetPathDlg(&tree).NetDrive, QStringLiteral("B:"));

    // Disconnect: our own dialog lists the network volumes; the share is chosen.
    disconnectChosen(tree, [this](const QString& line) {
        // Picks the line of the disconnect dialog whose bracketed mount point is the share.
        return line.endsWith(QStringLiteral("(") + m_share + u')');
    });
    EXPECT_EQ(record().last(), QStringLiteral("mount -u ") + m_share);
    EXPECT_FALSE(fixture::exists(entry));
    EXPECT_TRUE(platform::netConnections().empty());
    // With its volume gone, the tree and the coupled list fall back to the root.
    EXPECT_EQ(tree.SelectedPath(), QStringLiteral("My Computer"));
    EXPECT_EQ(tree.currentItem(), tree.RootNode());
    EXPECT_EQ(list.Directory(), QStringLiteral("My Computer"));
    EXPECT_TRUE(rec->shown.isEmpty());
}

TEST_F(NetworkDrives, FailuresReachTheUserAndChangeNothing)
{
    ScopedRecorder rec;
    TQvDirTree21 tree;
    tree.OpenPath(QStringLiteral("/"));
    answerPathDialog(tree, {}, QStringLiteral("smb://fail/x"), false);
    connectWaiting(tree);
    ASSERT_EQ(rec->shown.size(), 1);
    EXPECT_EQ(rec->shown[0].title, QStringLiteral("Error while connecting!"));
    // The message text ends with what gio wrote to stderr.
    EXPECT_EQ(rec->shown[0].text,
              QStringLiteral("An error occured while connecting:\r\ngio: Zugriff verweigert"));
    EXPECT_TRUE(platform::netConnections().empty());
    // The selection stays where it was before the failed attempt.
    EXPECT_EQ(tree.SelectedPath(), QStringLiteral("/"));

    // Cancel: gio is not asked at all.
    QTimer::singleShot(0, &tree, [&tree] { tree.NetPathDialog()->Dialog()->reject(); });
    tree.ConnectNetworkDrive();
    // Still only the single call from the failed attempt above.
    EXPECT_EQ(record().size(), 1);
}

// A drive name or a path that could not be recorded is refused with a German message
// before gio is asked: nothing mounted, nothing written.
TEST_F(NetworkDrives, UnrecordableNamesAndPathsAreRefusedBeforeGio)
{
    // Both cases must be refused before any gio call.
    const struct
    {
        QString drive;
        QString path;
        QString message;
    } cases[] = {
        {QStringLiteral("../../x;touch P"), QStringLiteral("\\\\srv\\data"),
         QStringLiteral("\u201E../../X;TOUCH P\u201C ist kein gültiger Laufwerksname. Bitte "
                        "einen Buchstaben von A bis Z angeben, zum Beispiel \u201EX:\u201C.")},
        {QStringLiteral("B:"), QStringLiteral("sftp://host/x\nExec=touch /tmp/PWNED\nX-A="),
         QStringLiteral("Der Pfad enthält einen Zeilenumbruch oder ein anderes Steuerzeichen. "
                        "So kann er nicht verbunden werden.")},
    };
    for (const auto& c : cases) {
        // A fresh recorder and a fresh tree for each case keep messages and state apart.
        ScopedRecorder rec;
        TQvDirTree21 tree;
        tree.OpenPath(QStringLiteral("/"));
        // A zero-delay timer fires once the dialog's modal loop runs inside ConnectNetworkDrive.
        // It fills the fields and accepts.
        QTimer::singleShot(0, &tree, [&tree, &c] {
            TNetPathDlg* dlg = tree.NetPathDialog();
            dlg->DriveBox()->setEditText(c.drive);
            dlg->PathEdit()->setText(c.path);
            dlg->ReconnectBox()->setChecked(true);
            dlg->Dialog()->accept();
        });
        tree.ConnectNetworkDrive();
        // Exactly one message, with no second error after the refusal.
        EXPECT_EQ(rec->texts(), QStringList{c.message});
        // value(0) gives a default entry when nothing was shown, so this check cannot index past
        // the end.
        EXPECT_EQ(rec->shown.value(0).kind, msg::Kind::Error);
        // On failure, prints whatever gio calls were recorded.
        EXPECT_TRUE(record().isEmpty()) << qPrintable(record().join(u'|'));
        EXPECT_TRUE(platform::netConnections().empty());
        // No entry may exist under the rejected drive name either.
        EXPECT_FALSE(platform::exists(platform::autostartEntryPath(c.drive)));
        EXPECT_EQ(tree.SelectedPath(), QStringLiteral("/"));
    }
}

TEST(NetPathDlg, TextsLayoutAndKeys)
{
    QWidget owner;
    TNetPathDlg dlg(&owner);
    QDialog* d = dlg.Dialog();
    // The design size, grown by what the intro needs in the dialog's own font.
    EXPECT_EQ(d->width(), 382);
    EXPECT_GE(d->height(), 160);
    QStringList labels;
    for (const QLabel* l : d->findChildren<QLabel*>())
        labels.append(l->text());
    EXPECT_TRUE(labels.contains(
        QStringLiteral("Specify an avilable Drive Letter in My Computer for the connection \nand "
                       "the path to the Network Computer that you want to connect to:")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Drive")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Path")));
    EXPECT_EQ(dlg.ReconnectBox()->text(), QStringLiteral("Reconnect at logon"));
    EXPECT_TRUE(dlg.ReconnectBox()->isChecked());
    // Every control below the intro moves down by the same extra height.
    const int grown = d->height() - 160;
    EXPECT_EQ(dlg.DriveBox()->geometry(), QRect(60, 52 + grown, 189, 21));
    EXPECT_EQ(dlg.PathEdit()->geometry(), QRect(60, 84 + grown, 189, 21));
    EXPECT_EQ(dlg.BrowseButton()->geometry().topLeft(), QPoint(272, 84 + grown));
    // Every text whole, in the dialog's font, none under another control.
    for (const QLabel* l : d->findChildren<QLabel*>()) {
        EXPECT_EQ(l->font(), d->font()) << l->text().toStdString();
        if (l->text().startsWith(QStringLiteral("Specify"))) {
            // The intro label is at least as tall as its wrapped text needs at its width.
            EXPECT_GE(l->height(), l->heightForWidth(l->width()));
            // Keeps at least 2 pixels between the intro and the drive box.
            EXPECT_LE(l->geometry().bottom(), dlg.DriveBox()->geometry().top() - 2);
        }
    }
    for (const QWidget* w : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QCheckBox*>(w)) {
            // Buttons and the check box are never narrower than their text needs.
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        }
        // No direct child reaches past the dialog's edges.
        EXPECT_TRUE(d->rect().contains(w->geometry())) << w->objectName().toStdString();
    }
    // One entry per letter, A to Z.
    EXPECT_EQ(dlg.DriveList.size(), 26);
    EXPECT_EQ(dlg.NetDrive, QStringLiteral("A:"));

    // Escape cancels; Enter confirms with what was typed.
    QTimer::singleShot(0, d, [d] { QTest::keyClick(d, Qt::Key_Escape); });
    // Execute returns false when the dialog is cancelled.
    EXPECT_FALSE(dlg.Execute());
    QTimer::singleShot(0, d, [&dlg, d] {
        dlg.PathEdit()->setText(QStringLiteral("sftp://host/srv"));
        dlg.DriveBox()->setEditText(QStringLiteral("Q:"));
        dlg.ReconnectBox()->setChecked(false);
        // Return in the path field accepts the dialog as the default button would.
        QTest::keyClick(dlg.PathEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(dlg.Execute());
    // After acceptance the public fields hold what was typed and ticked.
    EXPECT_EQ(dlg.NetPath, QStringLiteral("sftp://host/srv"));
    EXPECT_EQ(dlg.NetDrive, QStringLiteral("Q:"));
    EXPECT_FALSE(dlg.Reconnect);
}
