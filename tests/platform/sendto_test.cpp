/*
 * Tests the send-to module: listing a folder of desktop files and links as menu entries with
 * localised names and icons, reading one item as a shortcut, matching localised keys against a
 * locale, expanding Exec field codes into command lines, and starting an application so file names
 * reach it byte for byte. Inputs are built in a temporary folder or given as literal tables, and
 * each result is compared case by case.
 */
#include "core/desktopfailuretext.h"
#include "platform/clipboardfiles.h"
#include "platform/namecodec.h"
#include "platform/sendto.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Turns raw path bytes into a QString through decodeName, so names with non-UTF-8 bytes such as
// \xe4 match what the module itself produces.
QString q(const QByteArray& bytes)
{
    return decodeName(bytes);
}

} // namespace

TEST(SendTo, EntriesInFileNameOrderWithNameAndIcon)
{
    TempDir dir;
    fixture::makeDir(dir / "target");
    // The Name[de] under [Desktop Action new] must not win; only keys in the [Desktop Entry] group
    // count.
    fixture::writeFile(dir / "b-editor.desktop", "[Desktop Entry]\nType=Application\n"
                                                 "Name=Editor\nName[de]=Texteditor\n"
                                                 "Name[de_CH]=Editor (Schweiz)\n"
                                                 "Icon=accessories-text-editor\nExec=editor %F\n"
                                                 "[Desktop Action new]\nName[de]=Falsch\n");
    fixture::writeFile(dir / "a-sicherung.desktop",
                       "# a comment\n[Desktop Entry]\nType=Link\nName=Backup\\sFolder\n"
                       "URL=" +
                           fileUri(q(dir / "target")) + "\n");
    // Hidden=true, Type=Directory, a non-.desktop file and a dangling link are all left out, which
    // is why exactly three entries are expected below.
    fixture::writeFile(dir / "c-hidden.desktop",
                       "[Desktop Entry]\nType=Application\nName=Hidden\nExec=x\nHidden=true\n");
    fixture::writeFile(dir / "d-dir.desktop", "[Desktop Entry]\nType=Directory\nName=Dir\n");
    fixture::writeFile(dir / "notes.txt", "not an entry");
    // A link to a folder is listed under the link's own name with the folder icon.
    ASSERT_EQ(::symlink((dir / "target").constData(), (dir / "Ordner").constData()), 0);
    ASSERT_EQ(::symlink((dir / "missing").constData(), (dir / "Weg").constData()), 0);

    const std::vector<SendToEntry> entries = sendToEntries(q(dir.path()));
    ASSERT_EQ(entries.size(), 3u);
    // Byte order: upper case before lower case.
    EXPECT_EQ(entries[0].path, q(dir / "Ordner"));
    EXPECT_EQ(entries[0].name, QStringLiteral("Ordner"));
    EXPECT_EQ(entries[0].iconName, QStringLiteral("folder"));
    // The \s escape in Name decodes to a space.
    EXPECT_EQ(entries[1].name, QStringLiteral("Backup Folder"));
    EXPECT_EQ(entries[1].iconName, QStringLiteral("folder"));
    // Without a locale argument, the de name is expected here.
    EXPECT_EQ(entries[2].name, QStringLiteral("Texteditor"));
    EXPECT_EQ(entries[2].iconName, QStringLiteral("accessories-text-editor"));

    // de_CH matches its exact key, while an empty locale falls back to the plain Name.
    EXPECT_EQ(sendToEntries(q(dir.path()), QStringLiteral("de_CH.UTF-8"))[2].name,
              QStringLiteral("Editor (Schweiz)"));
    EXPECT_EQ(sendToEntries(q(dir.path()), QString())[2].name, QStringLiteral("Editor"));

    const Shortcut link = readShortcut(q(dir / "a-sicherung.desktop"));
    EXPECT_EQ(link.kind, Shortcut::Link);
    EXPECT_EQ(link.target, q(dir / "target"));
    const Shortcut symlink = readShortcut(q(dir / "Ordner"));
    EXPECT_EQ(symlink.kind, Shortcut::Link);
    EXPECT_EQ(symlink.target, q(dir / "target"));
    EXPECT_EQ(readShortcut(q(dir / "b-editor.desktop")).kind, Shortcut::Application);
    // A dangling link and a plain text file both read as Invalid.
    EXPECT_EQ(readShortcut(q(dir / "Weg")).kind, Shortcut::Invalid);
    EXPECT_EQ(readShortcut(q(dir / "notes.txt")).kind, Shortcut::Invalid);
}

