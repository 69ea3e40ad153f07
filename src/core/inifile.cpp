/*
 * Implements IniFile by holding the file as a list of lines, each with its own text and line
 * ending, so that content() rebuilds the bytes by joining them unchanged. load() reads the bytes
 * and hands them to setContent(), which detects the encoding from a leading byte-order mark and
 * splits the text on "\n". value() and setValue() find entries by scanning from a section header
 * with findSection() and findKey(). save() writes content() back. The load error, the on-disk flag
 * and the changed flag tie load(), setValue() and save() together: a failed load blocks saving,
 * and an unchanged existing file is not rewritten.
 */
#include "inifile.h"

#include "platform/namecodec.h"
#include "platform/wholefile.h"

#include <cerrno>

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// The argument must already be trimmed. A comment is recognised only at a line's first non-blank
// character, so "a=1 ;x" is still an entry, and its value is "1 ;x".
bool isComment(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// The name of a section header line ("[ Name ] ; note" gives "Name").
bool sectionOf(const QString& text, QString& name)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    // A header without "]" takes the rest of the line as its name, so "[Name" gives "Name". The
    // name starts at index 1, so its length is end - 1.
    qsizetype end = t.indexOf(QLatin1Char(']'));
    if (end < 0)
        end = t.size();
    name = t.mid(1, end - 1).trimmed();
    return true;
}

// The key of an entry line; false for blank lines, comments, headers and lines
// without "=" or without a name before it.
bool keyOf(const QString& text, QString& key, qsizetype& equals)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || isComment(t) || t.startsWith(QLatin1Char('[')))
        return false;
    // The "=" is searched in the untrimmed text so that its index fits the original line. The
    // first "=" splits the line, so a value may itself contain "=".
    equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    key = text.left(equals).trimmed();
    return !key.isEmpty();
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

QString decodeUtf16(const QByteArray& bytes, qsizetype from, bool littleEndian)
{
    // n rounds down, so an odd last byte is left out here; setContent keeps it in m_tail. Each
    // UTF-16 unit is copied as it is, surrogate halves included, so content() can write the same
    // bytes back.
    const qsizetype n = (bytes.size() - from) / 2;
    QString out(n, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + from;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned lo = littleEndian ? p[2 * i] : p[2 * i + 1];
        const unsigned hi = littleEndian ? p[2 * i + 1] : p[2 * i];
        out[i] = QChar(char16_t(lo | (hi << 8)));
    }
    return out;
}

void appendUtf16(QByteArray& out, const QString& text, bool littleEndian)
{
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
}

} // namespace

bool IniFile::load(const QString& path, platform::FollowLinks links)
{
    m_path = path;
    m_links = links;
    QByteArray bytes;
    const bool read = platform::readWholeFile(path, bytes, links);
    // errno is taken straight after the read, before setContent or any other call can change it.
    const int error = errno;
    setContent(read ? bytes : QByteArray());
    m_onDisk = read;
    // These errors mean there is no file at path. ENOTDIR means a step of the path is not a
    // directory. ELOOP with FollowLinks::No means a link sits at path. Such a file counts as empty
    // and leaves no error, so save() may create it.
    const bool absent = error == ENOENT || error == ENOTDIR ||
                        (links == platform::FollowLinks::No && error == ELOOP);
    m_loadError = read || absent ? 0 : error;
    // Cancels the m_changed that setContent set: freshly loaded content is unchanged.
    m_changed = false;
    return m_loadError == 0;
}

void IniFile::setContent(const QByteArray& bytes)
{
    m_lines.clear();
    m_tail.clear();
    m_eol = QStringLiteral("\n");
    // Content handed in from outside counts as changed; load() resets this flag afterwards.
    m_changed = true;

    QString text;
    if (bytes.startsWith(Utf8Bom)) {
        m_encoding = Encoding::Utf8Bom;
        text = platform::decodeName(bytes.constData() + 3, bytes.size() - 3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // FF FE first means little endian, FE FF big endian.
        const bool le = bytes.at(0) == '\xFF';
        m_encoding = le ? Encoding::Utf16Le : Encoding::Utf16Be;
        text = decodeUtf16(bytes, 2, le);
        if (bytes.size() % 2 != 0)
            m_tail = bytes.right(1);
    } else {
        m_encoding = Encoding::Utf8;
        text = platform::decodeName(bytes);
    }

    // The file's line ending is the one on its first line that has one. A file without any "\n"
    // keeps "\n" for added lines.
    bool eolKnown = false;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        Line line;
        if (nl < 0) {
            line.text = text.mid(start);
            start = text.size();
        } else {
            // Only a "\r" directly before the "\n" counts as part of the ending; a lone "\r" stays
            // in the text. For example, "a\r\nb" gives "a" with "\r\n" and "b" with an empty
            // ending, and m_eol becomes "\r\n". Text ending in "\n" gives no extra empty line,
            // because the loop stops at the end of the text.
            const bool crlf = nl > start && text.at(nl - 1) == QLatin1Char('\r');
            line.text = text.mid(start, nl - start - (crlf ? 1 : 0));
            line.eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
            start = nl + 1;
            if (!eolKnown) {
                m_eol = line.eol;
                eolKnown = true;
            }
        }
        m_lines.append(line);
    }
}

