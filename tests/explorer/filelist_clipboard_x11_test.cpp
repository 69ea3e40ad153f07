// The file list's clipboard against another X11 client (xclip), on a private Xvfb
// display. The list runs in a child process (this test program started again on that
// display), since the clipboard's content lives only as long as the program that set
// it and this process runs offscreen.
#include "explorer/lang/qvconsts.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/shell/shelloperations.h"
#include "messagerecorder.h"
#include "platform/clipboardfiles.h"
#include "platform/namecodec.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Used to check that the clipboard formats carry a name that is not UTF-8 byte for byte.
const QByteArray Latin1Name = "gr\xfc\xdf.txt"; // not UTF-8

QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

// A private X server for one test; the display number comes back through -displayfd.
class Xvfb
{
public:
    // Starts Xvfb with -displayfd, which writes the display number and a newline to the pipe. If
    // the pipe or the server fails, the display stays empty and SetUp skips the test.
    Xvfb()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        // The child sends the server's output to /dev/null and execs Xvfb; 127 means the exec
        // failed.
        if (m_pid == 0) {
            ::close(fds[0]);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "640x480x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        QByteArray number;
        pollfd p{fds[0], POLLIN, 0};
        // Reads one byte at a time until a newline. Each poll waits up to 10 s, and a silent or
        // closed pipe ends the loop without a newline.
        while (!number.endsWith('\n') && ::poll(&p, 1, 10000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1)
                break;
            number += c;
        }
        ::close(fds[0]);
        if (number.endsWith('\n'))
            m_display = ":" + number.trimmed();
    }
    ~Xvfb()
    {
        // Stops only a server that was forked, and waitpid reaps it.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const QByteArray& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};

// DISPLAY points at Xvfb, xcb is forced and WAYLAND_DISPLAY is dropped, so both Qt and xclip talk
// to that server.
QProcessEnvironment displayEnv(const QByteArray& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// Prints the clipboard's content for the MIME type target; the result is empty when xclip fails or
// the type is absent.
QByteArray xclipOut(const QByteArray& display, const char* target)
{
    QProcess xclip;
    xclip.setProcessEnvironment(displayEnv(display));
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                 QStringLiteral("-t"), QString::fromLatin1(target)});
    xclip.waitForFinished(10000);
    return xclip.readAllStandardOutput();
}

// This test program again, running the child test in mode on the display.
QProcess* startChild(const QByteArray& display, const char* mode, const QByteArray& dir)
{
    // The caller owns the process. TOBRIN_TEST_CHILD selects the child registered at the end of
    // this file, and the other two variables carry its mode and folder; output goes straight to
    // this process's.
    auto* child = new QProcess;
    QProcessEnvironment env = displayEnv(display);
    env.insert(QStringLiteral("TOBRIN_TEST_CHILD"), QStringLiteral("clipboard-x11"));
    env.insert(QStringLiteral("TOBRIN_X11_CHILD"), QString::fromLatin1(mode));
    env.insert(QStringLiteral("TOBRIN_X11_DIR"), q(dir));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    child->start(QStringLiteral("/proc/self/exe"), {});
    return child;
}

// xclip holding content under the MIME type target, once the clipboard shows it.
class XclipHolds
{
public:
    // -quiet keeps xclip in the foreground serving the clipboard until it is killed. The
    // constructor waits up to 30 s for the clipboard to return exactly content.
    XclipHolds(const QByteArray& display, const char* target, const QByteArray& content)
    {
        m_xclip.setProcessEnvironment(displayEnv(display));
        m_xclip.start(QStringLiteral("xclip"),
                      {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                       QStringLiteral("clipboard"), QStringLiteral("-t"),
                       QString::fromLatin1(target), QStringLiteral("-i")});
        if (!m_xclip.waitForStarted())
            return;
        m_xclip.write(content);
        m_xclip.closeWriteChannel();
        QElapsedTimer clock;
        clock.start();
        while (xclipOut(display, target) != content && clock.elapsed() < 30000)
            QTest::qWait(50);
        // Stays false when xclip never started or the content never showed up.
        m_holds = xclipOut(display, target) == content;
    }
    ~XclipHolds()
    {
        // Killing xclip ends its ownership of the clipboard.
        m_xclip.kill();
        m_xclip.waitForFinished();
    }
    bool holds() const { return m_holds; }

private:
    QProcess m_xclip;
    bool m_holds = false;
};

// Polls every 20 ms; true once path exists, false after ms milliseconds.
bool waitFor(const QByteArray& path, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!fixture::exists(path) && clock.elapsed() < ms)
        QTest::qWait(20);
    return fixture::exists(path);
}

