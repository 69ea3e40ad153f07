// Paths from outside the program with "..", "." or empty steps or a NUL: every reader
// (list files and standard input, the clipboard, drops) refuses them as a whole,
// never as another, shortened path.
#include "app/commandline.h"
#include "app/tdateien.h"
#include "core/collectionlist.h"
#include "core/listfile.h"
#include "core/pasterefusal.h"
#include "core/transferengine.h"
#include "explorer/lang/qvconsts.h"
#include "explorer/list/qvfilelistview28.h"
#include "messagerecorder.h"
#include "platform/clipboardfiles.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

// `tobrin transfer args` with input on standard input; its exit code, and what it
// wrote to standard error in *errText.
int transfer(const QList<QByteArray>& args, const QByteArray& input, QByteArray* errText = nullptr)
{
    const int in = ::memfd_create("in", 0);
    const int out = ::memfd_create("out", 0);
    const int err = ::memfd_create("err", 0);
    if (::write(in, input.constData(), size_t(input.size())) != input.size())
        ADD_FAILURE() << "writing the input failed";
    ::lseek(in, 0, SEEK_SET);
    bool handled = false;
    const int rc = runCommandLine(QList<QByteArray>{"transfer"} + args,
                                  CommandLineIo{in, out, err, {}}, handled);
    if (errText) {
        errText->clear();
        char buffer[4096];
        ssize_t n;
        ::lseek(err, 0, SEEK_SET);
        while ((n = ::read(err, buffer, sizeof buffer)) > 0)
            errText->append(buffer, n);
    }
    for (const int fd : {in, out, err})
        ::close(fd);
    return rc;
}

// A list file's quoted line for path: every "." and NUL as its \xHH escape.
QByteArray quotedLine(const QByteArray& path)
{
    QByteArray line = "\"";
    for (const char c : path)
        line += c == '.' || c == '\0'
                    ? "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0')
                    : QByteArray(1, c);
    return line + "\"";
}

// uri with every "." percent-encoded, as %2e.
QByteArray dotsEncoded(QByteArray uri)
{
    return uri.replace(".", "%2e");
}

struct HostilePaths : ::testing::Test
{
    TempDir tmp;
    ScopedRecorder messages;

    void SetUp() override
    {
        fixture::makeDir(tmp / "src");
        fixture::makeDir(tmp / "src/x");
        fixture::writeFile(tmp / "src/a.txt", "a");
        fixture::writeFile(tmp / "src/x/name.doc", "n");
        fixture::makeDir(tmp / "dst");
    }

    // Nothing reached the target, and every source is where it was.
    void expectUntouched(const char* what)
    {
        EXPECT_TRUE(fixture::names(tmp / "dst").isEmpty()) << what;
        EXPECT_EQ(fixture::readFile(tmp / "src/a.txt"), "a") << what;
        EXPECT_EQ(fixture::readFile(tmp / "src/x/name.doc"), "n") << what;
    }
};

const struct
{
    const char* what;
    QByteArray path; // below the test folder
} Hostile[] = {
    {"..", "src/x/.."},
    {".", "src/./a.txt"},
    {"empty step", "src//a.txt"},
    {"NUL", QByteArray("src/a.txt\0/x/name.doc", 21)},
};

} // namespace

// List lines, raw and quoted, from a list file and from `tobrin transfer`'s standard
// input: read exactly as written, refused by the transfer, nothing moved.
TEST_F(HostilePaths, ListLinesAreReadAsTheyAreAndRefused)
{
    for (const auto& h : Hostile) {
        const QByteArray path = tmp / h.path;
        for (const QByteArray& line : {path, quotedLine(path)}) {
            SCOPED_TRACE(std::string(h.what) + ": " + line.toStdString());
            const QStringList read = parseListFile(line + "\n");
            ASSERT_EQ(read.size(), 1);
            EXPECT_EQ(platform::encodeName(read.front()), path);
            EXPECT_FALSE(isTransferableLine(read.front()));

            EXPECT_NE(transfer({"--move", tmp / "dst"}, line + "\n"), 0);
            expectUntouched(h.what);
        }
    }
}