TEST(SendTo, LocalisedKeysMatchAsDesktopsDo)
{
    const QByteArray text = "[Desktop Entry]\nName=C\nName[de]=de\nName[de_AT]=de_AT\n"
                            "Name[sr@latin]=sr@latin\nName[sr_RS@latin]=sr_RS@latin\n";
    // Traced: "de_DE.UTF-8" loses its encoding, finds no de_DE and falls back to de; "sr_RS"
    // yields C because sr exists only with @latin; "de-AT" is matched like de_AT.
    const struct
    {
        const char* locale;
        const char* name;
    } cases[] = {
        {"de", "de"},
        {"de_DE.UTF-8", "de"},
        {"de_AT", "de_AT"},
        {"de-AT", "de_AT"},
        {"sr_RS.UTF-8@latin", "sr_RS@latin"},
        {"sr_ME@latin", "sr@latin"},
        {"sr_RS", "C"},
        {"fr_FR", "C"},
        {"C", "C"},
        {"", "C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopEntryValue(text, QStringLiteral("Name"), QString::fromLatin1(c.locale)),
                  QString::fromLatin1(c.name))
            << c.locale;
}

TEST(SendTo, ExecFieldCodes)
{
    // One name has a space and one a raw Latin-1 byte; under %U they become %20 and %E4 in the
    // file URI.
    const QStringList two = {q("/tmp/a b.txt"), q("/tmp/\xe4.txt")};
    const struct
    {
        const char* exec;
        QStringList files;
        std::vector<QStringList> commands;
    } cases[] = {
        {"prog %F", two, {{"prog", two[0], two[1]}}},
        {"prog --files %U",
         two,
         {{"prog", "--files", "file:///tmp/a%20b.txt", "file:///tmp/%E4.txt"}}},
        // One file per run.
        {"prog %f", two, {{"prog", two[0]}, {"prog", two[1]}}},
        {"prog --open=%u", {two[0]}, {{"prog", "--open=file:///tmp/a%20b.txt"}}},
        // Codes other than the file codes go, and with them arguments that held nothing
        // else; %% is a percent sign.
        {"prog %i %c %k -n 100%% %F %d", {two[0]}, {{"prog", "-n", "100%", two[0]}}},
        // Quoted arguments with their escapes.
        {"\"/opt/my prog/run\" \"say \\\"hi\\\"\" 'x' %f",
         {two[0]},
         {{"/opt/my prog/run", "say \"hi\"", "'x'", two[0]}}},
        // A code inside quotes is most often part of a shell script: each name in single
        // quotes, a quote in it as '\''.
        {"sh -c \"prog %F --\"",
         {two[0], q("/tmp/it's")},
         {{"sh", "-c", "prog '/tmp/a b.txt' '/tmp/it'\\''s' --"}}},
        {"sh -c \"prog %u\"", {two[0]}, {{"sh", "-c", "prog 'file:///tmp/a%20b.txt'"}}},
        // No file code: once, without the files.
        {"prog --new-window", two, {{"prog", "--new-window"}}},
        {"prog %F", {}, {{"prog"}}},
    };
    // The whole list of commands is compared, so the number of runs is checked as well as each
    // argument.
    for (const auto& c : cases)
        EXPECT_EQ(execCommands(QString::fromUtf8(c.exec), c.files), c.commands) << c.exec;
}

// File names that are shell code run nothing: a field code in a quoted "sh -c" script
// gives the name quoted for the shell, and a plain program gets it as one argument.
// Either way the program receives the exact path.
TEST(SendTo, HostileNamesReachTheProgramAsTheyAre)
{
    TempDir dir;
    fixture::makeDir(dir / "files");
    const QByteArray out = dir / "out";
    // Records its arguments, each ended by a NUL, and only then shows the record.
    const QByteArray recorder = dir / "rec";
    // Writing to .tmp and renaming afterwards means out appears only when complete, so the poll
    // below never reads half a record.
    fixture::writeFile(recorder, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + out + ".tmp'\nmv '" +
                                     out + ".tmp' '" + out + "'\n");
    ::chmod(recorder.constData(), 0755);
    // Each name holds shell code that would create PWNED in the working folder if run; the last
    // name also carries %f, which must not be expanded a second time.
    const QByteArray names[] = {
        "$(id>PWNED).txt", "`id>PWNED`.txt",  "it's $(id>PWNED).txt",  "a\"b\";id>PWNED;\".txt",
        "x\n$(id>PWNED)",  "a\\'$(id>PWNED)", "\xe4$(id>PWNED)%f.txt",
    };
    const QByteArray execs[] = {
        "sh -c \"" + recorder + " %f\"",
        "bash -c \"" + recorder + " %f\"",
        "sh -c \"" + recorder + " %F\"", // with two files: both in one script
        recorder + " %f",
        recorder + " %F",
    };
    for (const QByteArray& exec : execs) {
        Shortcut s;
        s.kind = Shortcut::Application;
        s.exec = QString::fromUtf8(exec);
        for (const QByteArray& name : names) {
            QList<QByteArray> paths = {dir / "files/" + name};
            // With %F a second file is passed, checking that both names arrive in one run.
            if (exec.contains("%F"))
                paths.append(dir / "files/second " + name);
            QStringList files;
            QByteArray expected;
            for (const QByteArray& path : paths) {
                fixture::writeFile(path, "x");
                files.append(q(path));
                // Each argument is expected followed by a NUL, matching the recorder's printf
                // format.
                expected += path + '\0';
            }
            ::unlink(out.constData());
            DesktopFailure error;
            // The working folder is files/, where a stray id>PWNED would write.
            ASSERT_TRUE(startApplication(s, files, q(dir / "files"), &error))
                << exec.constData() << ": " << desktopFailureText(error).toStdString();
            QElapsedTimer timer;
            timer.start();
            // startApplication does not wait for the program, so this polls every 10 ms for up to
            // 10 s.
            while (!fixture::exists(out) && timer.elapsed() < 10000)
                QThread::msleep(10);
            ASSERT_TRUE(fixture::exists(out)) << exec.constData() << " | " << name.constData();
            EXPECT_EQ(fixture::readFile(out).toStdString(), expected.toStdString())
                << exec.constData() << " | " << name.constData();
            EXPECT_FALSE(fixture::exists(dir / "files/PWNED"))
                << exec.constData() << " | " << name.constData();
            ::unlink((dir / "files/PWNED").constData());
            for (const QByteArray& path : paths)
                ::unlink(path.constData());
        }
    }
}