class ClipboardX11 : public ::testing::Test
{
protected:
    // Each test gets its own server; missing tools or a failed start skip the test instead of
    // failing it.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            GTEST_SKIP() << "Xvfb or xclip is not installed (apt-get install xvfb xclip)";
        xvfb = std::make_unique<Xvfb>();
        if (xvfb->display().isEmpty())
            GTEST_SKIP() << "Xvfb did not start";
        fixture::makeDir(tmp / "src");
        fixture::makeDir(tmp / "dst");
        // Each file holds its own name; the space in "a b.txt" has to survive URI encoding.
        for (const QByteArray& name : {QByteArray("a b.txt"), Latin1Name})
            fixture::writeFile(tmp / "src/" + name, name);
    }

    TempDir tmp;
    std::unique_ptr<Xvfb> xvfb;
};

} // namespace

// Files copied (or cut) in the list, as xclip reads each format.
TEST_F(ClipboardX11, ListCopyAndCutAsOtherProgramsReadThem)
{
    const QByteArray a = platform::fileUri(q(tmp / "src/a b.txt"));
    const QByteArray b = platform::fileUri(q(tmp / "src/" + Latin1Name));
    for (const char* mode : {"copy", "cut"}) {
        SCOPED_TRACE(mode);
        ::unlink((tmp / "ready").constData());
        ::unlink((tmp / "done").constData());
        // The child writes "ready" once its files are on the clipboard, and keeps serving them
        // until "done".
        std::unique_ptr<QProcess> child(startChild(xvfb->display(), mode, tmp.path()));
        ASSERT_TRUE(waitFor(tmp / "ready")) << "the list did not place its files";
        const bool cut = QByteArray(mode) == "cut";

        // uri-list lines end in CRLF; the GNOME form has the mode line and LF-separated URIs with
        // no final newline; the KDE cut mark is "1" or "0"; plain text has one path per line.
        EXPECT_EQ(xclipOut(xvfb->display(), "text/uri-list"), a + "\r\n" + b + "\r\n");
        EXPECT_EQ(xclipOut(xvfb->display(), "x-special/gnome-copied-files"),
                  QByteArray(mode) + "\n" + a + "\n" + b);
        EXPECT_EQ(xclipOut(xvfb->display(), "application/x-kde-cutselection"), cut ? "1" : "0");
        EXPECT_EQ(xclipOut(xvfb->display(), "UTF8_STRING"),
                  tmp / "src/a b.txt\n" + tmp / "src/" + Latin1Name + "\n");

        // "done" lets the child stop serving and exit with 0.
        fixture::writeFile(tmp / "done", "");
        EXPECT_TRUE(child->waitForFinished(20000));
        EXPECT_EQ(child->exitCode(), 0);
    }
}

// A cut another file manager placed in GNOME's form pastes as a move.
TEST_F(ClipboardX11, GnomeCutFromXclipPastesAsMove)
{
    // The GNOME form with a "cut" line, as another file manager places it.
    const XclipHolds xclip(xvfb->display(), "x-special/gnome-copied-files",
                           "cut\n" + platform::fileUri(q(tmp / "src/a b.txt")) + "\n" +
                               platform::fileUri(q(tmp / "src/" + Latin1Name)));
    ASSERT_TRUE(xclip.holds());

    // The child sets its own ClipOperation to copy, so only the clipboard's cut mark can cause the
    // move.
    std::unique_ptr<QProcess> child(startChild(xvfb->display(), "paste", tmp.path()));
    EXPECT_TRUE(child->waitForFinished(30000));
    EXPECT_EQ(child->exitCode(), 0);
    EXPECT_EQ(fixture::names(tmp / "dst"), (QList<QByteArray>{"a b.txt", Latin1Name}));
    EXPECT_TRUE(fixture::names(tmp / "src").isEmpty());
}

