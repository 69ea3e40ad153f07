/*
 * Turns journal entries into tab-separated lines and reads them back strictly, and TransferJournal
 * appends those lines to one file as a run goes. record creates the file on its first entry with
 * the header and that entry, then appends one line per entry; the first write error stops all
 * later writes. finish appends the end mark and syncs, and the destructor calls it for a run that
 * did not. parseTransferJournal accepts only text whose first line is the header, and counts each
 * line that is no record as damaged.
 */
#include "transferjournal.h"

#include "listfile.h"
#include "platform/desktop.h"
#include "platform/filesystem.h"

#include <limits>

namespace {

const QByteArray Header = "tobrin transfer journal 1";
const QByteArray EndMark = "end";
const QByteArray FileName = "last-transfer.journal";

struct KindName
{
    JournalEntry::Kind kind;
    const char* name;
};
constexpr KindName KindNames[] = {
    {JournalEntry::Kind::Copied, "copied"},
    {JournalEntry::Kind::Moved, "moved"},
    {JournalEntry::Kind::MovedIdentical, "moved-identical"},
};

// Plain decimal digits only, within range: a number never reads as anything else.
bool parseUnsigned(const QByteArray& field, quint64& value)
{
    // The largest quint64 has 20 digits, so a longer field is refused before any arithmetic.
    if (field.isEmpty() || field.size() > 20)
        return false;
    quint64 v = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return false;
        const quint64 digit = quint64(c - '0');
        // Refuses a digit that would take v past the maximum: with v = 1844674407370955161, digit
        // 5 still fits (giving the maximum), digit 6 does not.
        if (v > (std::numeric_limits<quint64>::max() - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

bool parseSigned(const QByteArray& field, qint64& value)
{
    const bool negative = field.startsWith('-');
    quint64 magnitude = 0;
    if (!parseUnsigned(negative ? field.mid(1) : field, magnitude))
        return false;
    // The negative side holds one more: "-9223372036854775808" is accepted as the minimum, the
    // same digits without "-" are not. A lone "-" fails, since its rest is empty.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return false;
    // 0 - magnitude wraps in unsigned arithmetic, and the conversion to qint64 brings it back to
    // the negative value.
    value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

bool parseEntry(const QByteArray& line, JournalEntry& entry)
{
    const QList<QByteArray> fields = line.split('\t');
    // Exactly eight fields; a path holding a tab is written quoted, so it never adds a field.
    if (fields.size() != 8)
        return false;
    bool known = false;
    // The names differ, so at most one matches and sets kind.
    for (const KindName& k : KindNames)
        if (fields[0] == k.name) {
            entry.kind = k.kind;
            known = true;
        }
    if (!known || !parseUnsigned(fields[1], entry.device) ||
        !parseUnsigned(fields[2], entry.inode) || !parseSigned(fields[3], entry.size) ||
        !parseSigned(fields[4], entry.mtimeNs))
        return false;
    entry.source = parseListFileLine(fields[5]);
    entry.target = parseListFileLine(fields[6]);
    entry.trashedFile = parseListFileLine(fields[7]);
    return true;
}

} // namespace

QByteArray transferJournalLine(const JournalEntry& entry)
{
    QByteArray line;
    for (const KindName& k : KindNames)
        if (k.kind == entry.kind)
            line = k.name;
    line += '\t' + QByteArray::number(entry.device) + '\t' + QByteArray::number(entry.inode) +
            '\t' + QByteArray::number(entry.size) + '\t' + QByteArray::number(entry.mtimeNs);
    // A quoted path holds no tab or line break, an unquoted one no control character.
    for (const QString* path : {&entry.source, &entry.target, &entry.trashedFile})
        line += '\t' + listFileLine(*path);
    line += '\n';
    return line;
}

QByteArray transferJournalText(const QList<JournalEntry>& entries, bool finished)
{
    QByteArray text = Header + '\n';
    for (const JournalEntry& entry : entries)
        text += transferJournalLine(entry);
    if (finished)
        text += EndMark + '\n';
    return text;
}

ParsedJournal parseTransferJournal(const QByteArray& text)
{
    ParsedJournal journal;
    qsizetype start = text.indexOf('\n');
    // Without the header as the whole first line, recognized stays false and no entry is read.
    if (start < 0 || QByteArrayView(text).first(start) != Header)
        return journal;
    journal.recognized = true;
    ++start;
    while (start < text.size()) {
        const qsizetype end = text.indexOf('\n', start);
        if (end < 0) { // cut short: the entry's write did not complete
            ++journal.damaged;
            break;
        }
        const QByteArray line = text.mid(start, end - start);
        start = end + 1;
        JournalEntry entry;
        // Lines after the end mark are still read as records.
        if (line == EndMark)
            journal.finished = true;
        else if (parseEntry(line, entry))
            journal.entries.append(entry);
        else
            ++journal.damaged;
    }
    return journal;
}

// ---- TransferJournal ---------------------------------------------------------------

TransferJournal::~TransferJournal()
{
    finish();
}

QString TransferJournal::folder()
{
    return platform::stateHome() + QStringLiteral("/tobrin");
}

QString TransferJournal::path()
{
    return folder() + QLatin1Char('/') + QString::fromLatin1(FileName);
}

bool TransferJournal::record(const JournalEntry& entry)
{
    // After an error nothing more is written, so no later entry can follow a lost one; after
    // finish nothing is added past the end mark.
    if (m_error != 0 || m_finished)
        return false;
    const QByteArray line = transferJournalLine(entry);
    if (!m_file.valid()) {
        // The header and the first entry go in one call, so a journal file never holds the header
        // without an entry.
        m_file = platform::AppendFile::create(folder(), FileName, Header + '\n' + line);
        if (!m_file.valid()) {
            m_error = m_file.error();
            return false;
        }
    } else if (!m_file.append(line)) {
        m_error = m_file.error();
        return false;
    }
    ++m_recorded;
    return true;
}

bool TransferJournal::sync()
{
    if (m_error != 0)
        return false;
    // With no file yet there is nothing to make durable, which counts as success.
    if (!m_file.valid() || m_finished)
        return true;
    if (m_file.sync())
        return true;
    m_error = m_file.error();
    return false;
}

void TransferJournal::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // A run that recorded nothing has no file: no end mark is written, and the last run's journal
    // stays as it was.
    if (!m_file.valid() || m_error != 0)
        return;
    if (!m_file.append(EndMark + '\n') || !m_file.sync())
        m_error = m_file.error();
}

QString TransferJournal::errorText() const
{
    if (m_error == 0)
        return QString();
    return QStringLiteral("Journal kann nicht geschrieben werden: ") + path() +
           QStringLiteral(": ") + platform::errorText(m_error);
}
