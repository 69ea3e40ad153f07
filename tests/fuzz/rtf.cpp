// The clipboard's RTF reader: any bytes end in a text, no larger than the input.

#include "fuzzcheck.h"
#include "platform/rtftext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray rtf = fuzzBytes(data, size);
    const QString text = platform::rtfToPlainText(rtf);
    // Every character of the text stands for at least one byte of the document.
    FUZZ_CHECK(text.size() <= rtf.size(), "more text than the document has bytes");
    return 0;
}
