/*
 * Tests the name codec, which turns raw file-name bytes into QString and back, and the file-system
 * layer built on it: directory listings with sizes and attributes, folder-only listings, lookups
 * of given names, attribute mapping, path creation, rename and removal, path text helpers and disk
 * space. Each test builds a tree in a TempDir through the fixture helpers, runs the call under
 * test and re-encodes the returned names to bytes. The results go into a QMap keyed by those
 * bytes, so the checks compare against exactly what was written to disk, in byte order.
 */
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <QMap>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {
// Lets tests pass byte paths built with the / operator to the QString API.
QString q(const QByteArray& bytes)
{
    return decodeName(bytes);
}

// Built once and shared by the tests; where these names are written as files, each file's content
// is its own name, so its size equals the name's length.
const QList<QByteArray> AwkwardNames = fixture::awkwardNames();
} // namespace

TEST(NameCodec, RoundTripsEveryByteString)
{
    for (const QByteArray& name : AwkwardNames)
        EXPECT_EQ(encodeName(decodeName(name)), name) << name.toHex().constData();
    // Every single byte and every pair of bytes.
    for (int a = 1; a < 256; ++a) {
        const QByteArray one(1, char(a));
        ASSERT_EQ(encodeName(decodeName(one)), one);
        // Byte 0x80 plus steps of 7 gives 19 second bytes per first byte (0x80 up to 0xFE), about
        // 4,800 pairs in all.
        for (int b = 0x80; b < 256; b += 7) {
            const QByteArray two = one + char(b);
            // ASSERT stops at the first broken pair rather than printing thousands of failures.
            ASSERT_EQ(encodeName(decodeName(two)), two);
        }
    }
}

TEST(NameCodec, DecodesValidUtf8AsText)
{
    EXPECT_EQ(decodeName("Gr\xc3\xb6\xc3\x9f"
                         "e"),
              QStringLiteral("Größe"));
    EXPECT_FALSE(hasRawBytes(decodeName("Gr\xc3\xb6\xc3\x9f"
                                        "e")));
    // The lone 0xE4 is not valid UTF-8, so it becomes one character of its own, as the size of 3
    // shows.
    const QString raw = decodeName("a\xe4"
                                   "b");
    EXPECT_EQ(raw.size(), 3);
    EXPECT_TRUE(hasRawBytes(raw));
    // Distinct byte strings stay distinct texts.
    EXPECT_NE(decodeName("\xc3\xa4"), decodeName("\xe4"));
    // Characters past U+FFFF whose second UTF-16 half falls among the raw bytes' codes.
    for (const char* text : {"\xf0\x9f\x92\x80.txt", "\xf0\x9f\xa2\x98", "a\xf0\x9f\x93\x81"})
        EXPECT_FALSE(hasRawBytes(decodeName(text))) << text;
    // One invalid byte after a valid four-byte sequence must still be detected as raw.
    EXPECT_TRUE(hasRawBytes(decodeName("\xf0\x9f\x92\x80\xff")));
    // A leading byte order mark is part of the name, not dropped.
    EXPECT_EQ(decodeName("\xef\xbb\xbf"
                         "a"),
              QString(QChar(0xFEFF)) + QLatin1Char('a'));
    // A name that is nothing but the mark keeps its three bytes.
    EXPECT_EQ(encodeName(decodeName("\xef\xbb\xbf")), QByteArray("\xef\xbb\xbf"));
}