// URIs in every form the clipboard and drops carry: the whole content is refused with
// one error box naming the URI, beside a good file too; nothing is pasted, dropped or
// added to the collection list.
TEST_F(HostilePaths, ClipboardAndDropContentIsRefusedAsAWhole)
{
    TQvFilelistView28 view;
    view.SetLanguage(lnGerman);
    view.SetDirectory(q(tmp / "dst"));
    CollectionList collection;
    Tdateien collectionWindow(&collection);
    const QByteArray good = platform::fileUri(q(tmp / "src/x/name.doc"));

    for (const auto& h : Hostile) {
        const QByteArray plain = platform::fileUri(q(tmp / h.path)); // a NUL as %00
        for (const QByteArray& uri : {plain, dotsEncoded(plain)}) {
            SCOPED_TRACE(std::string(h.what) + ": " + uri.toStdString());
            EXPECT_TRUE(platform::pathFromUri(uri).isEmpty());
            const QList<std::pair<const char*, QByteArray>> forms = {
                {"text/uri-list", good + "\r\n" + uri + "\r\n"},
                {"x-special/gnome-copied-files", "cut\n" + good + "\n" + uri},
            };
            for (const auto& [format, bytes] : forms) {
                SCOPED_TRACE(format);
                auto* data = new QMimeData;
                data->setData(QString::fromLatin1(format), bytes);
                const platform::ClipboardFiles files = platform::readFileList(data);
                EXPECT_TRUE(files.paths.isEmpty());
                EXPECT_FALSE(files.refused.isEmpty());

                messages->shown.clear();
                view.DropFiles(data);
                // The collection list takes the URI list alone.
                const bool uriList = data->hasFormat(QStringLiteral("text/uri-list"));
                collectionWindow.DropFiles(data);
                QGuiApplication::clipboard()->setMimeData(data); // takes it
                view.PasteFiles();
                EXPECT_EQ(messages->texts(), QStringList(uriList ? 3 : 2, pasteRefusalText(files)));
                EXPECT_EQ(collection.count(), 0);
                expectUntouched(h.what);
            }
        }
    }
}

// Pasting a folder named by ".." asked to merge into the target's parent, and "Ersetzen"
// replaced a file there. Now nothing is written and the box names the URI.
TEST_F(HostilePaths, PastedDotDotFolderLeavesTheTargetsParentAlone)
{
    fixture::writeFile(tmp / "src/victim.txt", "attacker");
    fixture::writeFile(tmp / "victim.txt", "precious");
    const QByteArray uri =
        platform::fileUri(q(tmp / "src/x")) + "/%2e%2e"; // the folder src, named ".."
    auto* data = new QMimeData;
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uri);
    QGuiApplication::clipboard()->setMimeData(data);
    messages->answers.assign(8, msg::Reply{msg::Answer::Replace, true});

    TQvFilelistView28 view;
    view.SetLanguage(lnGerman);
    view.SetDirectory(q(tmp / "dst"));
    view.PasteFiles();

    EXPECT_EQ(fixture::readFile(tmp / "victim.txt"), "precious");
    EXPECT_TRUE(fixture::names(tmp / "dst").isEmpty());
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_TRUE(messages->shown.front().text.endsWith(QString::fromLatin1(uri)));
}

// The NUL line once moved src/a.txt to dst/name.doc with exit code 0.
TEST_F(HostilePaths, TransferOfANulLineMovesNothing)
{
    const QByteArray line = "\"" + tmp / "src/a.txt\\x00/x/name.doc\"\n";
    QByteArray err;
    EXPECT_EQ(transfer({"--move", tmp / "dst"}, line, &err), 1);
    EXPECT_TRUE(err.endsWith(": Pfad mit einem NUL-Zeichen\n")) << err.toStdString();
    EXPECT_FALSE(fixture::exists(tmp / "dst/name.doc"));
    EXPECT_EQ(fixture::readFile(tmp / "src/a.txt"), "a");
}
