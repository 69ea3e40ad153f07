#include "core/collectionlist.h"
#include "core/transferengine.h"
#include "platform/filecopy.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
using fixture::statOf;

QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

// Records what the engine reports and lets a test act between two files. Every hook
// notes whether it ran on another thread than the one that made the hooks.
struct Hooks : TransferHooks
{
    bool aborted() override
    {
        checkThread();
        if (onPass)
            onPass(++passes);
        return abortFlag;
    }
    bool fileProgress(qint64 done, qint64 total) override
    {
        checkThread();
        return !onProgress || onProgress(done, total);
    }
    void afterFile() override
    {
        checkThread();
        ++files;
        if (onAfterFile)
            onAfterFile(files);
    }
    void lineRemoved(int linesLeft) override
    {
        checkThread();
        left.append(linesLeft);
    }
    void lineFailed(int row, const QString& line, const QString& reason) override
    {
        checkThread();
        // The window marks the reason in that row without looking for the line.
        if (list) {
            EXPECT_EQ(row < list->count() ? list->line(row) : QString(), line) << row;
        }
        failed.append(line + QStringLiteral(": ") + reason);
    }
    bool replaceWithoutTrash(const QString& line) override
    {
        checkThread();
        asked.append(line);
        return withoutTrash;
    }
    void checkThread() { offThread = offThread || std::this_thread::get_id() != owner; }

    const CollectionList* list = nullptr; // set by the fixture's run()
    bool abortFlag = false;
    QStringList failed;
    int files = 0;
    QList<int> left;
    std::function<void(int)> onAfterFile;
    std::function<bool(qint64, qint64)> onProgress;
    int passes = 0;
    std::function<void(int)> onPass;
    bool withoutTrash = false;
    QStringList asked;
    bool offThread = false;
    const std::thread::id owner = std::this_thread::get_id();
};

// Copies use named temporaries, as on file systems without unnamed files, for as
// long as this lives: a temporary left behind then shows in the folder.
class NamedTemporaries
{
public:
    NamedTemporaries() { platform::setUnnamedCopies(false); }
    ~NamedTemporaries() { platform::setUnnamedCopies(true); }
    NamedTemporaries(const NamedTemporaries&) = delete;
    NamedTemporaries& operator=(const NamedTemporaries&) = delete;
};

class TransferFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        fixture::makeDir(src.chopped(1));
        fixture::makeDir(dst.chopped(1));
    }

    // Writes src/name (parents included) and returns its full path.
    QString source(const QByteArray& name, const QByteArray& content)
    {
        fixture::writeFileBelow(src, name, content);
        return q(src + name);
    }

    TransferResult run(CollectionList& list, const QByteArray& target, TransferOptions options,
                       Hooks& hooks)
    {
        hooks.list = &list;
        if (options.jobs == 0)
            options.jobs = jobs;
        return Uebertragen(list, q(target), options, hooks);
    }
    TransferResult run(CollectionList& list, TransferOptions options = {})
    {
        Hooks hooks;
        return run(list, dst, options, hooks);
    }

    QString status(int n, const QByteArray& target, bool copy)
    {
        return QString::number(n) + QStringLiteral(" Dateien in ") + q(target) +
               (copy ? QStringLiteral(" kopiert") : QStringLiteral(" verschoben"));
    }

    TempDir tmp;
    QByteArray src = tmp / "src/";
    QByteArray dst = tmp / "dst/";
    int jobs = 0; // of every run (0: as the target's file system says)
};

// The transfer one file after the other on the calling thread, and with copy workers:
// every behaviour below holds for both.
class Transfer : public TransferFixture, public ::testing::WithParamInterface<int>
{
public:
    Transfer() { jobs = GetParam(); }
};

// What does not run the transfer.
using TransferSpace = TransferFixture;

// A small tmpfs for the duration of a test; mounted() is false where mounting is not
// allowed.
class Tmpfs
{
public:
    Tmpfs(const QByteArray& dir, const char* size) : m_dir(dir)
    {
        m_mounted = fixture::mountTmpfs(dir, size);
    }
    ~Tmpfs()
    {
        if (m_mounted)
            fixture::unmount(m_dir);
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_dir;
    bool m_mounted = false;
};

#define REQUIRE_TMPFS(fs)                                                                          \
    if (!(fs).mounted())                                                                           \
    GTEST_SKIP() << "cannot mount a tmpfs here"

} // namespace

// Each line that went is taken out at once; the hooks hear about every file; the copy
// keeps mode and time; a link is copied as the file it points to; names that are not
// UTF-8 arrive as the same bytes.
TEST_P(Transfer, CopiesFlatAndTakesOutEachLine)
{
    CollectionList list;
    const QString a = source("a.txt", "alpha");
    ::chmod((src + "a.txt").constData(), 0640);
    const QString raw = source("sub/caf\xe9.txt", "raw");
    fixture::writeFile(tmp / "real.txt", "real");
    ASSERT_EQ(::symlink((tmp / "real.txt").constData(), (src + "link.txt").constData()), 0);
    list.appendBatch({a, raw, q(src + "link.txt")});

    Hooks hooks;
    const TransferResult r = run(list, dst.chopped(1), {}, hooks);
    EXPECT_EQ(r.transferred, 3);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.statusText, status(3, dst, true));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(hooks.left, (QList<int>{2, 1, 0}));
    EXPECT_EQ(hooks.files, 3);

    EXPECT_EQ(fixture::readFile(dst + "a.txt"), "alpha");
    EXPECT_EQ(fixture::readFile(dst + "caf\xe9.txt"), "raw");
    EXPECT_EQ(fixture::readFile(dst + "link.txt"), "real");
    EXPECT_TRUE(S_ISREG(statOf(dst + "link.txt").st_mode));
    EXPECT_EQ(statOf(dst + "a.txt").st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(dst + "a.txt").st_mtim.tv_sec, statOf(src + "a.txt").st_mtim.tv_sec);
    EXPECT_EQ(fixture::readFile(src + "a.txt"), "alpha"); // a copy leaves the source
}

