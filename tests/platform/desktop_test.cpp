/*
 * Checks the desktop integration functions: XDG folder lookup from environment variables and
 * user-dirs.dirs, UNC-to-smb URL conversion, opening files and URLs through xdg-open, starting
 * programs, telling programs from other executable files, and mounting shares through gio. Tests
 * that launch processes use the Desktop fixture. It puts a temporary bin folder first on PATH,
 * holding scripts that write their command line to the file named by RECORD and end it with an
 * "end" line. waitForRecord polls for that file and deletes it. EnvGuard restores every variable a
 * test changes, so PATH, HOME and the XDG variables do not leak between tests. Failure texts are
 * checked through desktopFailureText, which yields German messages.
 */
#include "core/desktopfailuretext.h"
#include "platform/desktop.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QMap>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

QString q(const QByteArray& bytes)
{
    return decodeName(bytes);
}

// Sets environment variables for one test and puts the old values back.
class EnvGuard
{
public:
    // Saves only the first value seen for each name, so repeated sets in one test still restore
    // the value from before the test; the bool keeps apart a variable that was unset and one that
    // was empty.
    void set(const char* name, const QByteArray& value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name, {qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value);
    }
    // Calls set only to record the old state, then removes the variable.
    void unset(const char* name)
    {
        set(name, QByteArray());
        qunsetenv(name);
    }
    // Puts saved values back, and unsets names that did not exist before.
    ~EnvGuard()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it->first)
                qputenv(it.key().constData(), it->second);
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    // Variable name mapped to whether it was set, and its old value.
    QMap<QByteArray, std::pair<bool, QByteArray>> m_saved;
};

// The script gets mode 0755 so that PATH lookup and a direct start can run it.
void writeScript(const QByteArray& path, const QByteArray& body)
{
    fixture::writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.constData(), 0755);
}

// Waits for a detached program to leave its complete record ("<record>\nend\n") and
// takes it away, so that the next call cannot see it.
QByteArray waitForRecord(const QByteArray& path)
{
    // Polls every 20 ms for up to 10 seconds. The end line keeps a half-written record from being
    // taken, and chopped(5) removes the final newline-end-newline. On timeout a marker text is
    // returned, so the failing comparison shows a readable value.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (fixture::exists(path)) {
            const QByteArray content = fixture::readFile(path);
            if (content.endsWith("\nend\n")) {
                ::unlink(path.constData());
                return content.chopped(5);
            }
        }
        QThread::msleep(20);
    }
    return "<nothing recorded>";
}

// A bin folder with stand-ins for xdg-open and gio that record how they were called.
class Desktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // PATH starts with this bin folder, so its xdg-open is found before the system one;
        // /usr/bin and /bin keep sh and sleep reachable for the scripts.
        m_bin = m_tmp / "bin";
        fixture::makeDir(m_bin);
        m_record = m_tmp / "record";
        m_env.set("RECORD", m_record);
        m_env.set("PATH", m_bin + ":/usr/bin:/bin");
        // The default xdg-open records its first argument and exits 0; tests overwrite it to vary
        // the outcome.
        writeScript(m_bin + "/xdg-open",
                    "{ printf 'xdg-open %s' \"$1\"; printf '\\nend\\n'; } > \"$RECORD\"\n");
    }

    TempDir m_tmp;
    EnvGuard m_env;
    QByteArray m_bin;
    QByteArray m_record;
};

} // namespace

