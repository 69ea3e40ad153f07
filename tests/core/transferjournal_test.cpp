#include "core/transferjournal.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

JournalEntry entry(JournalEntry::Kind kind, const QString& source, const QString& target,
                   const QString& trashed = {})
{
    JournalEntry e;
    e.kind = kind;
    e.source = source;
    e.target = target;
    e.device = 2049;
    e.inode = 18446744073709551615ULL;
    e.size = 5;
    e.mtimeNs = -1500000000; // before the epoch
    e.trashedFile = trashed;
    return e;
}

} // namespace

// The lines as they are on disk: a reader of the file (and the undo after an update of
// the program) depends on exactly this.
TEST(TransferJournalFormat, LinesAsWritten)
{
    const QList<JournalEntry> entries = {
        entry(JournalEntry::Kind::Copied, QStringLiteral("/q/a b.txt"),
              QStringLiteral("/z/a b.txt")),
        entry(JournalEntry::Kind::Moved, QStringLiteral("/q/\"x\".txt"),
              QStringLiteral("/z/\"x\".txt"), QStringLiteral("/h/Trash/files/\"x\".txt")),
        entry(JournalEntry::Kind::MovedIdentical, QStringLiteral("/q/c"), QStringLiteral("/z/c")),
    };
    const QByteArray numbers = "\t2049\t18446744073709551615\t5\t-1500000000\t";
    EXPECT_EQ(transferJournalText(entries, true),
              "tobrin transfer journal 1\n"
              "copied" +
                  numbers + "/q/a b.txt\t/z/a b.txt\t\"\"\n" + "moved" + numbers +
                  "/q/\"x\".txt\t/z/\"x\".txt\t/h/Trash/files/\"x\".txt\n" + "moved-identical" +
                  numbers + "/q/c\t/z/c\t\"\"\nend\n");
    const ParsedJournal back = parseTransferJournal(transferJournalText(entries, true));
    EXPECT_TRUE(back.recognized);
    EXPECT_TRUE(back.finished);
    EXPECT_EQ(back.damaged, 0);
    EXPECT_EQ(back.entries, entries);
    EXPECT_FALSE(parseTransferJournal(transferJournalText(entries, false)).finished);
}

// Tabs, line breaks, quotes, backslashes and bytes that are not UTF-8 in any of the
// three paths: each comes back byte for byte, and no entry spills into another line.
TEST(TransferJournalFormat, AnyBytesInAPathComeBack)
{
    QList<QByteArray> names = fixture::awkwardNames();
    names += {"tab\there", "\"quoted\"", "back\\slash\\x41", "cr\rlf\n", "\"", ""};
    QList<JournalEntry> entries;
    for (const QByteArray& name : names)
        entries.append(entry(JournalEntry::Kind::Moved, q("/src/" + name), q("/dst/" + name),
                             q("/t/files/" + name)));
    const QByteArray text = transferJournalText(entries, true);
    EXPECT_EQ(text.count('\n'), names.size() + 2);
    const ParsedJournal back = parseTransferJournal(text);
    EXPECT_EQ(back.damaged, 0);
    ASSERT_EQ(back.entries.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(platform::encodeName(back.entries[i].source), "/src/" + names[i]);
        EXPECT_EQ(platform::encodeName(back.entries[i].target), "/dst/" + names[i]);
        EXPECT_EQ(platform::encodeName(back.entries[i].trashedFile), "/t/files/" + names[i]);
    }
}

// What anything else may have left in the file: lines that are no record are counted
// and skipped, the records around them still read; a file without the first line is no
// journal at all.
TEST(TransferJournalFormat, DamagedLinesAreCountedAndSkipped)
{
    const QByteArray good = transferJournalLine(
        entry(JournalEntry::Kind::Copied, QStringLiteral("/q/a"), QStringLiteral("/z/a")));
    const QByteArray header = "tobrin transfer journal 1\n";
    const struct
    {
        const char* what;
        QByteArray line; // placed between two good entries
    } cases[] = {
        {"unknown kind", "deleted\t1\t2\t3\t4\t/q/a\t/z/a\t\"\"\n"},
        {"a field missing", "copied\t1\t2\t3\t/q/a\t/z/a\t\"\"\n"},
        {"a field too many", "copied\t1\t2\t3\t4\t/q/a\t/z/a\t\"\"\t\"\"\n"},
        {"device beyond 64 bits", "copied\t18446744073709551616\t2\t3\t4\t/q/a\t/z/a\t\"\"\n"},
        {"size beyond 63 bits", "copied\t1\t2\t9223372036854775808\t4\t/q/a\t/z/a\t\"\"\n"},
        {"sign on an unsigned field", "copied\t-1\t2\t3\t4\t/q/a\t/z/a\t\"\"\n"},
        {"space in a number", "copied\t 1\t2\t3\t4\t/q/a\t/z/a\t\"\"\n"},
        {"empty number", "copied\t\t2\t3\t4\t/q/a\t/z/a\t\"\"\n"},
        {"empty line", "\n"},
        {"zeros of a torn write", QByteArray(40, '\0') + '\n'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedJournal j = parseTransferJournal(header + good + c.line + good + "end\n");
        EXPECT_TRUE(j.recognized);
        EXPECT_TRUE(j.finished);
        EXPECT_EQ(j.damaged, 1);
        EXPECT_EQ(j.entries.size(), 2);
    }
    // The entry whose write was cut short by a full disk.
    const ParsedJournal cut = parseTransferJournal(header + good + good.chopped(3));
    EXPECT_EQ(cut.entries.size(), 1);
    EXPECT_EQ(cut.damaged, 1);
    EXPECT_FALSE(cut.finished);

    const ParsedJournal limits = parseTransferJournal(
        header + "copied\t18446744073709551615\t0\t-9223372036854775808\t9223372036854775807"
                 "\t/q/a\t/z/a\t\"\"\n");
    ASSERT_EQ(limits.entries.size(), 1);
    EXPECT_EQ(limits.entries[0].size, std::numeric_limits<qint64>::min());
    EXPECT_EQ(limits.entries[0].mtimeNs, std::numeric_limits<qint64>::max());

    for (const QByteArray& text :
         {QByteArray(), QByteArray("tobrin transfer journal 1"),
          "tobrin transfer journal 2\n" + good, " tobrin transfer journal 1\n" + good, good}) {
        const ParsedJournal j = parseTransferJournal(text);
        EXPECT_FALSE(j.recognized) << text.constData();
        EXPECT_TRUE(j.entries.isEmpty());
    }
}
