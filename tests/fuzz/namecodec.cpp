// File names of any bytes: decoding and encoding give the same bytes back, and the
// raw-byte mark is set exactly for names that are not UTF-8.

#include "platform/namecodec.h"
#include "fuzzcheck.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QString name = platform::decodeName(bytes);
    FUZZ_CHECK(platform::encodeName(name) == bytes, "encodeName(decodeName(b)) != b");
    FUZZ_CHECK(platform::hasRawBytes(name) == !isStrictUtf8(bytes),
               "hasRawBytes disagrees with strict UTF-8");
    FUZZ_CHECK(name.size() <= bytes.size(), "a name longer than its bytes");
    FUZZ_CHECK(platform::decodeName(platform::encodeName(name)) == name,
               "a decoded name does not decode to itself again");
    // A name's leading byte order mark is a character of the name: the reference keeps it
    // (QString::fromUtf8 would drop it).
    if (!platform::hasRawBytes(name)) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        FUZZ_CHECK(name == QString(utf8(bytes)), "valid UTF-8 decoded differently");
    }
    return 0;
}