TEST(XdgDirs, UserDirsFileAndFallbacks)
{
    TempDir tmp;
    EnvGuard env;
    // XDG_CONFIG_HOME is given with a trailing slash, which must not break the lookup of
    // user-dirs.dirs.
    env.set("HOME", tmp / "home");
    env.set("XDG_CONFIG_HOME", tmp / "config/");
    const QString home = q(tmp / "home");

    // Nothing set up: the desktop falls back to ~/Desktop, every other folder to home.
    EXPECT_EQ(xdgUserDir(QStringLiteral("DESKTOP")), home + QStringLiteral("/Desktop"));
    EXPECT_EQ(xdgUserDir(QStringLiteral("DOCUMENTS")), home);

    // The config folder is created only after the fallback checks, so those run with no
    // user-dirs.dirs present.
    fixture::makeDir(tmp / "config");
    fixture::writeFile(tmp / "config/user-dirs.dirs",
                       "# This file is written by xdg-user-dirs-update\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                       "  XDG_DOCUMENTS_DIR=\"$HOME/Eigene Dateien/\"  \n"
                       "XDG_DOWNLOAD_DIR=\"/srv/\\\"quoted\\\" \\$dir\"\n"
                       "XDG_MUSIC_DIR=\"$HOME/\"\n"
                       "XDG_PICTURES_DIR=\"Bilder\"\n"
                       "XDG_VIDEOS_DIR=\"$HOMEVIDEOS\"\n"
                       "XDG_TEMPLATES_DIR=\"${HOME}/Vorlagen\"\n"
                       "XDG_PUBLICSHARE_DIR=\"$HOME/caf\xe9\"\n");
    // Beyond the inline notes: ${HOME} with braces also expands, and backslash-escaped quotes and
    // dollars are undone in an absolute path. A non-UTF-8 byte in the file is kept, hence the
    // expected path built with q from raw bytes.
    const struct
    {
        const char* key;
        QString expected;
    } cases[] = {
        {"DESKTOP", home + QStringLiteral("/Schreibtisch")},
        {"DOCUMENTS", home + QStringLiteral("/Eigene Dateien")}, // the last line wins
        {"DOWNLOAD", QStringLiteral("/srv/\"quoted\" $dir")},
        {"MUSIC", home},    // "$HOME/" switches the folder off
        {"PICTURES", home}, // not a valid value
        {"VIDEOS", home},   // "$HOMEVIDEOS" is not "$HOME"
        {"TEMPLATES", home + QStringLiteral("/Vorlagen")},
        {"PUBLICSHARE", q(tmp / "home/caf\xe9")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xdgUserDir(QString::fromLatin1(c.key)), c.expected) << c.key;
}

TEST(XdgDirs, BaseFoldersNeedAbsolutePaths)
{
    EnvGuard env;
    // Trailing slashes are dropped from HOME and XDG_CONFIG_HOME. The relative XDG_DATA_HOME is
    // ignored, so dataHome falls back to HOME/.local/share, and once XDG_CONFIG_HOME is unset
    // configHome falls back to HOME/.config.
    env.set("HOME", "/home/anna/");
    env.set("XDG_CONFIG_HOME", "/etc/anna/config/");
    env.set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(homeDir(), QStringLiteral("/home/anna"));
    EXPECT_EQ(configHome(), QStringLiteral("/etc/anna/config"));
    EXPECT_EQ(dataHome(), QStringLiteral("/home/anna/.local/share"));
    env.unset("XDG_CONFIG_HOME");
    EXPECT_EQ(configHome(), QStringLiteral("/home/anna/.config"));
}

TEST(NetworkUrls, UncPathsBecomeSmbUrls)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\\\server\\share", "smb://server/share"},
        {"\\\\server\\share\\dir\\sub", "smb://server/share/dir/sub"},
        {"\\\\server\\share\\", "smb://server/share/"},
        {"\\\\nas\\Eigene Dateien\\M\xc3\xbcller #2",
         "smb://nas/Eigene%20Dateien/M%C3%BCller%20%232"},
        {"smb://server/share", "smb://server/share"},
        {"sftp://anna@host/home", "sftp://anna@host/home"},
        {"/run/user/1000/gvfs/smb-share:server=s,share=x",
         "/run/user/1000/gvfs/smb-share:server=s,share=x"},
        {"\\\\\\odd", "\\\\\\odd"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uncToUrl(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(Desktop, OpensWithXdgOpenByteForByte)
{
    // A name with a non-UTF-8 byte, blank, ampersand and double quotes; the record must show these
    // bytes exactly, as one argument.
    const QByteArray file = m_tmp / "caf\xe9 & \"Co\".txt";
    fixture::writeFile(file, "x");
    DesktopFailure error;
    // The failure text is printed only when opening fails.
    ASSERT_TRUE(openWithDefaultApp(q(file), &error)) << desktopFailureText(error).toStdString();
    EXPECT_EQ(waitForRecord(m_record), "xdg-open " + file);

    // URLs pass as they are.
    ASSERT_TRUE(openWithDefaultApp(QStringLiteral("https://example.org/hilfe.html#100"), &error));
    EXPECT_EQ(waitForRecord(m_record), "xdg-open https://example.org/hilfe.html#100");
}

TEST_F(Desktop, OpeningFailsWithAReason)
{
    DesktopFailure error;
    EXPECT_FALSE(openWithDefaultApp(q(m_tmp / "missing.txt"), &error));
    // A missing file is reported as not found.
    EXPECT_EQ(desktopFailureText(error), q("\"" + m_tmp / "missing.txt\" wurde nicht gefunden."));

    fixture::writeFile(m_tmp / "a.txt", "x");
    // With PATH pointing at a folder that does not exist, the failure names xdg-open instead.
    m_env.set("PATH", m_tmp / "empty");
    EXPECT_FALSE(openWithDefaultApp(q(m_tmp / "a.txt"), &error));
    EXPECT_EQ(desktopFailureText(error),
              QStringLiteral("Das Programm \"xdg-open\" wurde nicht gefunden."));
}

// xdg-open says whether an application took the file (3: none for its kind, 4: the
// opening failed); its verdict is awaited while the events keep running.
TEST_F(Desktop, OpeningWaitsForTheVerdictOfXdgOpen)
{
    const QByteArray file = m_tmp / "caf\xe9.odt";
    fixture::writeFile(file, "x");
    // The prefix of every failure text for this file, built from raw bytes so the non-UTF-8 name
    // matches.
    const QString cannot =
        q("\"" + file + "\" konnte nicht ge") + QStringLiteral("öffnet werden: ");
    // Exit 0 after a delay counts as opened; exit 3 and 4 fail with the code in the text; a script
    // that kills itself reports signal 9.
    const struct
    {
        QByteArray opener; // the body of the stand-in xdg-open
        bool opened;
        QString error;
    } cases[] = {
        {"sleep 0.3\nexit 0\n", true, QString()},
        {"sleep 0.3\nexit 3\n", false, cannot + QStringLiteral("xdg-open endete mit Code 3.")},
        {"exit 4\n", false, cannot + QStringLiteral("xdg-open endete mit Code 4.")},
        {"kill -KILL $$\n", false,
         cannot + QStringLiteral("xdg-open wurde durch Signal 9 beendet.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener.constData());
        writeScript(m_bin + "/xdg-open", c.opener);
        bool eventsRan = false;
        // A 20 ms single-shot timer fires only if events are processed during the call; in the
        // cases that sleep 0.3 s, eventsRan shows that openWithDefaultApp did not block the event
        // loop.
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, [&] { eventsRan = true; });
        tick.start(20);
        DesktopFailure error;
        EXPECT_EQ(openWithDefaultApp(q(file), &error), c.opened);
        EXPECT_EQ(desktopFailureText(error), c.error);
        // The other cases end at once, so the timer may not have fired; only the sleeping ones are
        // checked.
        if (c.opener.startsWith("sleep")) {
            EXPECT_TRUE(eventsRan);
        }
    }

    // An xdg-open the kernel cannot run.
    fixture::writeFile(m_bin + "/xdg-open", "no program at all");
    DesktopFailure error;
    EXPECT_FALSE(openWithDefaultApp(q(file), &error));
    // Only the prefix is checked, since the rest of the reason is not fixed here.
    EXPECT_TRUE(desktopFailureText(error).startsWith(cannot))
        << desktopFailureText(error).toStdString();

    // Without a desktop helper xdg-open runs the application it found in the
    // foreground: still running after the wait counts as opened.
    writeScript(m_bin + "/xdg-open", "sleep 2\n");
    // Lowered to 200 ms, the limit ends the wait while the 2 s script is still running, so the
    // call returns true well under 1.5 s. It is then set to 5000 for the tests that follow; EXPECT
    // does not abort the test, so this reset runs even on failure.
    setOpenerWaitLimit(200);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(openWithDefaultApp(q(file), &error));
    EXPECT_LT(clock.elapsed(), 1500);
    setOpenerWaitLimit(5000);
}

TEST_F(Desktop, HelpPageOpensOnlyWhenItIsThere)
{
    fixture::writeFile(m_tmp / "hilfe\xe4.html", "<html></html>");
    // Builds a file URL with the path percent-encoded except for slashes, plus a #100 fragment
    // that must not count as part of the file name when its existence is checked.
    const auto url = [&](const QByteArray& page) {
        return QString::fromLatin1("file://" + (m_tmp / page).toPercentEncoding("/") + "#100");
    };
    DesktopFailure error;
    ASSERT_TRUE(openHelpPage(url("hilfe\xe4.html"), &error))
        << desktopFailureText(error).toStdString();
    // xdg-open receives the URL unchanged, with its encoding and fragment.
    EXPECT_EQ(waitForRecord(m_record), "xdg-open " + url("hilfe\xe4.html").toLatin1());

    EXPECT_FALSE(openHelpPage(url("fehlt.html"), &error));
    // The text shows the decoded path without the fragment.
    EXPECT_EQ(desktopFailureText(error), QStringLiteral("Die Hilfedatei ") +
                                             q(m_tmp / "fehlt.html") +
                                             QStringLiteral(" wurde nicht gefunden."));
    // No record file exists, so xdg-open was never started for the missing page.
    EXPECT_FALSE(fixture::exists(m_record));
}

TEST_F(Desktop, StartsProgramsDirectlyAndOpensOtherFiles)
{
    // Records the working folder, then each argument, each followed by a bar.
    writeScript(m_tmp / "tool",
                "{ printf '%s|' \"$PWD\" \"$@\"; printf '\\nend\\n'; } > \"$RECORD\"\n");
    fixture::makeDir(m_tmp / "work dir");
    DesktopFailure error;
    // The arguments are one with a blank, one with a non-UTF-8 byte and an empty one. The record's
    // trailing double bar shows the empty argument was passed, and its first field shows the
    // working folder with a blank.
    ASSERT_TRUE(startProgram(q(m_tmp / "tool"),
                             {QStringLiteral("eins zwei"), q("caf\xe9"), QString()},
                             q(m_tmp / "work dir"), &error))
        << desktopFailureText(error).toStdString();
    EXPECT_EQ(waitForRecord(m_record), m_tmp / "work dir|eins zwei|caf\xe9||");

    // A bare name is looked up on PATH.
    writeScript(m_bin + "/werkzeug",
                "{ printf 'werkzeug %s' \"$1\"; printf '\\nend\\n'; } > \"$RECORD\"\n");
    // A bare name with no working folder; only the lookup on PATH is checked.
    ASSERT_TRUE(
        startProgram(QStringLiteral("werkzeug"), {QStringLiteral("-x")}, QString(), &error));
    EXPECT_EQ(waitForRecord(m_record), "werkzeug -x");

    // A document, and executable files that are no programs, go to the default app:
    // a text that starts like a script is still a text.
    for (const QByteArray& name :
         {QByteArray("brief.txt"), QByteArray("notiz"), QByteArray("liesmich.txt")}) {
        // liesmich.txt holds a shell script that would write "ran" into the record, so getting
        // xdg-open's record instead shows it was not executed; notiz has no extension and plain
        // content.
        fixture::writeFile(m_tmp / name, name == "liesmich.txt"
                                             ? "#!/bin/sh\necho ran > \"$RECORD\"\n"
                                             : "just text, no program");
        // brief.txt stays non-executable; the other two get 0755.
        if (name != "brief.txt")
            ::chmod((m_tmp / name).constData(), 0755);
        ASSERT_TRUE(startProgram(q(m_tmp / name), {QStringLiteral("ignored")}, QString(), &error))
            << desktopFailureText(error).toStdString();
        EXPECT_EQ(waitForRecord(m_record), "xdg-open " + m_tmp / name);
    }

    // A missing path, an unknown bare name and a working folder that does not exist all fail; the
    // last two texts are checked, the last by its prefix only.
    EXPECT_FALSE(startProgram(q(m_tmp / "missing"), {}, QString(), &error));
    EXPECT_FALSE(startProgram(QStringLiteral("no-such-program-here"), {}, QString(), &error));
    EXPECT_EQ(desktopFailureText(error),
              QStringLiteral("Das Programm \"no-such-program-here\" wurde nicht gefunden."));
    EXPECT_FALSE(startProgram(q(m_tmp / "tool"), {}, q(m_tmp / "no such dir"), &error));
    EXPECT_TRUE(desktopFailureText(error).startsWith(
        q("\"" + m_tmp / "tool\" konnte nicht gestartet werden: ")))
        << desktopFailureText(error).toStdString();
}

// A program is known by its type, from its name where the name names a kind and from
// its content where it does not, as file managers judge it; the execute bit alone makes
// nothing a program.
TEST(Programs, KnownByTypeNotByTheExecuteBit)
{
    TempDir tmp;
    // A real executable from the system, so content detection sees a genuine binary header.
    const QByteArray elf = fixture::readFile("/usr/bin/touch");
    const QByteArray shell = "#!/bin/sh\necho hallo\n";
    // Bytes that begin like a PNG file, padded with zeros.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(32, '\0');
    // The same script with mode 0644 is not a program, so the execute bit is required. A .txt name
    // or image content rules a file out despite the bit. Script extensions count without a #!
    // line, while plain text and document types do not.
    const struct
    {
        QByteArray name;
        QByteArray content;
        mode_t mode;
        bool program;
    } cases[] = {
        {"werkzeug", shell, 0755, true},
        {"werkzeug.sh", "echo hallo\n", 0755, true},
        {"skript.py", "print('hallo')\n", 0755, true},
        {"skript.pl", "print \"hallo\\n\";\n", 0755, true},
        {"prog", elf, 0755, true},
        {"werkzeug", shell, 0644, false},
        {"README.txt", shell, 0755, false},
        {"prog.txt", elf, 0755, false},
        {"bild.png", png, 0755, false},
        {"brief.pdf", "%PDF-1.4\n", 0755, false},
        {"daten.json", "{\"a\": 1}\n", 0755, false},
        {"notiz", "nur Text\n", 0755, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own folder, so a name such as werkzeug can repeat.
        const QByteArray dir = tmp / QByteArray::number(n++);
        fixture::makeDir(dir);
        const QByteArray path = dir + "/" + c.name;
        fixture::writeFile(path, c.content);
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        EXPECT_EQ(isProgram(q(path)), c.program) << c.name.constData() << " " << c.mode;
    }
    // A folder and a missing path are not programs.
    EXPECT_FALSE(isProgram(q(tmp.path())));
    EXPECT_FALSE(isProgram(q(tmp / "missing")));
}

TEST_F(Desktop, NetworkSharesGoThroughGio)
{
    // Records all arguments; when the third argument contains "fail", it prints an error to stderr
    // and exits 2.
    writeScript(m_bin + "/gio", "{ printf '%s|' \"$@\"; printf '\\nend\\n'; } > \"$RECORD\"\n"
                                "case \"$3\" in *fail*) echo \"gio: $3: Zugriff verweigert\" >&2; "
                                "exit 2;; esac\n");
    DesktopFailure error;
    EXPECT_TRUE(mountNetworkShare(QStringLiteral("\\\\server\\share\\dir"), &error))
        << desktopFailureText(error).toStdString();
    // The UNC path reaches gio as "mount" followed by the converted smb URL.
    EXPECT_EQ(waitForRecord(m_record), "mount|smb://server/share/dir|");
    EXPECT_TRUE(unmountNetworkShare(QStringLiteral("smb://server/share"), &error));
    // Unmounting is "mount -u" with the URL as given.
    EXPECT_EQ(waitForRecord(m_record), "mount|-u|smb://server/share|");

    EXPECT_FALSE(unmountNetworkShare(QStringLiteral("smb://fail/share"), &error));
    // The failure text is gio's stderr line as it stands.
    EXPECT_EQ(desktopFailureText(error),
              QStringLiteral("gio: smb://fail/share: Zugriff verweigert"));

    // With gio no longer on PATH, the message names gio.
    m_env.set("PATH", m_tmp / "empty");
    EXPECT_FALSE(mountNetworkShare(QStringLiteral("smb://server/share"), &error));
    EXPECT_EQ(desktopFailureText(error),
              QStringLiteral("Das Programm \"gio\" wurde nicht gefunden."));
}
