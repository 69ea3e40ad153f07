/*
 * Checks the clipboard layer for file lists and single-file contents. Paths become percent-encoded
 * file URIs and back again. A path list is written in four MIME formats at once, and it is read
 * back, with its cut or copy mark, from several shapes of MIME data. The application clipboard
 * carries such a list intact, and a single file is placed as image, rich text, plain text or raw
 * bytes depending on its kind and size. Paths are built from raw bytes through decodeName and
 * compared through encodeName, so names that are not UTF-8 are checked byte for byte.
 */
#include "platform/clipboardfiles.h"
#include "platform/namecodec.h"
#include "platform/wholefile.h"
#include "testenv.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {

// Turns raw name bytes into the QString form the platform functions take; encodeName reverses it,
// which is how the tests compare paths without losing bytes.
QString q(const QByteArray& bytes)
{
    return decodeName(bytes);
}

// Every name from fixture::awkwardNames under a folder with a blank, plus paths with percent,
// hash, question mark, comma and non-ASCII letters; both the URI test and the clipboard round trip
// use this list.
QStringList awkwardPaths()
{
    QStringList paths;
    for (const QByteArray& name : fixture::awkwardNames())
        paths.append(q("/tmp/dir with blank/" + name));
    paths.append(q("/tmp/100% #1?.txt"));
    paths.append(q("/tmp/Ordner/Übersicht, März.pdf"));
    return paths;
}

} // namespace

TEST(ClipboardFiles, UrisCarryEveryNameByteForByte)
{
    for (const QString& path : awkwardPaths()) {
        const QByteArray uri = fileUri(path);
        EXPECT_TRUE(uri.startsWith("file:///")) << uri.constData();
        // Nothing a URI list or GNOME's line format could split on.
        EXPECT_FALSE(uri.contains('\n') || uri.contains('\r') || uri.contains(' '));
        // Comparing through encodeName checks the path bytes after fileUri and pathFromUri, not
        // just the QString form, which could hide a changed byte.
        EXPECT_EQ(encodeName(pathFromUri(uri)), encodeName(path)) << uri.constData();
    }
    // Worked case: the blank becomes %20, and the single raw byte 0xE4 is percent-encoded on its
    // own as %E4.
    EXPECT_EQ(fileUri(q("/tmp/a b/\xe4.txt")), QByteArray("file:///tmp/a%20b/%E4.txt"));
}