TEST(FileSystem, ListsAwkwardNamesWithExactSizes)
{
    TempDir dir;
    for (const QByteArray& name : AwkwardNames)
        fixture::writeFile(dir / name, name);
    // 5 << 30 is 5 GiB, beyond 32 bits, so the size has to travel as 64 bits; a sparse file takes
    // almost no disk space.
    fixture::makeSparse(dir / "big.sparse", 5LL << 30);
    fixture::makeDir(dir / "sub");
    ASSERT_EQ(::symlink("sub", (dir / "link-to-sub").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").constData()), 0);
    fixture::writeFile(dir / ".hidden", "h");

    std::vector<FileInfo> entries;
    ASSERT_TRUE(listDirectory(q(dir.path()), entries));
    QMap<QByteArray, FileInfo> byName;
    for (const FileInfo& e : entries)
        byName.insert(encodeName(e.name), e);

    // The 5 extras are big.sparse, sub, link-to-sub, dangling and .hidden.
    ASSERT_EQ(byName.size(), AwkwardNames.size() + 5);
    for (const QByteArray& name : AwkwardNames) {
        ASSERT_TRUE(byName.contains(name)) << name.toHex().constData();
        EXPECT_EQ(byName[name].size, name.size());
        EXPECT_EQ(byName[name].attributes, 0u);
    }
    EXPECT_EQ(byName["big.sparse"].size, 5LL << 30);
    EXPECT_EQ(byName["sub"].attributes, quint32(AttrDirectory));
    // The listing follows the link for the attributes, and isLink keeps the fact that it is a
    // link.
    EXPECT_EQ(byName["link-to-sub"].attributes, quint32(AttrDirectory));
    EXPECT_TRUE(byName["link-to-sub"].isLink);
    EXPECT_TRUE(byName["dangling"].isLink);
    // With nothing at the end of the link, the entry is described as the link itself.
    EXPECT_FALSE(byName["dangling"].isDir());
    EXPECT_EQ(byName[".hidden"].attributes, quint32(AttrHidden));
}

TEST(FileSystem, ListFoldersGivesFoldersAndLinksToThemOnly)
{
    TempDir dir;
    fixture::makeDir(dir / "sub");
    fixture::writeFile(dir / "file", "x");
    ASSERT_EQ(::symlink("sub", (dir / "link-to-sub").constData()), 0);
    ASSERT_EQ(::symlink("file", (dir / "link-to-file").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").constData()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").constData(), 0644), 0);
    fixture::makeDir(dir / ".hidden-sub");

    QMap<QByteArray, FileInfo> byName;
    ASSERT_TRUE(
        listFolders(q(dir.path()), [&](FileInfo& e) { byName.insert(encodeName(e.name), e); }));
    // QMap orders keys by bytes, so the dotted name comes first; the file, the link to it, the
    // dangling link and the fifo are all left out.
    EXPECT_EQ(byName.keys(), (QList<QByteArray>{".hidden-sub", "link-to-sub", "sub"}));
    EXPECT_EQ(byName[".hidden-sub"].attributes, quint32(AttrDirectory | AttrHidden));
    EXPECT_TRUE(byName["link-to-sub"].isLink);
    EXPECT_FALSE(listFolders(q(dir / "missing"), [](FileInfo&) {}));
}

// Names looked up inside one folder: each as a listing describes it (links followed, a
// dangling one as itself), awkward bytes included; gone names left out; and nothing
// that would lead out of the folder ("..", a path with a slash, an empty name).
TEST(FileSystem, StatNamesStaysInsideItsFolder)
{
    TempDir dir;
    fixture::makeDir(dir / "in");
    fixture::writeFile(dir / "in/.hidden", "abc");
    fixture::writeFile(dir / "outside.txt", "outside");
    ASSERT_EQ(::symlink("../outside.txt", (dir / "in/link").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "in/dangling").constData()), 0);
    for (const QByteArray& name : AwkwardNames)
        fixture::writeFile(dir / "in/" + name, name);
    QStringList names{QStringLiteral(".hidden"),
                      QStringLiteral("link"),
                      QStringLiteral("dangling"),
                      QStringLiteral("gone"),
                      QStringLiteral(".."),
                      QStringLiteral("."),
                      QStringLiteral("../outside.txt"),
                      QString()};
    for (const QByteArray& name : AwkwardNames)
        names.append(q(name));

    std::vector<FileInfo> found;
    ASSERT_TRUE(statNames(q(dir / "in"), names, found));
    QMap<QByteArray, FileInfo> byName;
    for (const FileInfo& info : found)
        byName.insert(encodeName(info.name), info);
    // "gone" and the names that would leave the folder are absent; sorting matches the QMap's key
    // order.
    QList<QByteArray> expected{".hidden", "dangling", "link"};
    expected += AwkwardNames;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(byName.keys(), expected);
    EXPECT_EQ(byName[".hidden"].size, 3);
    EXPECT_TRUE(byName[".hidden"].attributes & AttrHidden);
    EXPECT_TRUE(byName["link"].isLink);
    // 7 is the length of "outside", so the link is followed even though it leads out of the
    // folder; only the names given are restricted.
    EXPECT_EQ(byName["link"].size, 7); // the file it leads to
    EXPECT_TRUE(byName["dangling"].isLink);
    for (const QByteArray& name : AwkwardNames)
        EXPECT_EQ(byName[name].size, name.size()) << name.constData();
    found.clear();
    // A missing folder fails and adds nothing.
    EXPECT_FALSE(statNames(q(dir / "missing"), names, found));
    EXPECT_TRUE(found.empty());
}

