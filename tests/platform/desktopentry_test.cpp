#include "platform/desktopentry.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <QRegularExpression>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

// No value, whatever it holds, adds a line or a key: every value with a line break,
// carriage return or tab is escaped, and where escaping cannot keep it harmless (the
// program, its arguments, other control characters, a key that is no key name) the
// entry is refused as a whole.
TEST(DesktopEntry, NoValueAddsALine)
{
    const QString hostile = QStringLiteral("a\nExec=touch PWNED\r\n[Desktop Action x]\tb\\");
    const QString escaped = QStringLiteral("a\\nExec=touch PWNED\\r\\n[Desktop Action x]\\tb\\\\");
    DesktopEntry base;
    base.name = QStringLiteral("Name");
    base.exec = QStringLiteral("prog");
    const struct
    {
        const char* what;
        std::function<void(DesktopEntry&)> set;
        const char* line; // the escaped line the file holds; nullptr when it is refused
    } cases[] = {
        {"name", [&](DesktopEntry& e) { e.name = hostile; }, "Name="},
        {"comment", [&](DesktopEntry& e) { e.comment = hostile; }, "Comment="},
        {"path", [&](DesktopEntry& e) { e.workingDir = hostile; }, "Path="},
        {"url", [&](DesktopEntry& e) { e.url = hostile; }, "URL="},
        {"icon", [&](DesktopEntry& e) { e.icon = hostile; }, "Icon="},
        {"categories", [&](DesktopEntry& e) { e.categories = hostile; }, "Categories="},
        {"more value",
         [&](DesktopEntry& e) {
             e.moreKeys = {{QStringLiteral("X-A"), hostile}};
         },
         "X-A="},
        {"program", [&](DesktopEntry& e) { e.exec = hostile; }, nullptr},
        {"argument",
         [&](DesktopEntry& e) {
             e.arguments = {QStringLiteral("-x"), hostile};
         },
         nullptr},
        {"escape", [&](DesktopEntry& e) { e.name = QStringLiteral("a\x1b[2Jb"); }, nullptr},
        {"C1", [&](DesktopEntry& e) { e.comment = QStringLiteral("a\u0085b"); }, nullptr},
        {"key",
         [&](DesktopEntry& e) {
             e.moreKeys = {{QStringLiteral("X\nExec"), QStringLiteral("x")}};
         },
         nullptr},
        {"key with =",
         [&](DesktopEntry& e) {
             e.moreKeys = {{QStringLiteral("Exec=touch PWNED #"), QStringLiteral("x")}};
         },
         nullptr},
    };
    for (const auto& c : cases) {
        DesktopEntry entry = base;
        c.set(entry);
        const QString text = desktopEntryText(entry);
        if (!c.line) {
            EXPECT_TRUE(text.isEmpty()) << c.what << ": " << text.toStdString();
            continue;
        }
        EXPECT_TRUE(
            text.contains(QLatin1Char('\n') + QLatin1String(c.line) + escaped + QLatin1Char('\n')))
            << c.what << ": " << text.toStdString();
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Exec="))).size(), 1) << c.what;
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\["))).size(), 1) << c.what;
    }

    // Arguments without control characters are quoted one by one.
    DesktopEntry entry = base;
    entry.arguments = {QStringLiteral("mount"), QStringLiteral("smb://srv/a b\"$`\\%")};
    EXPECT_TRUE(desktopEntryText(entry).contains(
        QStringLiteral("\nExec=prog mount \"smb://srv/a b\\\\\"\\\\$\\\\`\\\\\\\\%%\"\n")))
        << desktopEntryText(entry).toStdString();
}

// Writing an entry never writes through a symbolic link: one under the entry's name is
// replaced itself, and a linked folder is refused where the caller asks so.
TEST(DesktopEntry, ReplacingNeverWritesThroughALink)
{
    TempDir dir;
    DesktopEntry entry;
    entry.name = QStringLiteral("Neu");
    entry.exec = QStringLiteral("prog");
    fixture::writeFile(dir / "victim", "private");
    ::chmod((dir / "victim").constData(), 0600);
    ASSERT_EQ(::symlink((dir / "victim").constData(), (dir / "entry.desktop").constData()), 0);

    ASSERT_TRUE(writeDesktopEntry(decodeName(dir / "entry.desktop"), entry));
    struct stat st;
    ASSERT_EQ(::lstat((dir / "entry.desktop").constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(fixture::readFile(dir / "entry.desktop"), desktopEntryText(entry).toUtf8());
    EXPECT_EQ(fixture::readFile(dir / "victim"), "private");
    ASSERT_EQ(::stat((dir / "victim").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A folder reached through a link: fine for a desktop, refused where asked.
    fixture::makeDir(dir / "real");
    ASSERT_EQ(::symlink((dir / "real").constData(), (dir / "linked").constData()), 0);
    EXPECT_TRUE(writeDesktopEntry(decodeName(dir / "linked/a.desktop"), entry));
    EXPECT_FALSE(
        writeDesktopEntry(decodeName(dir / "linked/b.desktop"), entry, EntryFolder::NoLink));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(fixture::names(dir / "real"), QList<QByteArray>{"a.desktop"});
}
