// What a copy or move does with a name that is taken: the same bytes count as done,
// a numbered name where asked, and a replaced file goes to the trash.
#include "platform/filecopy.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {
using fixture::statOf;

QString q(const QByteArray& bytes)
{
    return decodeName(bytes);
}

CopyResult transfer(const QByteArray& source, const QByteArray& dir, const QByteArray& name,
                    const CopyOptions& options, bool move)
{
    const TargetDirectory target = TargetDirectory::open(q(dir));
    return move ? moveInto(source, target, name, options) : copyInto(source, target, name, options);
}

// Copies as on a file system without unnamed files, for the time of a test.
struct UnnamedCopies
{
    explicit UnnamedCopies(bool enabled) { setUnnamedCopies(enabled); }
    ~UnnamedCopies() { setUnnamedCopies(true); }
};

// Each test has a home trash of its own, on the test folder's file system.
class FileCopyTargets : public ::testing::Test
{
protected:
    TempDir tmp;
    const QByteArray src = tmp / "src/";
    const QByteArray dst = tmp / "dst/";
    const QByteArray trash = tmp / "data/Trash/";
    fixture::EnvVar dataHome{"XDG_DATA_HOME", tmp / "data"};

    void SetUp() override
    {
        fixture::makeDir(src);
        fixture::makeDir(dst);
    }
    QByteArray source(const QByteArray& name, const QByteArray& content)
    {
        fixture::writeFile(src + name, content);
        return src + name;
    }
};

} // namespace

// The numbered name goes before the last extension, fits the name limit, and is
// claimed without replacing; a name holding the same bytes ends the search.
TEST_F(FileCopyTargets, TakenNamesGetTheNextFreeNumber)
{
    const QByteArray longName = QByteArray(251, 'x') + ".jpg"; // 255 bytes
    struct Case
    {
        QByteArray name;
        QList<QByteArray> taken; // at the target before, with other bytes
        QByteArray expected;
    };
    const Case cases[] = {
        {"IMG_0001.jpg", {"IMG_0001.jpg"}, "IMG_0001 (2).jpg"},
        {"IMG_0001.jpg", {"IMG_0001.jpg", "IMG_0001 (2).jpg"}, "IMG_0001 (3).jpg"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (2).gz"},
        {"README", {"README"}, "README (2)"},
        {".profile", {".profile"}, ".profile (2)"},
        {longName, {longName}, QByteArray(247, 'x') + " (2).jpg"},
        {"caf\xe9\n.txt", {"caf\xe9\n.txt"}, "caf\xe9\n (2).txt"},
    };
    for (const bool move : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expected.toHex().constData() + std::string(move ? " move" : " copy"));
            fixture::removeTree(dst.chopped(1));
            fixture::makeDir(dst);
            for (const QByteArray& taken : c.taken)
                fixture::writeFile(dst + taken, "before: " + taken);
            const QByteArray from = source(c.name, "new");
            CopyOptions options;
            options.renameTaken = true;
            options.identicalIsDone = true;
            const CopyResult r = transfer(from, dst, c.name, options, move);
            ASSERT_EQ(r.status, CopyStatus::Ok);
            EXPECT_FALSE(r.identical);
            EXPECT_EQ(r.renamedTo, c.expected);
            EXPECT_EQ(fixture::readFile(dst + c.expected), "new");
            for (const QByteArray& taken : c.taken)
                EXPECT_EQ(fixture::readFile(dst + taken), "before: " + taken);
            EXPECT_EQ(fixture::exists(from), !move);
            EXPECT_EQ(fixture::names(dst).size(), c.taken.size() + 1); // no temporaries left
        }
    }

    // A folder takes the name too; and a numbered name that holds the same bytes is
    // where the file is already.
    fixture::removeTree(dst.chopped(1));
    fixture::makeDir(dst);
    fixture::makeDir(dst + "a.txt");
    fixture::writeFile(dst + "a (2).txt", "same");
    CopyOptions options;
    options.renameTaken = true;
    options.identicalIsDone = true;
    const CopyResult r = transfer(source("a.txt", "same"), dst, "a.txt", options, true);
    ASSERT_EQ(r.status, CopyStatus::Ok);
    EXPECT_TRUE(r.identical);
    EXPECT_EQ(r.renamedTo, "a (2).txt");
    EXPECT_FALSE(fixture::exists(src + "a.txt"));
    EXPECT_EQ(fixture::names(dst), (QList<QByteArray>{"a (2).txt", "a.txt"}));
}

