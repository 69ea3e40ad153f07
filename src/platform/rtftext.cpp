#include "rtftext.h"

#include <QHash>
#include <QList>
#include <cctype>

namespace platform {

namespace {

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F); 0 marks the unused codes.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes 0x80 to 0x9F with a nonzero table entry take that entry; every other byte, the zero
// entries included, keeps its own value as a Latin-1 character.
QChar cp1252(uchar c)
{
    if (c >= 0x80 && c < 0xA0 && Cp1252High[c - 0x80])
        return QChar(Cp1252High[c - 0x80]);
    return QChar(c);
}

// Destinations whose text is not part of the document.
const QList<QByteArray>& skippedDestinations()
{
    // Each control word is looked up here; a match marks the current group as skipped up to its
    // closing brace.
    static const QList<QByteArray> skipped = {"fonttbl",   "colortbl",     "stylesheet",
                                              "info",      "pict",         "object",
                                              "header",    "footer",       "headerl",
                                              "headerr",   "footerl",      "footerr",
                                              "xmlnstbl",  "listtable",    "listoverridetable",
                                              "rsidtbl",   "generator",    "themedata",
                                              "datastore", "latentstyles", "colorschememapping",
                                              "fldinst"};
    return skipped;
}

// The text a control word of the document's text stands for; empty for formatting.
QString controlWordText(const QByteArray& word)
{
    static const QHash<QByteArray, QString> texts = {
        {"par", QStringLiteral("\n")},         {"line", QStringLiteral("\n")},
        {"sect", QStringLiteral("\n")},        {"page", QStringLiteral("\n")},
        {"row", QStringLiteral("\n")},         {"tab", QStringLiteral("\t")},
        {"cell", QStringLiteral("\t")},        {"emdash", QString(QChar(0x2014))},
        {"endash", QString(QChar(0x2013))},    {"bullet", QString(QChar(0x2022))},
        {"lquote", QString(QChar(0x2018))},    {"rquote", QString(QChar(0x2019))},
        {"ldblquote", QString(QChar(0x201C))}, {"rdblquote", QString(QChar(0x201D))},
    };
    return texts.value(word);
}

} // namespace

QString rtfToPlainText(const QByteArray& rtf)
{
    struct Group
    {
        bool skip;
        int ucSkip;
    };
    QList<Group> stack{{false, 1}};
    QString out;
    int pendingSkip = 0; // fallback characters still to drop after a \uN
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = rtf[i];
        Group& g = stack.last();
        if (c == '{') {
            const Group inner = g;
            stack.append(inner);
            pendingSkip = 0;
            continue;
        }
        if (c == '}') {
            if (stack.size() > 1)
                stack.removeLast();
            pendingSkip = 0;
            continue;
        }
        // Raw line breaks in RTF carry no text; lines come only from control words such as \par.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            if (!g.skip)
                out += cp1252(uchar(c));
            continue;
        }
        // A control word or symbol.
        if (i + 1 >= n)
            break;
        const char next = rtf[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
            ++i;
            if (pendingSkip > 0)
                --pendingSkip;
            else if (!g.skip)
                out += QLatin1Char(next);
            continue;
        }
        if (next == '\'') {
            bool ok = false;
            // The two hex digits after \' are read as one byte, and i moves past the quote and
            // both digits. When they are not hex, ok is false and nothing is added, but the digits
            // are still consumed.
            const uchar value = uchar(rtf.mid(i + 2, 2).toInt(&ok, 16));
            i += 3;
            if (pendingSkip > 0)
                --pendingSkip;
            else if (ok && !g.skip)
                out += cp1252(value);
            continue;
        }
        // \* marks the rest of the group as ignorable, whatever control word follows it.
        if (next == '*') {
            g.skip = true;
            ++i;
            continue;
        }
        // Other control symbols are one character long: \~ adds a no-break space and \_ a
        // non-breaking hyphen, while any other, such as \-, adds nothing.
        if (!std::isalpha(uchar(next))) {
            ++i;
            if (!g.skip && next == '~')
                out += QChar(0x00A0);
            else if (!g.skip && next == '_')
                out += QChar(0x2011);
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && std::isalpha(uchar(rtf[j])))
            ++j;
        const QByteArray word = rtf.mid(i + 1, j - i - 1);
        bool hasParam = false;
        int param = 0;
        qsizetype k = j;
        if (k < n && (rtf[k] == '-' || std::isdigit(uchar(rtf[k])))) {
            ++k;
            while (k < n && std::isdigit(uchar(rtf[k])))
                ++k;
            param = rtf.mid(j, k - j).toInt();
            hasParam = true;
        }
        if (k < n && rtf[k] == ' ')
            ++k; // the delimiting blank belongs to the control word
        // i is left on the last byte of the control word so that the loop's ++i lands on what
        // follows it.
        i = k - 1;

        if (skippedDestinations().contains(word)) {
            g.skip = true;
        } else if (word == "uc" && hasParam) {
            g.ucSkip = param;
        } else if (word == "u" && hasParam) {
            // A negative parameter is read as a 16-bit value: -3913 + 65536 = 61623.
            if (!g.skip)
                out += QChar(char16_t(param < 0 ? param + 65536 : param));
            pendingSkip = g.ucSkip;
        } else if (g.skip) {
            // Inside a skipped group, any other control word adds nothing.
            continue;
        } else {
            out += controlWordText(word);
        }
    }
    // Paragraph marks at the end of the document leave no empty lines behind.
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

} // namespace platform