QByteArray IniFile::content() const
{
    QString text;
    for (const Line& line : m_lines) {
        text += line.text;
        text += line.eol;
    }
    QByteArray out;
    switch (m_encoding) {
    case Encoding::Utf8:
        return platform::encodeName(text);
    case Encoding::Utf8Bom:
        return Utf8Bom + platform::encodeName(text);
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool le = m_encoding == Encoding::Utf16Le;
        // Reserves two bytes for the mark, two per UTF-16 unit and the kept odd byte.
        out.reserve(2 + 2 * text.size() + m_tail.size());
        out.append(le ? "\xFF\xFE" : "\xFE\xFF", 2);
        appendUtf16(out, text, le);
        out.append(m_tail);
        break;
    }
    }
    return out;
}

int IniFile::findSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    QString name;
    // The first matching header wins. Lines before any header belong to no section and are never
    // found.
    for (int i = 0; i < m_lines.size(); ++i)
        if (sectionOf(m_lines[i].text, name) && same(name, wanted))
            return i;
    return -1;
}

int IniFile::findKey(int header, const QString& key) const
{
    const QString wanted = key.trimmed();
    QString name;
    qsizetype equals = 0;
    // The search stops at the next header, so a key is looked up only within its own section.
    for (int i = header + 1; i < m_lines.size(); ++i) {
        if (sectionOf(m_lines[i].text, name))
            break;
        if (keyOf(m_lines[i].text, name, equals) && same(name, wanted))
            return i;
    }
    return -1;
}

QString IniFile::value(const QString& section, const QString& key,
                       const QString& defaultValue) const
{
    const int header = findSection(section);
    if (header < 0)
        return defaultValue;
    const int line = findKey(header, key);
    if (line < 0)
        return defaultValue;
    const QString& text = m_lines[line].text;
    // The value is split at the first "=", as keyOf does, and trimmed: "a = 1 " gives "1".
    return text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    // A name or value that breaks these rules would read back as another kind of line. For
    // example, the key "[x" would become a header, and a line break would split the entry into two
    // lines.
    if (s.isEmpty() || k.isEmpty() || hasLineBreak(s) || hasLineBreak(k) || hasLineBreak(value) ||
        s.contains(QLatin1Char(']')) || k.contains(QLatin1Char('=')) ||
        k.startsWith(QLatin1Char('[')) || isComment(k))
        return false;

    const int header = findSection(s);
    if (header < 0) {
        insertLine(m_lines.size(), QLatin1Char('[') + s + QLatin1Char(']'));
        insertLine(m_lines.size(), k + QLatin1Char('=') + value);
        m_changed = true;
        return true;
    }

    const int line = findKey(header, k);
    if (line >= 0) {
        // An equal value changes nothing and leaves m_changed as it is, so save() may skip
        // writing.
        if (this->value(s, k) == value)
            return true;
        QString& text = m_lines[line].text;
        // Keeps everything up to the "=" and the blanks after it. For example, "Key = old" becomes
        // "Key = new".
        qsizetype keep = text.indexOf(QLatin1Char('=')) + 1;
        while (keep < text.size() &&
               (text.at(keep) == QLatin1Char(' ') || text.at(keep) == QLatin1Char('\t')))
            ++keep;
        text = text.left(keep) + value;
        m_changed = true;
        return true;
    }

    // After the section's last entry, so that blank lines and comments that lead into
    // the next section stay with it.
    int after = header;
    QString name;
    // Only entries move after; trailing blank lines and comments stay in front of the next header.
    // A section without entries takes the new key directly after its header.
    for (int i = header + 1; i < m_lines.size(); ++i) {
        if (sectionOf(m_lines[i].text, name))
            break;
        const QString t = m_lines[i].text.trimmed();
        if (!t.isEmpty() && !isComment(t))
            after = i;
    }
    insertLine(after + 1, k + QLatin1Char('=') + value);
    m_changed = true;
    return true;
}

void IniFile::insertLine(int pos, const QString& text)
{
    Line line{text, m_eol};
    // A last line without a line ending gets one, and the new line becomes the last.
    if (pos > 0 && m_lines[pos - 1].eol.isEmpty()) {
        m_lines[pos - 1].eol = m_eol;
        line.eol.clear();
    }
    m_lines.insert(pos, line);
}

bool IniFile::save()
{
    if (m_path.isEmpty()) {
        // errno is set so that callers can read the reason, as they do after a failed write.
        errno = ENOENT;
        return false;
    }
    if (m_loadError != 0) {
        errno = m_loadError;
        return false;
    }
    // A file that did not exist is written even when unchanged, which creates it.
    if (m_onDisk && !m_changed)
        return true;
    if (!platform::writeFileAtomically(m_path, content(), m_links))
        return false;
    m_onDisk = true;
    m_changed = false;
    return true;
}