// Every kind of failure, copying and moving: the line stays with its reason, the source
// and whatever was at the target are untouched, and the closing text counts nothing.
TEST_P(Transfer, FailuresKeepTheLineAndTouchNothing)
{
    struct Case
    {
        const char* what;
        std::function<QString(TransferFixture&)> setup; // returns the line
        const char* reason;
        TransferOptions options = {};
        bool sameDirTarget = false; // T is the source's own directory
    };
    const Case cases[] = {
        {"missing source", [](TransferFixture& t) { return q(t.src + "gone.txt"); },
         "Quelldatei nicht gefunden"},
        {"directory in the list",
         [](TransferFixture& t) {
             fixture::makeDir(t.src + "folder");
             return q(t.src + "folder");
         },
         "Keine gewöhnliche Datei"},
        {"named pipe in the list",
         [](TransferFixture& t) {
             ::mkfifo((t.src + "pipe").constData(), 0644);
             return q(t.src + "pipe");
         },
         "Keine gewöhnliche Datei"},
        {"target exists, don't overwrite",
         [](TransferFixture& t) {
             fixture::writeFile(t.dst + "f.txt", "old");
             return t.source("f.txt", "new");
         },
         "Datei existiert bereits",
         {.noOverwrite = true}},
        {"read-only target",
         [](TransferFixture& t) {
             fixture::writeFile(t.dst + "f.txt", "old");
             ::chmod((t.dst + "f.txt").constData(), 0444);
             return t.source("f.txt", "new");
         },
         "Ziel ist schreibgeschützt"},
        {"folder of that name at the target",
         [](TransferFixture& t) {
             fixture::makeDir(t.dst + "f.txt");
             return t.source("f.txt", "new");
         },
         "Am Ziel steht ein Ordner gleichen Namens"},
        {"hard link of the source at the target",
         [](TransferFixture& t) {
             const QString s = t.source("f.txt", "new");
             ::link((t.src + "f.txt").constData(), (t.dst + "f.txt").constData());
             return s;
         },
         "Quelle und Ziel sind dieselbe Datei"},
        {"same file",
         [](TransferFixture& t) { return t.source("f.txt", "new"); },
         "Quelle und Ziel sind dieselbe Datei",
         {},
         true},
        // Without this, a file name holding a line break, piped to the command line,
        // named a file of the current directory.
        {"relative line",
         [](TransferFixture& t) {
             t.source("f.txt", "new");
             return QStringLiteral("f.txt");
         },
         "Kein absoluter Pfad"},
        // "/s/link/../f" is really "/other/f" but would have landed at T/s/f.
        {"dot steps",
         [](TransferFixture& t) {
             t.source("f.txt", "new");
             return q(t.src + "sub/../f.txt");
         },
         "Pfad mit leeren, \".\"- oder \"..\"-Schritten"},
        {"empty step",
         [](TransferFixture& t) {
             t.source("f.txt", "new");
             return q(t.src.chopped(1) + "//f.txt");
         },
         "Pfad mit leeren, \".\"- oder \"..\"-Schritten"},
    };
    for (const Case& c : cases) {
        for (const bool copy : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (copy ? " (copy)" : " (move)"));
            fixture::removeTree(src.chopped(1));
            fixture::removeTree(dst.chopped(1));
            SetUp();
            fixture::makeDir(src + "sub");
            CollectionList list;
            const QString line = c.setup(*this);
            list.appendBatch({line});
            const QList<QByteArray> before = fixture::names(dst.chopped(1));
            const QByteArray dstBefore =
                fixture::exists(dst + "f.txt") && !S_ISDIR(statOf(dst + "f.txt").st_mode)
                    ? fixture::readFile(dst + "f.txt")
                    : QByteArray();

            TransferOptions options = c.options;
            options.copy = copy;
            Hooks hooks;
            const QByteArray target = c.sameDirTarget ? src : dst;
            const TransferResult r = run(list, target, options, hooks);
            EXPECT_EQ(r.transferred, 0);
            EXPECT_EQ(r.failed, 1);
            EXPECT_EQ(r.statusText, status(0, target, copy));
            EXPECT_EQ(list.lines(), QStringList{line});
            EXPECT_EQ(hooks.failed, QStringList{line + QStringLiteral(": ") + QString::fromUtf8(c.reason)});
            EXPECT_EQ(hooks.files, 1);
            EXPECT_TRUE(hooks.left.isEmpty());
            EXPECT_EQ(fixture::names(dst.chopped(1)), before); // no partial or temporary file
            if (fixture::exists(src + "f.txt")) {
                EXPECT_EQ(fixture::readFile(src + "f.txt"), "new");
                if (!dstBefore.isEmpty()) {
                    EXPECT_EQ(fixture::readFile(dst + "f.txt"), dstBefore);
                }
            }
        }
    }
}

// Two files of one name: a file that was at the target before the run is replaced
// (unless "don't overwrite"), but one this run wrote never is: the second line fails
// and stays, and a move keeps its source.
TEST_P(Transfer, SameNameTwiceNeverReplacesAFileOfTheRun)
{
    for (const bool copy : {true, false}) {
        for (const bool noOverwrite : {false, true}) {
            SCOPED_TRACE(std::string(copy ? "copy" : "move") +
                         (noOverwrite ? ", don't overwrite" : ", overwrite"));
            const QString one = source("one/f.txt", "first");
            const QString two = source("two/f.txt", "second");
            fixture::writeFile(dst + "f.txt", "before the run");
            CollectionList list;
            list.appendBatch({one, two});
            TransferOptions options;
            options.copy = copy;
            options.noOverwrite = noOverwrite;
            const TransferResult r = run(list, options);
            EXPECT_EQ(r.transferred, noOverwrite ? 0 : 1);
            EXPECT_EQ(list.lines(), noOverwrite ? (QStringList{one, two}) : QStringList{two});
            EXPECT_EQ(fixture::readFile(dst + "f.txt"), noOverwrite ? "before the run" : "first");
            EXPECT_EQ(fixture::readFile(src + "two/f.txt"), "second");
            EXPECT_EQ(fixture::names(dst.chopped(1)), QList<QByteArray>{"f.txt"});
        }
    }
}