// A folder larger than one batch of the listing, whose lookups are shared between two
// threads: every entry once, with its own name, size and attributes; the folders alone
// when only folders are asked for.
TEST(FileSystem, LargeFolderListsEveryEntryWithItsOwnFacts)
{
    // Under /tmp the folder can be reached by another user once it is made 0755 below.
    TempDir dir(QByteArrayLiteral("/tmp/")); // open to the unprivileged user below
    const int files = 9000, folders = 12;
    for (int i = 0; i < files; ++i) {
        // Every seventh number gets a leading dot: 0, 7, 14 and so on, 1,286 hidden files out of
        // 9,000.
        const QByteArray name = (i % 7 == 0 ? "." : "") + QByteArray::number(i);
        const int fd = ::open((dir / name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Each file's size is its number, so ".14" must come back with size 14 and hidden.
        ASSERT_EQ(::ftruncate(fd, i), 0);
        ::close(fd);
    }
    for (int i = 0; i < folders; ++i)
        fixture::makeDir(dir / ("dir" + QByteArray::number(i)));

    int seen = 0, mismatches = 0;
    ASSERT_TRUE(listDirectory(q(dir.path()), [&](FileInfo& e) {
        ++seen;
        const QByteArray name = encodeName(e.name);
        if (name.startsWith("dir")) {
            mismatches += !e.isDir();
            return;
        }
        const bool hidden = name.startsWith('.');
        const qint64 number = (hidden ? name.mid(1) : name).toLongLong();
        // Counting mismatches instead of one EXPECT per entry keeps the output short across 9,012
        // entries.
        mismatches += e.size != number || hidden != (number % 7 == 0) ||
                      bool(e.attributes & AttrHidden) != hidden;
    }));
    EXPECT_EQ(seen, files + folders);
    EXPECT_EQ(mismatches, 0);

    int foldersSeen = 0;
    // No links are present here, so every entry listFolders passes should be a folder.
    ASSERT_TRUE(listFolders(q(dir.path()), [&](FileInfo& e) { foldersSeen += e.isDir(); }));
    EXPECT_EQ(foldersSeen, folders);

    // Where no thread can be started (a process limit), this thread looks at it all.
    ::chmod(dir.path().constData(), 0755);
    // Linux does not apply RLIMIT_NPROC to root, so the limit only bites for an unprivileged user.
    EXPECT_EQ(fixture::asUnprivileged([&] {
                  struct rlimit old;
                  ::getrlimit(RLIMIT_NPROC, &old);
                  // A soft limit of 1 keeps the hard maximum, so the old limit can be set back
                  // afterwards; threads count against this limit on Linux.
                  const struct rlimit none = {1, old.rlim_max};
                  ::setrlimit(RLIMIT_NPROC, &none);
                  int listed = 0;
                  listDirectory(q(dir.path()), [&](FileInfo&) { ++listed; });
                  ::setrlimit(RLIMIT_NPROC, &old);
                  // The outcome is returned as 0 or 1 for the outer EXPECT to compare.
                  return listed == files + folders ? 0 : 1;
              }),
              0);
}

TEST(FileSystem, AttributesFollowModeAndName)
{
    struct Case
    {
        quint32 mode;
        const char* name;
        quint32 expected;
    } cases[] = {
        {S_IFREG | 0644, "a.txt", 0},
        {S_IFREG | 0444, "a.txt", AttrReadOnly},
        {S_IFREG | 0644, ".profile", AttrHidden},
        {S_IFDIR | 0555, ".cache", AttrDirectory | AttrHidden | AttrReadOnly},
        {S_IFIFO | 0644, "fifo", AttrSystem},
        {S_IFCHR | 0666, "null", AttrSystem},
        {S_IFSOCK | 0755, "sock", AttrSystem},
    };
    // Read-only comes from the missing write bits (0444), hidden from the leading dot, and system
    // from fifos, character devices and sockets; 0555 on a dotted folder gives all three of its
    // flags at once.
    for (const Case& c : cases)
        EXPECT_EQ(attributesFor(c.mode, QString::fromLatin1(c.name)), c.expected) << c.name;
}

TEST(FileSystem, UnreadableOrMissingDirectoryListsNothing)
{
    TempDir dir;
    std::vector<FileInfo> entries;
    EXPECT_FALSE(listDirectory(q(dir / "missing"), entries));
    EXPECT_TRUE(entries.empty());
    fixture::writeFile(dir / "file", "x");
    // A regular file is not a directory, so listing it fails.
    EXPECT_FALSE(listDirectory(q(dir / "file"), entries));
}

TEST(FileSystem, MakePathRenameAndRemove)
{
    TempDir dir;
    // The 0xE4 byte makes makePath go through the raw-byte encoding for a middle component.
    const QString deep = q(dir / "a/b\xe4/c");
    ASSERT_TRUE(makePath(deep));
    EXPECT_TRUE(isDirectory(deep));
    EXPECT_TRUE(makePath(deep + QLatin1Char('/'))); // exists already: fine
    fixture::writeFile(dir / "file", "x");
    // A component that is a file cannot be made into a folder.
    EXPECT_FALSE(makePath(q(dir / "file/sub")));

    fixture::writeFile(dir / "one", "1");
    fixture::writeFile(dir / "two", "2");
    // With overwriting off, an existing target fails with EEXIST and keeps its content.
    EXPECT_FALSE(renamePath(q(dir / "one"), q(dir / "two"), false));
    EXPECT_EQ(lastError(), EEXIST);
    EXPECT_EQ(fixture::readFile(dir / "two"), "2");
    EXPECT_TRUE(renamePath(q(dir / "one"), q(dir / "two"), true));
    EXPECT_EQ(fixture::readFile(dir / "two"), "1");
    // Only the letter case changes: a real rename here.
    EXPECT_TRUE(renamePath(q(dir / "two"), q(dir / "Two"), false));
    // Byte order puts uppercase 'T' (0x54) before 'a' (0x61); "one" is gone after the rename.
    EXPECT_EQ(fixture::names(dir.path()), (QList<QByteArray>{"Two", "a", "file"}));

    EXPECT_TRUE(removeTree(q(dir / "a")));
    EXPECT_FALSE(exists(q(dir / "a")));
    EXPECT_TRUE(removeFile(q(dir / "Two")));
    // The second removal fails, and lastError reports ENOENT.
    EXPECT_FALSE(removeFile(q(dir / "Two")));
    EXPECT_EQ(lastError(), ENOENT);
}

TEST(FileSystem, PathTextHelpers)
{
    EXPECT_EQ(parentPath(QStringLiteral("/a/b/c")), QStringLiteral("/a/b/"));
    // A trailing slash counts as naming the folder itself, so the result goes one level up; every
    // result keeps its trailing slash.
    EXPECT_EQ(parentPath(QStringLiteral("/a/b/")), QStringLiteral("/a/"));
    EXPECT_EQ(parentPath(QStringLiteral("/a")), QStringLiteral("/"));
    EXPECT_EQ(fileName(QStringLiteral("/a/b/c.txt")), QStringLiteral("c.txt"));
    EXPECT_EQ(fileName(QStringLiteral("/a/b/")), QStringLiteral("b"));
    // The root has no name to split off and comes back as itself.
    EXPECT_EQ(fileName(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(FileSystem, DiskSpaceOfAMountedFileSystem)
{
    TempDir dir;
    const QByteArray mount = dir / "small";
    if (!fixture::mountTmpfs(mount, "1m"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    qint64 total = 0, available = 0;
    ASSERT_TRUE(diskSpace(q(mount), total, available));
    // A tmpfs mounted with 1m reports exactly 1 << 20 = 1,048,576 bytes.
    EXPECT_EQ(total, 1 << 20);
    EXPECT_LE(available, total);
    fixture::unmount(mount);
    EXPECT_FALSE(diskSpace(q(dir / "missing"), total, available));
    // On failure total is set to -1 rather than left as it was.
    EXPECT_EQ(total, -1);
}
