#pragma once

#include "platform/appendfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The journal of the last transfer: what the run put where, so that it can be undone
// (see transferundo.h), after a restart and after a killed run as far as it got.
//
// It lives in $XDG_STATE_HOME/tobrin/ (a folder of mode 0700) as the file
// last-transfer.journal. A run's journal is started with its first entry and then
// replaces the one before: a run that transfers nothing leaves the last undo in place.
//
// The file is UTF-8 text, one record per line, each ended by "\n":
//   tobrin transfer journal 1                   the first line
//   KIND TAB DEVICE TAB INODE TAB SIZE TAB MTIME TAB SOURCE TAB TARGET TAB TRASHED
//   end                                         the run ended (missing after a kill)
// KIND is copied, moved or moved-identical; the numbers are decimal (MTIME in
// nanoseconds since the epoch); the three paths are written as the lines of a list
// file (see listfile.h): a path with a tab, a line break, any other control character
// or bytes that are not UTF-8 is quoted with escapes, so no name can break a line or
// a field. An empty TRASHED ("") means that nothing was replaced.

struct JournalEntry
{
    enum class Kind
    {
        Copied,
        Moved,
        MovedIdentical // the target held the same bytes: the move only removed the source
    };
    Kind kind = Kind::Copied;
    QString source;                // the listed path the file came from
    QString target;                // the file's path at the target now (its final name)
    quint64 device = 0, inode = 0; // of the file at target as the run left it
    qint64 size = 0, mtimeNs = 0;
    // Where the file that target replaced went in the trash (its path in the trash's
    // files/ folder); empty when none.
    QString trashedFile;

    bool operator==(const JournalEntry&) const = default;
};

// The journal of one run, written as the run goes: each entry with one write(), the
// file synced when the run ends. Used for a single run.
class TransferJournal
{
public:
    TransferJournal() = default;
    // A run that ended without finish() (an early return) is finished here.
    ~TransferJournal();
    TransferJournal(const TransferJournal&) = delete;
    TransferJournal& operator=(const TransferJournal&) = delete;

    // Adds an entry; the first one creates the journal and puts it in place of the last
    // run's. False once the journal cannot be written: then nothing more is written (a
    // later entry must not look as if it followed the one that was lost), and the
    // failure is reported once through errorText().
    bool record(const JournalEntry& entry);
    // Makes every entry recorded so far durable. False when the journal failed.
    bool sync();
    // Marks the run as ended and syncs the file. Nothing happens for a run that
    // recorded nothing.
    void finish();

    bool failed() const { return m_error != 0; }
    // "Journal kann nicht geschrieben werden: PATH: reason"; empty when all went well.
    QString errorText() const;
    int recorded() const { return m_recorded; }

    // $XDG_STATE_HOME/tobrin and the journal's path in it.
    static QString folder();
    static QString path();

private:
    platform::AppendFile m_file;
    int m_recorded = 0;
    int m_error = 0;
    bool m_finished = false;
};

struct ParsedJournal
{
    bool recognized = false; // the first line names a journal of this format
    bool finished = false;   // the end mark was found: the run was not killed
    int damaged = 0;         // lines that are no record (a cut last line, say)
    QList<JournalEntry> entries;
};

// The text of a journal (of any bytes) as the records it holds. Safe on any input: a
// line that is no well-formed record counts as damaged and is skipped. O(size).
ParsedJournal parseTransferJournal(const QByteArray& text);

// One entry as its line, with the "\n" at its end.
QByteArray transferJournalLine(const JournalEntry& entry);
// A whole journal: the first line, every entry, and the end mark when finished.
QByteArray transferJournalText(const QList<JournalEntry>& entries, bool finished);