// Within one file system a move is a rename (same inode); the source folders stay,
// also when empty. The same path given twice is listed once and moved once.
TEST_P(Transfer, MoveWithinFileSystemRenames)
{
    const QString f = source("deep/er/f.txt", "data");
    const ino_t inode = statOf(src + "deep/er/f.txt").st_ino;
    fixture::writeFile(dst + "f.txt", "replaced");
    CollectionList list;
    EXPECT_EQ(list.appendBatch({f, f}), 1);
    TransferOptions options;
    options.copy = false;
    const TransferResult r = run(list, options);
    EXPECT_EQ(r.transferred, 1);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.statusText, status(1, dst, false));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(statOf(dst + "f.txt").st_ino, inode);
    EXPECT_EQ(fixture::readFile(dst + "f.txt"), "data");
    EXPECT_FALSE(fixture::exists(src + "deep/er/f.txt"));
    EXPECT_TRUE(fixture::exists(src + "deep/er"));
}

// Onto another file system a move copies and then deletes; a move of a link moves the
// file's content and removes the link only.
TEST_P(Transfer, MoveAcrossFileSystems)
{
    Tmpfs fs(tmp / "mnt", "4m");
    REQUIRE_TMPFS(fs);
    const QString f = source("f.txt", "data");
    fixture::writeFile(tmp / "real.txt", "real");
    ASSERT_EQ(::symlink((tmp / "real.txt").constData(), (src + "link.txt").constData()), 0);
    CollectionList list;
    list.appendBatch({f, q(src + "link.txt")});
    TransferOptions options;
    options.copy = false;
    Hooks hooks;
    const TransferResult r = run(list, tmp / "mnt/", options, hooks);
    EXPECT_EQ(r.transferred, 2);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(fixture::readFile(tmp / "mnt/f.txt"), "data");
    EXPECT_EQ(fixture::readFile(tmp / "mnt/link.txt"), "real");
    EXPECT_FALSE(fixture::exists(src + "f.txt"));
    EXPECT_FALSE(fixture::exists(src + "link.txt"));
    EXPECT_EQ(fixture::readFile(tmp / "real.txt"), "real");
}

// Across file systems a source stays until its copy is on the disk, and goes only when
// it is still the file that was copied: one written to after its copy was placed stays
// with its line, and the copy is taken back. A failed line keeps its source as ever, and
// the lines are reported in the order of the list.
TEST_P(Transfer, MoveRemovesOnlySourcesThatStayedAsCopied)
{
    Tmpfs fs(tmp / "mnt", "4m");
    REQUIRE_TMPFS(fs);
    const QByteArray from = tmp / "mnt/";
    QStringList lines;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        fixture::writeFile(from + name, QByteArray(name) + " data");
        lines.append(q(from + name));
    }
    fixture::makeDir(dst + "b.txt"); // a folder in b's way
    CollectionList list;
    list.appendBatch(lines);
    TransferOptions options;
    options.copy = false;
    Hooks hooks;
    hooks.onPass = [&](int pass) {
        if (pass == 3) { // a is copied and placed, its source still there
            EXPECT_TRUE(fixture::exists(dst + "a.txt"));
            fixture::writeFile(from + "a.txt", "a written meanwhile");
        }
    };
    const TransferResult r = run(list, dst, options, hooks);
    EXPECT_EQ(r.transferred, 2);
    EXPECT_EQ(
        hooks.failed,
        QStringList({lines[0] + QStringLiteral(": Quelle hat sich beim Kopieren geändert"),
                     lines[1] + QStringLiteral(": Am Ziel steht ein Ordner gleichen Namens")}));
    EXPECT_EQ(list.lines(), lines.mid(0, 2));
    EXPECT_EQ(fixture::readFile(from + "a.txt"), "a written meanwhile");
    EXPECT_FALSE(fixture::exists(dst + "a.txt"));
    EXPECT_EQ(fixture::readFile(from + "b.txt"), "b.txt data");
    for (const char* name : {"c.txt", "d.txt"}) {
        EXPECT_FALSE(fixture::exists(from + name)) << name;
        EXPECT_EQ(fixture::readFile(dst + name), QByteArray(name) + " data");
    }
}