// A cut in the list, then another file copied elsewhere (xclip owns the clipboard
// now): the paste in the same list takes xclip's file, and the cut file stays.
TEST_F(ClipboardX11, NewerClipboardOfAnotherProgramWinsOverTheListsCut)
{
    // The child cuts "a b.txt", writes "ready" and waits for "go" before pasting into dst.
    std::unique_ptr<QProcess> child(startChild(xvfb->display(), "stale", tmp.path()));
    ASSERT_TRUE(waitFor(tmp / "ready")) << "the list did not place its files";

    const XclipHolds xclip(xvfb->display(), "x-special/gnome-copied-files",
                           "copy\n" + platform::fileUri(q(tmp / "src/" + Latin1Name)));
    ASSERT_TRUE(xclip.holds());
    // "go" only after xclip holds the clipboard, so the child's paste sees xclip's content.
    fixture::writeFile(tmp / "go", "");

    EXPECT_TRUE(child->waitForFinished(30000));
    EXPECT_EQ(child->exitCode(), 0);
    EXPECT_EQ(fixture::names(tmp / "dst"), QList<QByteArray>{Latin1Name});
    // src still holds both files: the cut one did not move, and xclip's was only copied.
    EXPECT_EQ(fixture::names(tmp / "src"), (QList<QByteArray>{"a b.txt", Latin1Name}));
}

// The list's side of the tests above, in the child process they start: 0 when it did
// its part without a message box.
namespace {

// Adds matching rows to the selection without clearing it first.
void selectNamed(TQvFilelistView28& view, const std::function<bool(const TFileInfo&)>& wanted)
{
    for (int row = 0; row < view.ItemCount(); ++row)
        if (wanted(view.ListModel()->Entry(row)))
            view.selectionModel()->select(view.ListModel()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// 0 when the paste showed no box; otherwise prints the texts to stderr and returns 1.
int pastedWithoutMessages(TQvFilelistView28& view, const MessageRecorder& messages)
{
    view.PasteFiles();
    if (messages.shown.isEmpty())
        return 0;
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(messages.texts().join(u'|')));
    return 1;
}

// Exit codes: 2 when not on xcb, 3 when "go" or "done" never came, else the paste's result.
int clipboardChild()
{
    const QByteArray mode = qgetenv("TOBRIN_X11_CHILD");
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return 2;
    const QByteArray dir = qgetenv("TOBRIN_X11_DIR");
    ScopedRecorder messages;
    TQvFilelistView28 view;
    view.SetLanguage(lnGerman);
    if (mode == "paste") {
        ClipOperation = opCopy; // our own last operation must not matter
        view.SetDirectory(q(dir + "dst"));
        // Paste mode needs no files of its own; it pastes whatever the clipboard holds into dst.
        return pastedWithoutMessages(view, *messages.recorder);
    }
    view.SetDirectory(q(dir + "src"));
    if (mode == "stale") {
        selectNamed(view, [](const TFileInfo& e) { return e.Name == QStringLiteral("a b.txt"); });
        view.CutCopy(opMove);
        fixture::writeFile(dir + "ready", "");
        if (!waitFor(dir + "go", 30000))
            return 3;
        view.SetDirectory(q(dir + "dst"));
        return pastedWithoutMessages(view, *messages.recorder);
    }
    selectNamed(view, [](const TFileInfo& e) { return !e.isParent(); });
    view.CutCopy(mode == "cut" ? opMove : opCopy);
    // "ready" comes after CutCopy, so the parent reads the formats only once they are placed.
    fixture::writeFile(dir + "ready", "");
    // Serve the clipboard until the other side has read it.
    return waitFor(dir + "done", 30000) ? 0 : 3;
}

// Registers clipboardChild under the name startChild puts in TOBRIN_TEST_CHILD.
const bool childRegistered = registerTestChild("clipboard-x11", &clipboardChild);

} // namespace
