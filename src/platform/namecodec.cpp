/*
 * Converts file-name bytes to QString and back without loss. decodeName walks the bytes with
 * validSequence: each valid UTF-8 sequence becomes its UTF-16 units, and each byte that starts no
 * valid sequence becomes one unit U+DC00 + byte. encodeName reverses this unit by unit, turning
 * U+DC80..U+DCFF back into single bytes. hasRawBytes tells whether a decoded name held such bytes.
 */
#include "namecodec.h"

namespace platform {

namespace {
constexpr char16_t RawBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (1..4), or 0 when the byte at p does
// not start one. Overlong forms, surrogates and code points past U+10FFFF are
// invalid, exactly as in strict UTF-8.
int validSequence(const unsigned char* p, const unsigned char* end, char32_t& cp)
{
    const unsigned char c = p[0];
    // cont checks the bound first, so a sequence cut off by end returns 0 and its lead byte is
    // kept raw.
    auto cont = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // Starting at 0xC2 refuses the overlong two-byte forms C0/C1 without decoding them.
    if (c >= 0xC2 && c <= 0xDF && cont(1)) {
        cp = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
        // E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC; E0 80 80 gives 0 and is refused as
        // overlong.
        cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        cp = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
             (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        // F4 90 80 80 decodes to 0x110000 and is refused as past U+10FFFF.
        if (cp < 0x10000 || cp > 0x10FFFF)
            return 0;
        return 4;
    }
    return 0;
}
} // namespace

QString decodeName(const char* bytes, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = p + size;

    // Most names are plain ASCII.
    const auto* q = p;
    while (q < end && *q < 0x80)
        ++q;
    // Pure ASCII decodes the same as Latin-1, so the slower walk is skipped.
    if (q == end)
        return QString::fromLatin1(bytes, size);

    QString out;
    // Each byte yields at most one UTF-16 unit (four-byte sequences yield two), so size units
    // always suffice.
    out.reserve(size);
    out.append(QLatin1StringView(bytes, q - p));
    p = q;
    while (p < end) {
        char32_t cp = 0;
        const int n = validSequence(p, end, cp);
        if (n == 0) {
            // Only bytes 0x80 and above reach here, because validSequence accepts every ASCII
            // byte; raw units therefore fall in U+DC80..U+DCFF. Example: "a\xFFb" decodes to 'a',
            // U+DCFF, 'b'.
            out.append(QChar(char16_t(RawBase + *p)));
            ++p;
            continue;
        }
        // Code points above the BMP are stored as a surrogate pair, which encodeName joins again
        // before writing four bytes.
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        p += n;
    }
    return out;
}

QByteArray encodeName(const QString& name)
{
    QByteArray out;
    // Only a first guess at the size; append grows the array as needed.
    out.reserve(name.size() * 3 / 2 + 1);
    const QChar* s = name.constData();
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (u < 0x800) {
            out.append(char(0xC0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3F)));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && s[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(u, s[i + 1].unicode());
            ++i;
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (u >= RawBase + 0x80 && u <= RawBase + 0xFF) {
            // U+DCFF gives the byte 0xFF back, completing the round trip of an invalid byte.
            out.append(char(u - RawBase));
        } else if (QChar::isSurrogate(u)) {
            // A lone surrogate cannot come from a file name; keep it visible.
            out.append('?');
        } else {
            // Remaining BMP characters from U+0800 take three bytes.
            out.append(char(0xE0 | (u >> 12)));
            out.append(char(0x80 | ((u >> 6) & 0x3F)));
            out.append(char(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

bool hasRawBytes(const QString& name)
{
    for (qsizetype i = 0, n = name.size(); i < n; ++i)
        if (isRawByteAt(name, i))
            return true;
    return false;
}

} // namespace platform