// Many files: the sources of one batch are removed while the next is copied, and the
// lines still come back in the order of the list; a source written to while its batch
// syncs stays.
TEST_P(Transfer, MoveOfManyFilesReportsInListOrder)
{
    Tmpfs fs(tmp / "mnt", "32m");
    REQUIRE_TMPFS(fs);
    const QByteArray from = tmp / "mnt/";
    QStringList lines;
    const int files = 2500;
    for (int n = 0; n < files; ++n) {
        const QByteArray name = "f" + QByteArray::number(n);
        fixture::writeFile(from + name, name);
        lines.append(q(from + name));
    }
    fixture::makeDir(dst + "f2400"); // a folder in the way of a line of the last batch
    CollectionList list;
    list.appendBatch(lines);
    TransferOptions options;
    options.copy = false;
    Hooks hooks;
    QList<int> reported;
    hooks.onPass = [&](int pass) {
        if (pass == files - 10) // the first lines' batch is through or syncing by now
            fixture::writeFile(from + "f1999", "written meanwhile");
    };
    hooks.onAfterFile = [&](int) { reported.append(list.count()); };
    const TransferResult r = run(list, dst, options, hooks);
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(r.transferred, files - 2);
    EXPECT_EQ(list.lines(), QStringList({lines[1999], lines[2400]}));
    EXPECT_EQ(hooks.failed,
              QStringList({lines[1999] + QStringLiteral(": Quelle hat sich beim Kopieren geändert"),
                           lines[2400] + QStringLiteral(": Am Ziel steht ein Ordner gleichen Namens")}));
    EXPECT_EQ(fixture::readFile(from + "f1999"), "written meanwhile");
    EXPECT_FALSE(fixture::exists(dst + "f1999"));
    EXPECT_EQ(fixture::readFile(dst + "f2499"), "f2499");
    EXPECT_FALSE(fixture::exists(from + "f2499"));
    // Every line reported once, the list shrinking by one for each that went.
    ASSERT_EQ(reported.size(), files);
    EXPECT_EQ(reported.last(), 2);
}

// A full disk in the middle of a file: no partial file at the target, the source is
// intact and its line stays, also when moving; the next file that fits goes through.
TEST_P(Transfer, DiskFullMidCopy)
{
    Tmpfs fs(tmp / "mnt", "1m");
    REQUIRE_TMPFS(fs);
    QByteArray big(2 << 20, 'b');
    big[12345] = 'x';
    const QString large = source("large.bin", big);
    const QString small = source("small.txt", "small");
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        CollectionList list;
        list.appendBatch({large, small});
        TransferOptions options;
        options.copy = copy;
        Hooks hooks;
        const TransferResult r = run(list, tmp / "mnt/", options, hooks);
        EXPECT_EQ(r.transferred, 1);
        EXPECT_EQ(list.lines(), QStringList{large});
        EXPECT_EQ(fixture::names(tmp / "mnt"), QList<QByteArray>{"small.txt"});
        EXPECT_EQ(fixture::readFile(src + "large.bin"), big);
        ::unlink((tmp / "mnt/small.txt").constData());
        if (!copy) {
            EXPECT_FALSE(fixture::exists(src + "small.txt"));
        }
    }
}


// A source that cannot be read fails; a moved file whose source cannot be deleted is
// not counted as moved: the line stays and so does the source.
TEST(TransferAsUser, UnreadableAndUndeletableSources)
{
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        char templ[] = "/tmp/tobrin-user.XXXXXX";
        ASSERT_TRUE(::mkdtemp(templ));
        const QByteArray base = QByteArray(templ) + "/";
        ::chmod(templ, 0755);
        {
            fixture::makeDir(base + "src");
            fixture::makeDir(base + "dst");
            fixture::writeFile(base + "src/secret.txt", "secret");
            fixture::writeFile(base + "src/stuck.txt", "stuck");
            ::chmod((base + "src/secret.txt").constData(), 0);
            ::chmod((base + "dst").constData(), 0777);
            Tmpfs fs(base + "other", "1m"); // another file system: the move copies, then deletes
            ::chmod((base + "other").constData(), 0777);
            ::chmod((base + "src").constData(), 0555);

            auto transfer = [&](const QByteArray& name, const QByteArray& target, bool copy) {
                return fixture::asUnprivileged([&] {
                    CollectionList list;
                    list.appendBatch({q(base + "src/" + name)});
                    TransferOptions options;
                    options.copy = copy;
                    options.jobs = jobs;
                    Hooks hooks;
                    const TransferResult r = Uebertragen(list, q(target), options, hooks);
                    return r.transferred * 10 + list.count();
                });
            };
            // Result: 10 * transferred + lines left.
            EXPECT_EQ(transfer("secret.txt", base + "dst/", true), 1);
            EXPECT_EQ(fixture::names(base + "dst"), QList<QByteArray>{});
            // Copied across, but the source cannot go: the copy is taken back.
            EXPECT_EQ(transfer("stuck.txt", base + "other/", false), 1);
            EXPECT_EQ(fixture::names(base + "other"), QList<QByteArray>{});
            EXPECT_EQ(transfer("stuck.txt", base + "dst/", false), 1);
            ::chmod((base + "src").constData(), 0755);
            EXPECT_EQ(fixture::readFile(base + "src/stuck.txt"), "stuck");
            EXPECT_FALSE(fixture::exists(base + "dst/stuck.txt"));
        }
        fixture::removeTree(base.chopped(1));
    }
}

