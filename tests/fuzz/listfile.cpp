// List files ("Liste speichern…", `tobrin transfer`, --failed): what is read, written
// and read again gives the same paths; paths of any bytes come back byte for byte.

#include "core/listfile.h"
#include "fuzzcheck.h"
#include "platform/namecodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzzBytes(data, size);

    // The input as a list file.
    const QStringList paths = parseListFile(text);
    const QByteArray written = listFileText(paths);
    FUZZ_CHECK(parseListFile(written) == paths, "a list read, written and read again differs");
    FUZZ_CHECK(listFileText(parseListFile(written)) == written, "writing a list is not stable");

    // The input as paths: NUL separates them, so they may hold line breaks and quotes.
    QStringList names;
    for (const QByteArray& part : text.split('\0'))
        names.append(platform::decodeName(part));
    const QByteArray file = listFileText(names);
    FUZZ_CHECK(isStrictUtf8(file), "a list file that is not UTF-8 text");
    FUZZ_CHECK(file.count('\n') == names.size(), "a path spread over more than one line");
    const QStringList back = parseListFile(file);
    FUZZ_CHECK(back.size() == names.size(), "a path lost or split on reading");
    for (qsizetype i = 0; i < names.size(); ++i) {
        FUZZ_CHECK(platform::encodeName(back[i]) == platform::encodeName(names[i]),
                   "a path's bytes changed on the round trip");
        FUZZ_CHECK(parseListFileLine(listFileLine(names[i])) == names[i],
                   "one line's round trip changed the path");
    }
    return 0;
}
