// INI files (tobrin.ini, usethis.ini, Vetmark.ini): the bytes read come back unchanged;
// one value set changes that value and no other, and only its own line (or the lines it
// adds); what is written reads back the same.

#include "core/inifile.h"
#include "fuzzcheck.h"
#include "platform/namecodec.h"

#include <QHash>

namespace {

// Every name that could be a section or a key somewhere in the text; a superset of
// what the file holds is fine, value() tells which exist.
void candidateNames(const QString& text, QStringList& sections, QStringList& keys)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')))
            sections.append(t.mid(1, t.indexOf(QLatin1Char(']')) - 1));
        else if (t.contains(QLatin1Char('=')))
            keys.append(t.left(t.indexOf(QLatin1Char('='))));
        if (sections.size() + keys.size() > 24)
            break;
    }
    sections.append(QString());
}

bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Whether after is before with one line changed, or with one or two lines added in one
// place (a new key, or a new section and its key).
bool onlyOneChange(const QList<QByteArray>& a, const QList<QByteArray>& b)
{
    if (a.size() == b.size()) {
        int changed = 0;
        for (qsizetype i = 0; i < a.size(); ++i)
            changed += a[i] != b[i];
        return changed <= 1;
    }
    const qsizetype added = b.size() - a.size();
    if (added < 1 || added > 2)
        return false;
    qsizetype same = 0;
    while (same < a.size() && a[same] == b[same])
        ++same;
    return b.mid(same + added) == a.mid(same);
}

bool onlyOneChange(QByteArray before, QByteArray after)
{
    if (before.startsWith("\xEF\xBB\xBF") && after.startsWith("\xEF\xBB\xBF")) {
        before.remove(0, 3); // the byte-order mark is no part of the first line
        after.remove(0, 3);
    }
    const QList<QByteArray> a = before.split('\n');
    const QList<QByteArray> b = after.split('\n');
    if (onlyOneChange(a, b))
        return true;
    // A last line without a line ending gets the file's "\r\n" when lines follow it.
    QList<QByteArray> ended = a;
    ended.last() += '\r';
    return !before.endsWith('\n') && onlyOneChange(ended, b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first line says what to set: "section<TAB>key<TAB>value"; any other first line
    // is the value for a section and key the file has. The file follows.
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype firstEnd = input.indexOf('\n');
    const QByteArray change = firstEnd < 0 ? input : input.left(firstEnd);
    const QByteArray bytes = firstEnd < 0 ? QByteArray() : input.mid(firstEnd + 1);
    const QList<QByteArray> fields = change.split('\t');
    IniFile ini;
    ini.setContent(bytes);
    FUZZ_CHECK(ini.content() == bytes, "an unchanged file is not written back byte for byte");

    QStringList sections, keys;
    candidateNames(platform::decodeName(bytes), sections, keys);
    QString s, k, value;
    if (fields.size() == 3) {
        s = platform::decodeName(fields[0]);
        k = platform::decodeName(fields[1]);
        value = platform::decodeName(fields[2]);
    } else {
        const uint pick = uint(qHash(change));
        s = sections[pick % sections.size()];
        k = keys.isEmpty() ? QStringLiteral("Neu") : keys[(pick >> 8) % keys.size()];
        value = platform::decodeName(change);
    }

    QList<QString> before;
    for (const QString& cs : sections)
        for (const QString& ck : keys)
            before.append(ini.value(cs, ck, QStringLiteral("\x01missing")));

    const QString old = ini.value(s, k, QStringLiteral("\x01missing"));
    if (!ini.setValue(s, k, value)) {
        FUZZ_CHECK(ini.content() == bytes, "a refused value changed the file");
        return 0;
    }
    const QByteArray changed = ini.content();
    FUZZ_CHECK(ini.value(s, k) == value.trimmed(), "the value set is not the value read");
    if (old == value)
        FUZZ_CHECK(changed == bytes, "setting the same value changed the file");
    if (ini.encoding() == IniFile::Encoding::Utf8 || ini.encoding() == IniFile::Encoding::Utf8Bom)
        FUZZ_CHECK(onlyOneChange(bytes, changed), "a line other than the value's changed");

    // Written and read again: the same values everywhere.
    IniFile again;
    again.setContent(changed);
    FUZZ_CHECK(again.encoding() == ini.encoding(), "the encoding changed on writing");
    FUZZ_CHECK(again.content() == changed, "the written file does not read back byte for byte");
    FUZZ_CHECK(again.value(s, k) == value.trimmed(), "the value set did not survive writing");
    qsizetype i = 0;
    for (const QString& cs : sections)
        for (const QString& ck : keys) {
            const QString now = again.value(cs, ck, QStringLiteral("\x01missing"));
            if (!(sameName(cs, s) && sameName(ck, k)))
                FUZZ_CHECK(now == before[i], "setting one value changed another");
            ++i;
        }
    return 0;
}