// Keep structure: the source's path below the root is rebuilt below the target. Lines
// with empty, "." or ".." steps are refused, and a symbolic link among the folders below
// the target is never followed, so nothing can land outside it; the target itself may
// be a link.
TEST_P(Transfer, KeepStructurePaths)
{
    const struct
    {
        const char* line;
        bool transferable;
    } lines[] = {
        {"/home/anna/Fotos/a.jpg", true}, {"/home/anna/.config/x", true},
        {"/a/..b/c...", true},            {"//srv/share/f", false},
        {"/srv/./f", false},              {"/a/../../../etc/passwd", false},
        {"/a/b/..", false},               {"/a/b/", false},
        {"a/b", false},                   {"", false},
        {"/", false},
    };
    for (const auto& l : lines)
        EXPECT_EQ(isTransferableLine(QString::fromUtf8(l.line)), l.transferable) << l.line;
    EXPECT_EQ(transferTargetPath(QStringLiteral("/home/anna/Fotos/a.jpg"),
                                 QStringLiteral("/media/stick/Sicherung/"), true),
              QStringLiteral("/media/stick/Sicherung/home/anna/Fotos/a.jpg"));
    EXPECT_EQ(transferTargetPath(QStringLiteral("/home/anna/Fotos/a.jpg"),
                                 QStringLiteral("/media/stick/"), false),
              QStringLiteral("/media/stick/a.jpg"));

    // For real: the missing folders are created, also when the target itself vanished.
    const QString f = source("Fotos/a.jpg", "jpeg");
    fixture::removeTree(dst.chopped(1));
    CollectionList list;
    list.appendBatch({f});
    TransferOptions options;
    options.keepStructure = true;
    EXPECT_EQ(run(list, options).transferred, 1);
    EXPECT_EQ(fixture::readFile(dst + src.mid(1) + "Fotos/a.jpg"), "jpeg");

    // A link inside the target where a folder of the structure would be: that file
    // fails, nothing appears where the link leads. The target given as a link is fine.
    const QString g = source("Links/g.txt", "g");
    fixture::makeDir(tmp / "elsewhere");
    ASSERT_EQ(::symlink((tmp / "elsewhere").constData(), (dst + src.mid(1) + "Links").constData()),
              0);
    ASSERT_EQ(::symlink(dst.chopped(1).constData(), (tmp / "target-link").constData()), 0);
    for (const bool copy : {true, false}) {
        options.copy = copy;
        list.appendBatch({g, f});
        Hooks hooks;
        // f is there already with its bytes: done without writing.
        const TransferResult r = run(list, tmp / "target-link", options, hooks);
        EXPECT_EQ(r.transferred + r.identical, 1);
        EXPECT_EQ(list.lines(), QStringList{g});
        EXPECT_EQ(hooks.failed, QStringList{g + QStringLiteral(": Ein Ordner im Zielpfad ist "
                                                               "eine symbolische Verknüpfung")});
        EXPECT_TRUE(fixture::names(tmp / "elsewhere").isEmpty());
        EXPECT_EQ(fixture::readFile(src + "Links/g.txt"), "g");
        list.removeLine(0);
        if (copy)
            fixture::removeTree(dst + src.mid(1) + "Fotos");
    }
}

// Ignore attributes on a line that is a symbolic link: the file it points to is made
// writable for the copy and always gets its mode back, also once the link has moved.
TEST_P(Transfer, ReadOnlyLiftedThroughALinkIsPutBack)
{
    fixture::writeFile(tmp / "real.txt", "real");
    ::chmod((tmp / "real.txt").constData(), 0444);
    ASSERT_EQ(::symlink((tmp / "real.txt").constData(), (src + "link.txt").constData()), 0);
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        CollectionList list;
        list.appendBatch({q(src + "link.txt")});
        TransferOptions options;
        options.copy = copy;
        options.ignoreAttributes = true;
        EXPECT_EQ(run(list, options).transferred, 1);
        EXPECT_EQ(statOf(tmp / "real.txt").st_mode & 07777, 0444u);
        EXPECT_EQ(statOf(dst + "link.txt").st_mode & 07777, 0444u);
        EXPECT_EQ(fixture::exists(src + "link.txt"), copy);
        ::unlink((dst + "link.txt").constData());
    }
}

// The free-space check: needed bytes against the free KB of the target's file system
// times 1024; equality passes; the refusal names both in KB.
TEST_F(TransferSpace, FreeSpaceCheck)
{
    const SpaceCheck example{1500, 1, false};
    EXPECT_EQ(example.refusalText(),
              QStringLiteral("Nicht ausreichend freier Speicher vorhanden\rBenötigt: 1\r"
                             "vorhanden: 1 KB"));

    Tmpfs fs(tmp / "mnt", "16k");
    REQUIRE_TMPFS(fs);
    struct statvfs vfs;
    ASSERT_EQ(::statvfs((tmp / "mnt").constData(), &vfs), 0);
    const qint64 freeKb = qint64(vfs.f_bavail) * qint64(vfs.f_frsize) / 1024;
    ASSERT_GT(freeKb, 0);

    CollectionList list;
    fixture::makeSparse(src + "fits", freeKb * 1024 - 100);
    fixture::writeFile(src + "hundred", QByteArray(100, 'h'));
    list.appendBatch({q(src + "fits"), q(src + "hundred"), q(src + "missing")});
    SpaceCheck check = checkFreeSpace(list, q(tmp / "mnt"));
    EXPECT_TRUE(check.passes);
    EXPECT_EQ(check.neededBytes, freeKb * 1024);
    EXPECT_EQ(check.availableKb, freeKb);

    fixture::writeFile(src + "more", QByteArray(476, 'm'));
    list.appendBatch({q(src + "more")});
    // A target that vanished is measured on its nearest existing parent.
    check = checkFreeSpace(list, q(tmp / "mnt/not/yet/"));
    EXPECT_FALSE(check.passes);
    EXPECT_EQ(check.refusalText(),
              QStringLiteral("Nicht ausreichend freier Speicher vorhanden\rBenötigt: %1\r"
                             "vorhanden: %1 KB")
                  .arg(freeKb));
}

// A move within the target's file system renames and needs no room there; a copy of
// the same files does, and so does a move from elsewhere.
TEST_F(TransferSpace, MoveWithinTheFileSystemNeedsNoSpace)
{
    Tmpfs fs(tmp / "mnt", "64k");
    REQUIRE_TMPFS(fs);
    fixture::makeDir(tmp / "mnt/from");
    fixture::makeDir(tmp / "mnt/to");
    fixture::writeFile(tmp / "mnt/from/big", QByteArray(40 << 10, 'b'));
    const QString outside = source("other", QByteArray(40 << 10, 'o'));
    CollectionList list;
    list.appendBatch({q(tmp / "mnt/from/big")});
    const SpaceCheck renames = checkFreeSpace(list, q(tmp / "mnt/to"), true);
    EXPECT_TRUE(renames.passes);
    EXPECT_EQ(renames.neededBytes, 0);
    EXPECT_EQ(renames.totalBytes, 0); // renamed, nothing to read through
    EXPECT_FALSE(checkFreeSpace(list, q(tmp / "mnt/to"), false).passes);
    // Lines of different folders, one run of them on the target's file system between
    // two from elsewhere: only those from elsewhere count.
    const QString outside2 = source("sub/other2", QByteArray(4 << 10, 'p'));
    list.clear();
    list.appendBatch({outside, q(tmp / "mnt/from/big"), outside2});
    const SpaceCheck mixed = checkFreeSpace(list, q(tmp / "mnt/to"), true);
    EXPECT_EQ(mixed.neededBytes, 44 << 10);
    EXPECT_EQ(mixed.totalBytes, 44 << 10);
    EXPECT_FALSE(mixed.passes);
}

