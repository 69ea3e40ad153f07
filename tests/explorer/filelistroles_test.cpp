// What a row of the file list answers by role, and code that asks by role rather than
// by a row's caption.
#include "explorer/list/filelistmodel.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/shell/shellhelpers.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/volumes.h"
#include "testenv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

QVariant role(const FileListModel& model, int row, FileListModel::Role r)
{
    return model.data(model.index(row, 0), r);
}

} // namespace

TEST(FileListRoles, AVolumeRowKeepsItsDataInFieldsOfItsOwn)
{
    TQvFilelistView28 view; // starts in the drive view
    view.UpdateFileList();
    const FileListModel& m = *view.ListModel();
    ASSERT_GT(m.EntryCount(), 0);
    const platform::Volume root = platform::listVolumes().front();
    ASSERT_EQ(root.mountPoint, QStringLiteral("/"));
    using R = FileListModel;
    EXPECT_EQ(role(m, 0, R::PathRole).toString(), QStringLiteral("/"));
    EXPECT_EQ(role(m, 0, R::NameRole).toString(), platform::volumeNodeText(root));
    EXPECT_TRUE(role(m, 0, R::IsVolumeRole).toBool());
    EXPECT_FALSE(role(m, 0, R::IsFolderRole).toBool());
    EXPECT_FALSE(role(m, 0, R::IsParentRole).toBool());
    EXPECT_EQ(role(m, 0, R::AttributesRole).toUInt(), 0u);
    // Sizes and free space are the volume's own; a file's size and time say nothing.
    EXPECT_EQ(role(m, 0, R::VolumeTotalKbRole).toLongLong(), DiskSizeKB(QStringLiteral("/")));
    EXPECT_GT(role(m, 0, R::VolumeFreeKbRole).toLongLong(), 0);
    EXPECT_LE(role(m, 0, R::VolumeFreeKbRole).toLongLong(),
              role(m, 0, R::VolumeTotalKbRole).toLongLong());
    EXPECT_EQ(role(m, 0, R::SizeRole).toLongLong(), 0);
    EXPECT_EQ(role(m, 0, R::ModifiedRole).toLongLong(), 0);
    EXPECT_EQ(role(m, 0, R::TypeNameRole).toString(), TQvFilelistView28::DriveTypeName(root.type));
    EXPECT_EQ(m.roleNames().value(R::VolumeFreeKbRole), QByteArray("volumeFreeKb"));
}

TEST(FileListRoles, FilesAndTheParentItemByRoleNotByCaption)
{
    TempDir tmp;
    // A file whose caption is the parent item's, and a hidden read-only one.
    fixture::writeFile(tmp / " Up one level", "abc");
    fixture::writeFile(tmp / ".ro.txt", "x");
    ::chmod((tmp / ".ro.txt").constData(), 0444);
    TQvFilelistView28 view;
    view.SetHideFileExt(true);
    view.SetDirectory(q(tmp.path()));
    const FileListModel& m = *view.ListModel();
    ASSERT_EQ(m.EntryCount(), 3);
    using R = FileListModel;
    const int parent = m.RowsNamed(QStringLiteral("..")).value(0);
    const int lookalike = m.RowsNamed(QStringLiteral(" Up one level")).value(0);
    const int ro = m.RowsNamed(QStringLiteral(".ro.txt")).value(0);
    EXPECT_EQ(view.ItemCaption(parent), view.ItemCaption(lookalike));
    EXPECT_TRUE(role(m, parent, R::IsParentRole).toBool());
    EXPECT_FALSE(role(m, lookalike, R::IsParentRole).toBool());
    EXPECT_EQ(role(m, lookalike, R::SizeRole).toLongLong(), 3);
    EXPECT_EQ(role(m, ro, R::AttributesRole).toUInt(),
              uint(platform::AttrReadOnly | platform::AttrHidden));
    EXPECT_EQ(role(m, ro, R::PathRole).toString(), q(tmp / ".ro.txt"));
    EXPECT_EQ(view.ItemCaption(ro), QStringLiteral(".ro")); // without its extension

    // Marking everything and copying takes the look-alike file, never the parent item.
    view.selectAll();
    view.CutCopy(opCopy);
    EXPECT_EQ(view.ClipList(), (QStringList{q(tmp / " Up one level"), q(tmp / ".ro.txt")}));
    // Process-wide states the next tests start without.
    ClipOperation = opNone;
    QGuiApplication::clipboard()->clear();
    ::chmod((tmp / ".ro.txt").constData(), 0644);
}

// Drawing a row never asks the disk: kind, mount point and type are known from the
// listing and the name. A folder deleted behind the list's back still draws as a
// folder, a mount point inside the folder as its volume.
TEST(FileListRoles, IconsComeFromTheListingNotFromTheDisk)
{
    TempDir tmp;
    fixture::makeDir(tmp / "sub");
    fixture::writeFile(tmp / "a.txt", "x");
    const bool mounted = fixture::mountTmpfs(tmp / "vol", "1m");
    const int volumeIcon = mounted ? SmallIconIndex(q(tmp / "vol")) : -1;
    TQvFilelistView28 view;
    view.SetDirectory(q(tmp.path()));
    const FileListModel& m = *view.ListModel();
    const int sub = m.RowsNamed(QStringLiteral("sub")).value(0);
    const int file = m.RowsNamed(QStringLiteral("a.txt")).value(0);
    fixture::removeTree(tmp / "sub");
    fixture::removeTree(tmp / "a.txt");
    EXPECT_EQ(m.LoadedEntry(sub).ImageIndex, FolderIconIndex(false));
    EXPECT_EQ(m.LoadedEntry(file).ImageIndex,
              MimeIconIndex(QMimeDatabase().mimeTypeForFile(QStringLiteral("a.txt"),
                                                            QMimeDatabase::MatchExtension)));
    if (mounted) {
        EXPECT_NE(volumeIcon, FolderIconIndex(false));
        EXPECT_EQ(m.LoadedEntry(m.RowsNamed(QStringLiteral("vol")).value(0)).ImageIndex,
                  volumeIcon);
        fixture::unmount(tmp / "vol");
    }
}