// The same bytes under the name: nothing is written, a move removes its source. The
// same size with other bytes is not the same file.
TEST_F(FileCopyTargets, IdenticalTargetsAreDoneWithoutWriting)
{
    const QByteArray mount = tmp / "other";
    const bool otherFs = fixture::mountTmpfs(mount, "4m");
    for (const bool move : {false, true}) {
        for (const bool acrossFs : {false, true}) {
            if (acrossFs && !otherFs)
                continue;
            SCOPED_TRACE(std::string(move ? "move" : "copy") + (acrossFs ? " across" : ""));
            const QByteArray dir = acrossFs ? mount + "/" : dst;
            fixture::writeFile(dir + "same.bin", "0123456789");
            fixture::writeFile(dir + "other.bin", "0123456789");
            const struct stat before = statOf(dir + "same.bin");
            CopyOptions options;
            options.identicalIsDone = true;
            options.replace = false;
            CopyResult r = transfer(source("same.bin", "0123456789"), dir, "same.bin", options, move);
            ASSERT_EQ(r.status, CopyStatus::Ok);
            EXPECT_TRUE(r.identical);
            EXPECT_TRUE(r.renamedTo.isEmpty());
            EXPECT_EQ(statOf(dir + "same.bin").st_ino, before.st_ino);
            EXPECT_EQ(statOf(dir + "same.bin").st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            EXPECT_EQ(fixture::exists(src + "same.bin"), !move);

            r = transfer(source("other.bin", "0123456780"), dir, "other.bin", options, move);
            EXPECT_EQ(r.status, CopyStatus::TargetExists);
            EXPECT_EQ(fixture::readFile(dir + "other.bin"), "0123456789");
            EXPECT_TRUE(fixture::exists(src + "other.bin"));
            fixture::removeTree(src + "other.bin");
            fixture::removeTree(src + "same.bin");
            fixture::removeTree(dir + "other.bin");
            fixture::removeTree(dir + "same.bin");
        }
    }
    if (otherFs)
        fixture::unmount(mount);
}

// A replaced file goes to the trash of the target's volume, recorded with the path it
// had, for copies and moves, unnamed and named temporaries alike.
TEST_F(FileCopyTargets, ReplacedFilesGoToTheTrash)
{
    const QByteArray mount = tmp / "other";
    const bool otherFs = fixture::mountTmpfs(mount, "4m");
    int entry = 0;
    for (const bool unnamed : {true, false}) {
        const UnnamedCopies copies(unnamed);
        for (const bool move : {false, true}) {
            for (const bool acrossFs : {false, true}) {
                if (acrossFs && !otherFs)
                    continue;
                SCOPED_TRACE(std::string(move ? "move" : "copy") + (acrossFs ? " across" : "") +
                             (unnamed ? "" : " named"));
                const QByteArray dir = acrossFs ? mount + "/" : dst;
                const QByteArray trashDir =
                    acrossFs ? mount + "/.Trash-" + QByteArray::number(::getuid()) + "/" : trash;
                const QByteArray name = "f\n" + QByteArray::number(++entry) + ".txt";
                fixture::writeFile(dir + name, "old");
                CopyOptions options;
                options.trashReplaced = true;
                int asked = 0;
                options.replaceWithoutTrash = [&] { return ++asked, false; };
                const CopyResult r = transfer(source(name, "new"), dir, name, options, move);
                ASSERT_EQ(r.status, CopyStatus::Ok);
                EXPECT_EQ(asked, 0);
                EXPECT_EQ(fixture::readFile(dir + name), "new");
                EXPECT_EQ(fixture::exists(src + name), !move);
                ASSERT_EQ(r.trashedFile, q(trashDir + "files/" + name));
                EXPECT_EQ(fixture::readFile(trashDir + "files/" + name), "old");
                const QByteArray info = fixture::readFile(trashDir + "info/" + name + ".trashinfo");
                const QByteArray recorded =
                    acrossFs ? QByteArray(name).toPercentEncoding("/")
                             : QByteArray(dir + name).toPercentEncoding("/");
                EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + recorded + "\nDeletionDate="))
                    << info.constData();
                // Nothing else is left beside the file.
                EXPECT_EQ(fixture::names(dir).count(name), 1);
                for (const QByteArray& n : fixture::names(dir))
                    EXPECT_FALSE(n.startsWith(".tobrin-")) << n.constData();
                fixture::removeTree(src + name);
            }
        }
    }
    if (otherFs)
        fixture::unmount(mount);
}

