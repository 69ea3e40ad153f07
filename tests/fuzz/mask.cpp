// File name masks: the input split into a mask and a name. The compiled matcher agrees
// with a plain table over the two (the rules of mask.h, spelt out a second way), and the
// rules a user relies on hold.

#include "core/mask.h"
#include "fuzzcheck.h"
#include "platform/namecodec.h"

#include <QChar>
#include <vector>

namespace {

std::vector<char32_t> codePoints(const QString& s)
{
    std::vector<char32_t> out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, s[i + 1].unicode()));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

char32_t folded(char32_t c)
{
    return QChar::toCaseFolded(c);
}

bool sameIgnoringCase(const QString& a, const QString& b)
{
    const std::vector<char32_t> x = codePoints(a), y = codePoints(b);
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (folded(x[i]) != folded(y[i]))
            return false;
    return true;
}

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t';
}

// Whether name matches mask, by the table of which prefixes of the mask match which
// prefixes of the name.
bool reference(const QString& nameText, const QString& maskText)
{
    const std::vector<char32_t> name = codePoints(nameText);
    std::vector<char32_t> mask = codePoints(maskText);
    while (!mask.empty() && isBlank(mask.back()))
        mask.pop_back();
    size_t first = 0;
    while (first < mask.size() && isBlank(mask[first]))
        ++first;
    mask.erase(mask.begin(), mask.begin() + qsizetype(first));
    if (mask.empty())
        return false;
    std::vector<char32_t> squeezed; // "**" is "*"
    for (char32_t c : mask)
        if (!(c == U'*' && !squeezed.empty() && squeezed.back() == U'*'))
            squeezed.push_back(c);
    if (squeezed == std::vector<char32_t>{U'*'} ||
        squeezed == std::vector<char32_t>{U'*', U'.', U'*'})
        return true;

    const size_t n = name.size(), m = mask.size();
    // row[j]: the first i name characters match the first j mask characters.
    std::vector<char> row(m + 1, 0), next(m + 1, 0);
    row[0] = 1;
    for (size_t j = 1; j <= m; ++j)
        row[j] = row[j - 1] && mask[j - 1] == U'*';
    for (size_t i = 1; i <= n; ++i) {
        next[0] = 0;
        for (size_t j = 1; j <= m; ++j) {
            const char32_t t = mask[j - 1];
            if (t == U'*')
                next[j] = next[j - 1] || row[j];
            else
                next[j] = row[j - 1] && (t == U'?' || folded(t) == folded(name[i - 1]));
        }
        row.swap(next);
    }
    return row[m];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // "mask NUL name"; both kept short enough for the table.
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype nul = input.indexOf('\0');
    if (nul < 0 || nul > 200 || input.size() - nul > 1000)
        return -1;
    const QString mask = QString::fromUtf8(input.left(nul));
    const QString name = platform::decodeName(input.mid(nul + 1));

    const bool matches = MatchesMask(name, mask);
    FUZZ_CHECK(Mask(mask).matches(name) == matches, "Mask and MatchesMask disagree");
    FUZZ_CHECK(matches == reference(name, mask), "the matcher disagrees with the table");

    // The rules on their own, for masks a user types.
    QString bare = mask; // without the blanks around it
    while (!bare.isEmpty() && (bare.front() == u' ' || bare.front() == u'\t'))
        bare.remove(0, 1);
    while (!bare.isEmpty() && (bare.back() == u' ' || bare.back() == u'\t'))
        bare.chop(1);
    QString squeezed = bare; // "**" is "*"
    while (squeezed.contains(QLatin1String("**")))
        squeezed.replace(QLatin1String("**"), QLatin1String("*"));
    const qsizetype nameLength = qsizetype(codePoints(name).size());
    const qsizetype literals = qsizetype(codePoints(bare).size()) - bare.count(QLatin1Char('*'));
    if (bare.isEmpty())
        FUZZ_CHECK(!matches, "an empty mask matched");
    else if (squeezed == QLatin1String("*") || squeezed == QLatin1String("*.*"))
        FUZZ_CHECK(matches || name.isEmpty(), "\"*\" or \"*.*\" missed a name");
    else if (!bare.contains(QLatin1Char('*')))
        FUZZ_CHECK(!matches || nameLength == literals,
                   "a mask without \"*\" matched a name of another length");
    else
        FUZZ_CHECK(!matches || nameLength >= literals,
                   "a name shorter than the mask's characters matched");
    if (!bare.contains(QLatin1Char('*')) && !bare.contains(QLatin1Char('?')) && !bare.isEmpty())
        FUZZ_CHECK(matches == sameIgnoringCase(name, bare),
                   "a mask without wildcards is no case-blind comparison");
    if (name == bare && !bare.isEmpty())
        FUZZ_CHECK(matches, "a name did not match itself as a mask");

    // Names of ASCII bytes take the byte path too.
    QByteArray ascii = name.toLatin1();
    bool isAscii = true;
    for (QChar c : name)
        isAscii = isAscii && c.unicode() < 0x80;
    if (isAscii)
        FUZZ_CHECK(Mask(mask).matchesAscii(ascii.constData(), ascii.size()) == matches,
                   "the byte path and the text path disagree");

    // The mask as a ";" list (the display filter's and the search's): it matches exactly
    // when one of its pieces does, on both paths.
    QString rest = mask;
    bool any = false;
    for (int pieces = 0; !rest.isEmpty(); ++pieces) {
        FUZZ_CHECK(pieces <= mask.size(), "the mask list does not get shorter");
        const QString piece = NextMask(rest);
        FUZZ_CHECK(!piece.contains(QLatin1Char(';')), "a piece of a mask list holds \";\"");
        any = any || MatchesMask(name, piece);
    }
    const MaskList list(mask);
    FUZZ_CHECK(list.matches(name) == any, "a mask list disagrees with its pieces");
    if (isAscii)
        FUZZ_CHECK(list.matchesAscii(ascii.constData(), ascii.size()) == any,
                   "a mask list's byte path and text path disagree");
    return 0;
}