// Escape during the third of five files: that one completes, the run ends before the
// fourth; lines four and five stay, counted as left, and the closing text counts three.
// With workers, the lines they had taken up by then complete as well: what is at the
// target is exactly what left the list.
TEST_P(Transfer, AbortAfterTheThirdOfFive)
{
    CollectionList list;
    for (int i = 1; i <= 5; ++i)
        list.appendBatch({source("f" + QByteArray::number(i), "x")});
    const QStringList lines = list.lines();
    Hooks hooks;
    hooks.onAfterFile = [&](int files) { hooks.abortFlag = files == 3; };
    const TransferResult r = run(list, dst, {}, hooks);
    EXPECT_TRUE(r.aborted);
    if (jobs == 1) {
        EXPECT_EQ(r.transferred, 3);
    }
    EXPECT_GE(r.transferred, 3);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.left, 5 - r.transferred);
    EXPECT_EQ(r.statusText, status(r.transferred, dst, true));
    EXPECT_EQ(list.lines(), lines.mid(r.transferred));
    EXPECT_EQ(fixture::names(dst.chopped(1)),
              (QList<QByteArray>{"f1", "f2", "f3", "f4", "f5"}).mid(0, r.transferred));
}

// A run limited to chosen lines (the retry of the failed ones) passes over the others:
// they are neither touched nor counted, and a chosen line behind one of them that fails
// is reported with its own row.
TEST_P(Transfer, OnlyTheChosenLinesAreTried)
{
    CollectionList list;
    const QString before = source("before.txt", "b"), gone = q(src + "gone.txt"),
                  chosen = source("chosen.txt", "c"), after = source("after.txt", "a");
    list.appendBatch({before, gone, chosen, after});
    Hooks hooks;
    TransferOptions options;
    options.onlyLines = {gone, chosen};
    const TransferResult r = run(list, dst, options, hooks);
    EXPECT_EQ(r.transferred, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(hooks.files, 2);
    EXPECT_EQ(hooks.failed, QStringList{gone + QStringLiteral(": Quelldatei nicht gefunden")});
    EXPECT_EQ(list.lines(), (QStringList{before, gone, after}));
    EXPECT_EQ(fixture::names(dst.chopped(1)), QList<QByteArray>{"chosen.txt"});
}

// The list is read on every pass: lines added while the run goes are transferred in
// the same run, lines removed are not (with workers: unless their copy had come through
// already; then it counts).
TEST_P(Transfer, LinesAddedAndRemovedWhileRunning)
{
    CollectionList list;
    list.appendBatch({source("f1", "1"), source("f2", "2"), source("f3", "3")});
    const QString late = source("f4", "4");
    Hooks hooks;
    hooks.onAfterFile = [&](int files) {
        if (files == 1) {
            list.appendBatch({late});
            list.removeLine(1); // f3
        }
    };
    const TransferResult r = run(list, dst, {}, hooks);
    const bool f3Came = fixture::exists(dst + "f3");
    EXPECT_TRUE(jobs > 1 || !f3Came);
    EXPECT_EQ(r.transferred, f3Came ? 4 : 3);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(hooks.files, 3);
    QList<QByteArray> expected{"f1", "f2", "f4"};
    if (f3Came)
        expected.insert(2, "f3");
    EXPECT_EQ(fixture::names(dst.chopped(1)), expected);
}

// Ignore attributes: a read-only source is made writable for the run and put back; the
// copy, and the moved file, carry the original mode.
TEST_P(Transfer, ReadOnlySources)
{
    const QString c = source("c.txt", "c");
    const QString m = source("m.txt", "m");
    ::chmod((src + "c.txt").constData(), 0444);
    ::chmod((src + "m.txt").constData(), 0444);
    TransferOptions options;
    options.ignoreAttributes = true;
    CollectionList list;
    list.appendBatch({c});
    EXPECT_EQ(run(list, options).transferred, 1);
    EXPECT_EQ(statOf(src + "c.txt").st_mode & 07777, 0444u);
    EXPECT_EQ(statOf(dst + "c.txt").st_mode & 07777, 0444u);

    options.copy = false;
    for (const bool ignore : {true, false}) {
        options.ignoreAttributes = ignore;
        ::unlink((dst + "m.txt").constData());
        list.appendBatch({m});
        EXPECT_EQ(run(list, options).transferred, 1);
        EXPECT_EQ(statOf(dst + "m.txt").st_mode & 07777, 0444u);
        EXPECT_FALSE(fixture::exists(src + "m.txt"));
        fixture::writeFile(src + "m.txt", "m");
        ::chmod((src + "m.txt").constData(), 0444);
    }
}

// Three cameras with the same picture names gathered flat. Without numbered names only
// the first camera's arrive and the rest are named as same-name failures; numbered,
// they arrive as "NAME (2).EXT" and "NAME (3).EXT"; a rerun finds every picture there
// already; overwriting puts the replaced pictures in the trash; a move onto pictures
// that are there already only removes the sources.
TEST_P(Transfer, ThreeCamerasFlat)
{
    const fixture::EnvVar dataHome("XDG_DATA_HOME", tmp / "data");
    QStringList all;
    for (int camera = 1; camera <= 3; ++camera)
        for (int i = 1; i <= 4; ++i)
            all.append(source("cam" + QByteArray::number(camera) + "/IMG_000" +
                                  QByteArray::number(i) + ".jpg",
                              "camera " + QByteArray::number(camera) + " picture " +
                                  QByteArray::number(i)));
    const auto picture = [&](int camera, int i) {
        return fixture::readFile(dst + "IMG_000" + QByteArray::number(i) +
                                 (camera == 1 ? QByteArray() : " (" + QByteArray::number(camera) + ")") +
                                 ".jpg");
    };

    CollectionList list;
    list.appendBatch(all);
    TransferResult r = run(list);
    EXPECT_EQ(r.transferred, 4);
    EXPECT_EQ(r.sameNameFailed, all.mid(4));
    EXPECT_EQ(list.lines(), all.mid(4));

    TransferOptions options;
    options.renameSameNames = true;
    options.onlyLines = QSet<QString>(r.sameNameFailed.begin(), r.sameNameFailed.end());
    r = run(list, options);
    EXPECT_EQ(r.transferred, 8);
    EXPECT_EQ(r.renamed, 8);
    EXPECT_EQ(r.statusText, status(8, dst, true) + QStringLiteral(", davon 8 umbenannt"));
    EXPECT_TRUE(list.isEmpty());
    for (int camera = 1; camera <= 3; ++camera)
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(picture(camera, i), "camera " + QByteArray::number(camera) + " picture " +
                                              QByteArray::number(i));

    // Again, numbered: everything is there.
    list.appendBatch(all);
    options.onlyLines.clear();
    r = run(list, options);
    EXPECT_EQ(r.transferred, 0);
    EXPECT_EQ(r.identical, 12);
    EXPECT_EQ(r.statusText, status(0, dst, true) + QStringLiteral(", 12 bereits vorhanden"));
    EXPECT_EQ(fixture::names(dst).size(), 12);

    // The second camera over the first, overwriting: the first camera's pictures are in
    // the trash, recorded with their paths.
    list.appendBatch(all.mid(4, 4));
    r = run(list);
    EXPECT_EQ(r.transferred, 4);
    const QByteArray trash = tmp / "data/Trash/";
    for (int i = 1; i <= 4; ++i) {
        const QByteArray name = "IMG_000" + QByteArray::number(i) + ".jpg";
        EXPECT_EQ(picture(1, i), "camera 2 picture " + QByteArray::number(i));
        EXPECT_EQ(fixture::readFile(trash + "files/" + name),
                  "camera 1 picture " + QByteArray::number(i));
        EXPECT_TRUE(fixture::readFile(trash + "info/" + name + ".trashinfo")
                        .startsWith("[Trash Info]\nPath=" + (dst + name).toPercentEncoding("/") +
                                    "\n"));
    }

    // The third camera moved, numbered: its pictures are there as "(3)" already.
    list.appendBatch(all.mid(8));
    options.copy = false;
    r = run(list, options);
    EXPECT_EQ(r.identical, 4);
    EXPECT_EQ(r.transferred, 0);
    EXPECT_TRUE(fixture::names(src + "cam3").isEmpty());
    EXPECT_EQ(fixture::names(dst).size(), 12);
}

// Nine cameras' "IMG.jpg" with other files between them, the first camera's large so
// that it is still being copied when the others could start, and a file named
// "IMG (3).jpg" of its own after the second camera: numbered names come out as one
// file after the other would give them, whatever finishes first.
TEST_P(Transfer, NumberedNamesFollowTheListOrder)
{
    CollectionList list;
    for (int camera = 1; camera <= 9; ++camera) {
        const QByteArray n = QByteArray::number(camera);
        list.appendBatch({source("cam" + n + "/IMG.jpg",
                                 camera == 1 ? QByteArray(20 << 20, 'x') : "camera " + n),
                          source("cam" + n + "/other" + n + ".txt", "other " + n)});
        if (camera == 2)
            list.appendBatch({source("own/IMG (3).jpg", "own")});
    }
    TransferOptions options;
    options.renameSameNames = true;
    Hooks hooks;
    const TransferResult r = run(list, dst, options, hooks);
    EXPECT_EQ(r.transferred, 19);
    EXPECT_EQ(r.renamed, 8);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(hooks.offThread);
    EXPECT_EQ(fixture::readFile(dst + "IMG.jpg"), QByteArray(20 << 20, 'x'));
    EXPECT_EQ(fixture::readFile(dst + "IMG (2).jpg"), "camera 2");
    EXPECT_EQ(fixture::readFile(dst + "IMG (3).jpg"), "own");
    for (int camera = 3; camera <= 9; ++camera)
        EXPECT_EQ(fixture::readFile(dst + "IMG (" + QByteArray::number(camera + 1) + ").jpg"),
                  "camera " + QByteArray::number(camera));
}

// The run stopped after four results, among files large enough to be in the middle of
// their copy then: every line stays listed exactly when its file is not at the target,
// left counts those that were not tried (of the lines asked for), and nothing is left
// half-written. When the running files are told to stop as well (fileProgress says no
// once the flag is up, as a second Ctrl+C does), they fail and leave nothing.
TEST_P(Transfer, AbortLeavesTheUntriedLinesAndNothingHalfWritten)
{
    const NamedTemporaries named;
    for (const bool onlySome : {false, true}) {
        for (const bool stopRunning : {false, true}) {
            SCOPED_TRACE(std::string(onlySome ? "every other line" : "all lines") +
                         (stopRunning ? ", running files stopped" : ""));
            fixture::removeTree(dst.chopped(1));
            fixture::makeDir(dst.chopped(1));
            CollectionList list;
            QStringList lines;
            for (int i = 0; i < 24; ++i) {
                const QByteArray n = QByteArray::number(i);
                lines.append(source(
                    "f" + n, QByteArray(i % 3 == 0 ? (2 << 20) + i : 10 + i, char('a' + i))));
            }
            list.appendBatch(lines);
            TransferOptions options;
            if (onlySome)
                for (int i = 0; i < lines.size(); i += 2)
                    options.onlyLines.insert(lines[i]);
            Hooks hooks;
            hooks.onAfterFile = [&](int files) { hooks.abortFlag = hooks.abortFlag || files == 4; };
            hooks.onProgress = [&](qint64, qint64) { return !(stopRunning && hooks.abortFlag); };
            const TransferResult r = run(list, dst, options, hooks);

            EXPECT_TRUE(r.aborted);
            EXPECT_FALSE(hooks.offThread);
            int there = 0, stillListed = 0, untried = 0;
            for (int i = 0; i < lines.size(); ++i) {
                const QByteArray name = "f" + QByteArray::number(i);
                const bool arrived = fixture::exists(dst + name);
                EXPECT_EQ(list.contains(lines[i]), !arrived) << name.constData();
                if (arrived) {
                    EXPECT_EQ(fixture::readFile(dst + name), fixture::readFile(src + name));
                }
                there += arrived;
                const bool asked = !onlySome || i % 2 == 0;
                stillListed += asked && !arrived;
                untried += asked && !arrived &&
                           !hooks.failed.contains(lines[i] + QStringLiteral(": Abgebrochen"));
            }
            EXPECT_EQ(list.lines(), [&] {
                QStringList left;
                for (const QString& line : lines)
                    if (list.contains(line))
                        left.append(line);
                return left;
            }());
            EXPECT_EQ(fixture::names(dst.chopped(1)).size(), there); // no temporary
            EXPECT_EQ(r.transferred, there);
            EXPECT_GE(r.transferred, 4 - r.failed);
            EXPECT_EQ(r.failed, hooks.failed.size());
            EXPECT_EQ(r.failed + r.left, stillListed);
            EXPECT_EQ(r.left, untried);
            if (!stopRunning) {
                EXPECT_EQ(r.failed, 0);
            }
        }
    }
}

// A large file whose progress says stop: it fails, stays listed and leaves nothing at
// the target, while the files around it go through; the progress comes from the file
// in turn, on the calling thread. The source lies on another file system, so that the
// copy goes in chunks of 1 MiB, each reported.
TEST_P(Transfer, CancelInsideALargeFileLeavesNothing)
{
    Tmpfs fs(tmp / "mnt", "80m");
    REQUIRE_TMPFS(fs);
    const NamedTemporaries named;
    const QByteArray big = tmp / "mnt/big";
    fixture::writeFile(big, QByteArray(64 << 20, 'b'));
    CollectionList list;
    list.appendBatch({source("a", "a"), q(big), source("b", "b"), source("c", "c")});
    Hooks hooks;
    qint64 seen = 0;
    hooks.onProgress = [&](qint64 done, qint64 total) {
        seen = std::max(seen, total);
        return total < (64 << 20) || done < (2 << 20);
    };
    const TransferResult r = run(list, dst, {}, hooks);
    EXPECT_EQ(seen, 64 << 20);
    EXPECT_EQ(r.transferred, 3);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(list.lines(), QStringList{q(big)});
    EXPECT_EQ(hooks.failed, QStringList{q(big) + QStringLiteral(": Abgebrochen")});
    EXPECT_EQ(fixture::names(dst.chopped(1)), (QList<QByteArray>{"a", "b", "c"}));
    EXPECT_FALSE(hooks.offThread);
}

// No trash can be made at the target: whether files may be replaced for good is asked
// once, on the calling thread, for the first line that needs it; with yes every file
// there is replaced, with no each such line fails and stays, and the file there is
// kept. Lines that replace nothing go through either way.
TEST_P(Transfer, WithoutATrashTheQuestionComesOnce)
{
    // A file where the home trash would be: no trash on this file system.
    fixture::makeDir(tmp / "data");
    fixture::writeFile(tmp / "data/Trash", "not a folder");
    const fixture::EnvVar dataHome("XDG_DATA_HOME", tmp / "data");
    for (const bool agree : {true, false}) {
        SCOPED_TRACE(agree ? "yes" : "no");
        fixture::removeTree(dst.chopped(1));
        fixture::makeDir(dst.chopped(1));
        CollectionList list;
        QStringList replacing;
        for (int i = 0; i < 8; ++i) {
            const QByteArray n = QByteArray::number(i);
            list.appendBatch({source("fresh" + n, "fresh")});
            if (i % 2 == 0) {
                fixture::writeFile(dst + "f" + n, "old");
                replacing.append(source("f" + n, "new " + n));
                list.appendBatch({replacing.last()});
            }
        }
        Hooks hooks;
        hooks.withoutTrash = agree;
        const TransferResult r = run(list, dst, {}, hooks);
        EXPECT_EQ(hooks.asked, QStringList{replacing.first()});
        EXPECT_FALSE(hooks.offThread);
        EXPECT_EQ(r.transferred, agree ? 12 : 8);
        EXPECT_EQ(r.failed, agree ? 0 : 4);
        EXPECT_EQ(list.lines(), agree ? QStringList() : replacing);
        for (int i = 0; i < 8; i += 2)
            EXPECT_EQ(fixture::readFile(dst + "f" + QByteArray::number(i)),
                      agree ? "new " + QByteArray::number(i) : QByteArray("old"));
        EXPECT_EQ(fixture::names(dst.chopped(1)).size(), 12);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, Transfer, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "jobs" + std::to_string(info.param);
                         });