// Where no trash can be made, the file there stays unless the caller agrees to lose
// it; and nothing is left in the trash or beside the file.
TEST_F(FileCopyTargets, WithoutATrashNothingIsReplacedUnlessAgreed)
{
    // A file where the trash folder would be: no home trash on this file system.
    fixture::makeDir(tmp / "data");
    fixture::writeFile(tmp / "data/Trash", "not a folder");
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        fixture::writeFile(dst + "f.txt", "old");
        CopyOptions options;
        options.trashReplaced = true;
        bool agree = false;
        int asked = 0;
        options.replaceWithoutTrash = [&] { return ++asked, agree; };
        CopyResult r = transfer(source("f.txt", "new"), dst, "f.txt", options, move);
        EXPECT_EQ(r.status, CopyStatus::NoTrash);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(fixture::readFile(dst + "f.txt"), "old");
        EXPECT_EQ(fixture::readFile(src + "f.txt"), "new");
        EXPECT_EQ(fixture::names(dst), QList<QByteArray>{"f.txt"});

        agree = true;
        r = transfer(src + "f.txt", dst, "f.txt", options, move);
        EXPECT_EQ(r.status, CopyStatus::Ok);
        EXPECT_TRUE(r.trashedFile.isEmpty());
        EXPECT_EQ(fixture::readFile(dst + "f.txt"), "new");
        EXPECT_EQ(fixture::names(dst), QList<QByteArray>{"f.txt"});
    }
}

// A move across file systems whose source cannot go takes its copy back and brings
// the replaced file back out of the trash: the target and the trash are as before.
TEST(FileCopyTargetsMove, ThatCannotRemoveItsSourceTakesTheReplacedFileBackFromTheTrash)
{
    TempDir dir(QByteArrayLiteral("/tmp/"));
    ::chmod(dir.path().constData(), 0777);
    const QByteArray mount = dir / "other";
    if (!fixture::mountTmpfs(mount, "4m"))
        GTEST_SKIP() << "cannot mount a tmpfs here";
    ::chmod(mount.constData(), 0777);
    fixture::makeDir(dir / "src");
    fixture::writeFile(dir / "src/f", "new");
    ::chmod((dir / "src/f").constData(), 0666);
    ::chmod((dir / "src").constData(), 0555);
    const fixture::EnvVar dataHome("XDG_DATA_HOME", dir / "data");
    const int rc = fixture::asUnprivileged([&] {
        fixture::writeFile(mount + "/old", "old");
        CopyOptions options;
        options.trashReplaced = true;
        return int(transfer(dir / "src/f", mount, "old", options, true).status);
    });
    EXPECT_EQ(rc, int(CopyStatus::SourceNotRemovable));
    EXPECT_EQ(fixture::readFile(mount + "/old"), "old");
    EXPECT_EQ(fixture::readFile(dir / "src/f"), "new");
    const QByteArray volumeTrash = mount + "/.Trash-65534";
    EXPECT_TRUE(fixture::names(volumeTrash + "/files").isEmpty());
    EXPECT_TRUE(fixture::names(volumeTrash + "/info").isEmpty());
    EXPECT_EQ(fixture::names(mount), (QList<QByteArray>{".Trash-65534", "old"}));
    ::chmod((dir / "src").constData(), 0755);
    fixture::unmount(mount);
}
