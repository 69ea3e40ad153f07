// File lists on the clipboard and in drops: every form readFileList reads, fed with the
// input; and paths made from the input survive being put into the forms and read back.

#include "fuzzcheck.h"
#include "platform/clipboardfiles.h"
#include "platform/namecodec.h"
#include "platform/plainpath.h"

#include <QCoreApplication>
#include <QMimeData>

namespace {

void checkPaths(const platform::ClipboardFiles& files, const QMimeData& data)
{
    for (const QString& path : files.paths)
        FUZZ_CHECK(
            platform::isPlainAbsolutePath(path),
            "a clipboard path that is not absolute, holds NUL or a \".\", \"..\" or empty step");
    if (!files.refused.isEmpty())
        FUZZ_CHECK(files.paths.isEmpty(), "paths taken from content that was refused");
    if (!files.paths.isEmpty())
        FUZZ_CHECK(platform::hasFileList(&data), "a file list read where none is said to be");
}

platform::ClipboardFiles readAs(const QList<std::pair<QString, QByteArray>>& formats)
{
    QMimeData data;
    for (const auto& [type, bytes] : formats)
        data.setData(type, bytes);
    const platform::ClipboardFiles files = platform::readFileList(&data);
    checkPaths(files, data);
    return files;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzBytes(data, size);

    // Each form the readers know, holding the input.
    readAs({{QStringLiteral("text/uri-list"), input}});
    readAs({{QStringLiteral("x-special/gnome-copied-files"), input}});
    readAs({{QStringLiteral("text/plain"), input}});
    readAs({{QStringLiteral("text/plain"), "x-special/nautilus-clipboard\n" + input}});
    const qsizetype half = input.size() / 2;
    readAs({{QStringLiteral("application/x-kde-cutselection"), input.left(half)},
            {QStringLiteral("text/uri-list"), input.mid(half)}});

    // A folder's URI may keep one trailing slash.
    QString single = platform::pathFromUri(input);
    if (single.size() > 1 && single.endsWith(QLatin1Char('/')))
        single.chop(1);
    FUZZ_CHECK(single.isEmpty() || platform::isPlainAbsolutePath(single),
               "a URI's path that is not absolute, holds NUL or a \".\", \"..\" or empty step");

    // Paths of any bytes but NUL, one per line of the input, as far as the readers take
    // them (no ".", ".." or empty step): encoded into every form and decoded, they are
    // the same bytes.
    QStringList paths;
    for (const QByteArray& line : input.split('\n')) {
        QByteArray bytes = '/' + line;
        bytes.replace('\0', "");
        const QString path = platform::decodeName(bytes);
        if (platform::isPlainAbsolutePath(path))
            paths.append(path);
    }
    for (const QString& path : paths)
        FUZZ_CHECK(platform::pathFromUri(platform::fileUri(path)) == path,
                   "fileUri and pathFromUri do not round-trip");
    const bool cut = size % 2 == 1;
    QMimeData mime;
    platform::setFileListData(mime, paths, cut);
    const platform::ClipboardFiles back = platform::readFileList(&mime);
    FUZZ_CHECK(back.paths == paths, "a file list changed on the clipboard round trip");
    FUZZ_CHECK(back.cut == cut && back.marked && back.ours, "the cut mark was lost");
    return 0;
}
