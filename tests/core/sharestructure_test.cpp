#include "core/collectionlist.h"
#include "core/transferengine.h"
#include "everylinehooks.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <gtest/gtest.h>

// Keeping the structure, a share's files go below the share's readable name (its drive
// and host, or the share and server) instead of gio's private folder name, whose ":",
// "," and "=" FAT and SMB targets refuse; other files keep their whole path. Alone and
// with parallel copies, and the journal's path is the one written.
TEST(ShareStructure, FilesOfAShareGoBelowItsReadableName)
{
    TempDir tmp;
    fixture::EnvVar runtime("XDG_RUNTIME_DIR", tmp / "run");
    fixture::EnvVar config("XDG_CONFIG_HOME", tmp / "config");
    fixture::makeDir(tmp / "config");
    fixture::makeDir(tmp / "config/Vetmark");
    fixture::writeFile(tmp / "config/Vetmark/netdrives", "S:\tsftp://tobrinn@127.0.0.1:2322/\n");
    const QByteArray sftp = tmp / "run/gvfs/sftp:host=127.0.0.1,port=2322,user=tobrinn";
    const QByteArray smb = tmp / "run/gvfs/smb-share:server=srv,share=pub";
    for (const QByteArray& dir : {tmp / "run", tmp / "run/gvfs", sftp, sftp + "/docs", smb})
        fixture::makeDir(dir);
    fixture::writeFile(sftp + "/docs/Bericht März.txt", "sftp");
    fixture::writeFile(smb + "/liesmich.txt", "smb");
    fixture::writeFile(tmp / "local.txt", "local");

    const struct
    {
        QByteArray source;
        QByteArray below; // below the target
    } cases[] = {
        {sftp + "/docs/Bericht März.txt", "S_ 127.0.0.1/docs/Bericht März.txt"},
        {smb + "/liesmich.txt", "pub auf srv/liesmich.txt"},
        {tmp / "local.txt", (tmp / "local.txt").mid(1)},
    };
    for (const int jobs : {1, 4}) {
        const QByteArray target = tmp / QByteArray("target") + QByteArray::number(jobs);
        CollectionList list;
        for (const auto& c : cases) {
            list.appendBatch({platform::decodeName(c.source)});
            EXPECT_EQ(transferTargetPath(platform::decodeName(c.source),
                                         platform::decodeName(target + '/'), true),
                      platform::decodeName(target + '/' + c.below));
        }
        TransferOptions options;
        options.keepStructure = true;
        options.jobs = jobs;
        EveryLineHooks hooks;
        EXPECT_EQ(Uebertragen(list, platform::decodeName(target + '/'), options, hooks).transferred,
                  3);
        for (const auto& c : cases)
            EXPECT_EQ(fixture::readFile(target + '/' + c.below), fixture::readFile(c.source))
                << c.below.constData();
    }
}
