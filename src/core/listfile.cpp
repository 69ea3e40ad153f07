/*
 * Turns paths into list-file lines and back. listFileLine writes a path plainly unless needsQuotes
 * finds something a plain line cannot carry; in that case it escapes the path inside double
 * quotes. parseListFileLine undoes the quoting through unquote and falls back to the raw line when
 * the quoting is malformed. listFileText and parseListFile apply these functions line by line,
 * joining and splitting on "\n".
 */
#include "listfile.h"

#include "platform/namecodec.h"

namespace {

bool needsQuotes(const QString& path)
{
    // An empty path is quoted so that it becomes a line of two quotes rather than an empty line,
    // which parseListFile skips. A leading quote is quoted too, or the plain line would be read
    // back as a quoted one.
    if (path.isEmpty() || path.front() == QLatin1Char('"'))
        return true;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        if (u < 0x20 || u == 0x7F || platform::isRawByteAt(path, i))
            return true;
    }
    return false;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 for anything that is not a hex digit, which makes unquote reject the line.
    return -1;
}

// The bytes between the quotes of a quoted line; false when it is not well formed.
bool unquote(const QByteArray& line, QByteArray& out)
{
    if (line.size() < 2 || !line.startsWith('"') || !line.endsWith('"'))
        return false;
    out.clear();
    out.reserve(line.size());
    // end is the index of the closing quote, so only the characters between the quotes are read.
    for (qsizetype i = 1, end = line.size() - 1; i < end; ++i) {
        const char c = line[i];
        if (c == '"')
            return false; // an unescaped quote inside
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash just before the closing quote would escape that quote, so the line is not
        // well formed.
        if (++i >= end)
            return false;
        switch (line[i]) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // "\x" needs two digits before the closing quote, so "\x4" is rejected. "\xff" gives
            // the byte 255.
            if (i + 2 >= end)
                return false;
            const int high = hexValue(line[i + 1]);
            const int low = hexValue(line[i + 2]);
            if (high < 0 || low < 0)
                return false;
            out += char(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

} // namespace

QByteArray listFileLine(const QString& path)
{
    if (!needsQuotes(path))
        return platform::encodeName(path);
    // Everything outside the escapes stays UTF-8; raw bytes and control characters
    // become \xHH, so the line is valid UTF-8 text.
    QString text = QStringLiteral("\"");
    // Control characters without a short escape, and positions that platform::isRawByteAt reports,
    // become \xHH of the unit's low eight bits. Everything else is copied as it is.
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        const char16_t u = c.unicode();
        if (c == QLatin1Char('\\'))
            text += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            text += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            text += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            text += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            text += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7F || platform::isRawByteAt(path, i))
            text += QStringLiteral("\\x%1").arg(uint(u & 0xFF), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    text += QLatin1Char('"');
    // Plain toUtf8 is enough here, because every raw byte has already been escaped.
    return text.toUtf8();
}

QString parseListFileLine(const QByteArray& line)
{
    QByteArray bytes;
    // A line that begins with a quote but fails unquote is decoded as it stands, quotes included.
    if (line.startsWith('"') && unquote(line, bytes))
        return platform::decodeName(bytes);
    return platform::decodeName(line);
}

QByteArray listFileText(const QStringList& paths)
{
    QByteArray out;
    for (const QString& path : paths) {
        out += listFileLine(path);
        out += '\n';
    }
    return out;
}

QStringList parseListFile(const QByteArray& text)
{
    QStringList paths;
    qsizetype start = 0;
    while (start < text.size()) {
        // The last line may lack its "\n". A "\r" before the "\n" is not removed, so in a file
        // with CRLF endings each plain path keeps a trailing "\r".
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (end > start)
            paths.append(parseListFileLine(text.mid(start, end - start)));
        start = end + 1;
    }
    return paths;
}