TEST(ClipboardFiles, OnlyLocalFileUrisGivePaths)
{
    // Zero-filled, with one byte left over, so the buffer stays terminated even if gethostname
    // cuts the name; it lets the URI name this machine by its own host name.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const struct
    {
        QByteArray uri;
        QString path;
    } cases[] = {
        {"file:///tmp/a", QStringLiteral("/tmp/a")},
        {"file://localhost/tmp/a", QStringLiteral("/tmp/a")},
        {"file://" + QByteArray(host) + "/tmp/a", QStringLiteral("/tmp/a")},
        {"file:/tmp/a", QStringLiteral("/tmp/a")},
        {"FILE:///tmp/%C3%A4", QStringLiteral("/tmp/ä")},
        {"file:///tmp/dir/", QStringLiteral("/tmp/dir/")},
        {"file:///", QStringLiteral("/")},
        {"file://otherhost/tmp/a", QString()},
        {"http://example.org/a", QString()},
        {"sftp://host/tmp/a", QString()},
        {"/tmp/a", QString()},
        {"file://", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathFromUri(c.uri), c.path) << c.uri.constData();
}

// What other file managers read: each format by its exact bytes.
TEST(ClipboardFiles, WritesEveryFormat)
{
    // One path with a blank and one with the byte 0xFF, which is not UTF-8, so each format shows
    // both escaping and raw bytes.
    const QStringList paths = {q("/tmp/a b.txt"), q("/tmp/\xff.bin")};
    for (const bool cut : {false, true}) {
        QMimeData data;
        setFileListData(data, paths, cut);
        // The URI list ends every line with CRLF, the last one included.
        EXPECT_EQ(data.data("text/uri-list"), "file:///tmp/a%20b.txt\r\nfile:///tmp/%FF.bin\r\n");
        // The mode word comes first, lines are joined by bare LF, and there is no final newline.
        EXPECT_EQ(data.data("x-special/gnome-copied-files"),
                  QByteArray(cut ? "cut" : "copy") +
                      "\nfile:///tmp/a%20b.txt\nfile:///tmp/%FF.bin");
        // The cut selection is the single digit 1 for cut and 0 for copy.
        EXPECT_EQ(data.data("application/x-kde-cutselection"), cut ? "1" : "0");
        // Plain text holds the unescaped paths, raw bytes included, one per line with a final LF.
        EXPECT_EQ(data.data("text/plain"), "/tmp/a b.txt\n/tmp/\xff.bin\n");
    }
}

TEST(ClipboardFiles, ReadsTheCutMarkOfEachForm)
{
    // Each case gives the formats set on the data, the expected cut flag and marked; in these
    // cases marked is true wherever a mode word or cut digit came with the list that supplied the
    // paths, and false for a bare URI list.
    const struct
    {
        const char* what;
        QList<std::pair<QString, QByteArray>> formats;
        bool cut;
        bool marked;
    } cases[] = {
        {"GNOME cut",
         {{"x-special/gnome-copied-files", "cut\nfile:///tmp/a\nfile:///tmp/b\n"}},
         true,
         true},
        {"GNOME copy",
         {{"x-special/gnome-copied-files", "copy\nfile:///tmp/a\nfile:///tmp/b"}},
         false,
         true},
        {"KDE cut",
         {{"text/uri-list", "file:///tmp/a\r\n# comment\r\nfile:///tmp/b\r\n"},
          {"application/x-kde-cutselection", "1"}},
         true,
         true},
        {"URI list alone", {{"text/uri-list", "file:///tmp/a\nfile:///tmp/b"}}, false, false},
        {"older Nautilus, in plain text",
         {{"text/plain", "x-special/nautilus-clipboard\ncut\nfile:///tmp/a\nfile:///tmp/b\n"}},
         true,
         true},
        // A GNOME entry without files does not hide the URI list beside it.
        {"empty GNOME entry",
         {{"x-special/gnome-copied-files", "copy\n"},
          {"text/uri-list", "file:///tmp/a\r\nhttp://x/\r\nfile:///tmp/b"}},
         false,
         false},
    };
    // Every case must yield exactly /tmp/a and /tmp/b, so comment lines, CRLF, trailing newlines
    // and the http URI must be dropped; ours stays false for data built by hand, unlike after
    // setClipboardFiles in the round-trip test.
    for (const auto& c : cases) {
        QMimeData data;
        for (const auto& [format, bytes] : c.formats)
            data.setData(format, bytes);
        ASSERT_TRUE(hasFileList(&data)) << c.what;
        const ClipboardFiles files = readFileList(&data);
        EXPECT_EQ(files.paths, QStringList({"/tmp/a", "/tmp/b"})) << c.what;
        EXPECT_EQ(files.cut, c.cut) << c.what;
        EXPECT_EQ(files.marked, c.marked) << c.what;
        EXPECT_FALSE(files.ours) << c.what;
    }
    // A folder's trailing slash is taken off.
    QMimeData folder;
    folder.setData("x-special/gnome-copied-files", "copy\nfile:///tmp/dir/");
    // Unlike pathFromUri, which keeps a trailing slash, the list reader strips it.
    EXPECT_EQ(readFileList(&folder).paths, QStringList{QStringLiteral("/tmp/dir")});
    // Text that merely looks like a path is not a file list.
    QMimeData text;
    text.setText(QStringLiteral("/tmp/a"));
    EXPECT_FALSE(hasFileList(&text));
}

// Through the toolkit's clipboard (the offscreen one in the tests), names that are not
// UTF-8 included.
TEST(ClipboardFiles, SystemClipboardRoundTrip)
{
    // The list passes through QGuiApplication's clipboard and the toolkit's MIME handling; order
    // and every byte must survive, for both copy and cut.
    const QStringList paths = awkwardPaths();
    for (const bool cut : {false, true}) {
        setClipboardFiles(paths, cut);
        ASSERT_TRUE(clipboardHasFiles());
        const ClipboardFiles files = clipboardFiles();
        ASSERT_EQ(files.paths.size(), paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i)
            EXPECT_EQ(encodeName(files.paths[i]), encodeName(paths[i]));
        EXPECT_EQ(files.cut, cut);
        // ours is true here because setClipboardFiles placed the data in this process.
        EXPECT_TRUE(files.ours);
    }
    // Once text replaces the list, both queries report no files, and clipboardFiles returns an
    // empty list rather than the earlier paths.
    QGuiApplication::clipboard()->setText(QStringLiteral("/tmp/a"));
    EXPECT_FALSE(clipboardHasFiles());
    EXPECT_TRUE(clipboardFiles().paths.isEmpty());
}

TEST(ClipboardFiles, FileContentsByKind)
{
    TempDir dir;
    // A 3 by 2 image encoded to PNG in memory and saved under an uppercase extension, which must
    // still be taken as an image.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    fixture::writeFile(dir / "Bild.PNG", png);
    // RTF with font and color tables, hex escapes, bold, a Unicode escape with its fallback
    // character, and a tab. The expected plain text drops the tables and control words, turns \par
    // into a newline and \tab into a tab, and resolves the escapes.
    fixture::writeFile(
        dir / "Brief.rtf",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
        "\\f0 Sehr geehrte Gr\\'fc\\'dfe,\\par\\b zweite\\b0  Zeile \\u8364?\\tab Ende}");
    fixture::writeFile(dir / "notiz.txt", "Grüße\n");
    // The same word as notiz.txt, but as single-byte text rather than UTF-8; the expected text
    // shows it still arrives as Grüße.
    fixture::writeFile(dir / "alt.txt", "Gr\xfc\xdf"
                                        "e");
    // A .wmf name whose content is no picture at all.
    fixture::writeFile(dir / "kaputt.wmf", "no picture at all");

    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_EQ(setClipboardFileContents(q(dir / "Bild.PNG")), ClipboardContents::Placed);
    EXPECT_EQ(clipboard->image().size(), QSize(3, 2));

    ASSERT_EQ(setClipboardFileContents(q(dir / "Brief.rtf")), ClipboardContents::Placed);
    EXPECT_TRUE(clipboard->mimeData()->data("text/rtf").startsWith("{\\rtf1"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("Sehr geehrte Grüße,\nzweite Zeile €\tEnde"));

    ASSERT_EQ(setClipboardFileContents(q(dir / "notiz.txt")), ClipboardContents::Placed);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Grüße\n"));
    ASSERT_EQ(setClipboardFileContents(q(dir / "alt.txt")), ClipboardContents::Placed);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Grüße"));

    // A picture the readers cannot decode keeps its bytes under its own type.
    ASSERT_EQ(setClipboardFileContents(q(dir / "kaputt.wmf")), ClipboardContents::Placed);
    // No image is offered; the raw bytes sit under the first format the clipboard lists.
    EXPECT_FALSE(clipboard->mimeData()->hasImage());
    EXPECT_EQ(clipboard->mimeData()->data(clipboard->mimeData()->formats().value(0)),
              "no picture at all");

    // A missing file gives Unreadable, not Placed.
    EXPECT_EQ(setClipboardFileContents(q(dir / "fehlt.txt")), ClipboardContents::Unreadable);
}

// Files above the limit stay off the clipboard, refused by their size before anything
// is read; a file whose size says nothing (as in /proc) is read only up to the limit.
TEST(ClipboardFiles, LargeFilesAreNotRead)
{
    TempDir dir;
    // Set beforehand so the test can show that a refused file leaves the clipboard untouched.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    // A sparse file one byte over MaxClipboardFileBytes takes no disk space but reports its size,
    // so TooLarge must come from the size check.
    fixture::makeSparse(dir / "gross.txt", MaxClipboardFileBytes + 1);
    EXPECT_EQ(setClipboardFileContents(q(dir / "gross.txt")), ClipboardContents::TooLarge);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));

    // Exactly at the limit is accepted, and the whole content arrives as text of that length.
    fixture::makeSparse(dir / "grenze.txt", MaxClipboardFileBytes);
    ASSERT_EQ(setClipboardFileContents(q(dir / "grenze.txt")), ClipboardContents::Placed);
    EXPECT_EQ(QGuiApplication::clipboard()->text().size(), MaxClipboardFileBytes);

    // /proc/self/maps reports size 0 through stat, so readWholeFile has to read until the end.
    // With a limit of 10 it fails with EFBIG and empties the buffer that held "old".
    QByteArray bytes = "old";
    errno = 0;
    EXPECT_FALSE(readWholeFile(QStringLiteral("/proc/self/maps"), bytes, 10));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(bytes.isEmpty());
    // Called without the limit argument, the same file reads in full, and it is longer than 10
    // bytes.
    EXPECT_TRUE(readWholeFile(QStringLiteral("/proc/self/maps"), bytes));
    EXPECT_GT(bytes.size(), 10);
}
