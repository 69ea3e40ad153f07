// Test main shared by every test program: runs headless, with HOME and the XDG
// folders pointed at a private temporary folder, under a QApplication.
#include "platform/dirwatcher.h"
#include "platform/filecopy.h"
#include "testenv.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray g_home;

std::map<std::string, int (*)()>& testChildren()
{
    static std::map<std::string, int (*)()> children;
    return children;
}
} // namespace

bool registerTestChild(const char* name, int (*run)())
{
    return testChildren().emplace(name, run).second;
}

QByteArray testHome()
{
    return g_home;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    char templ[] = "/tmp/tobrin-test.XXXXXX";
    if (!::mkdtemp(templ))
        return 3;
    g_home = QByteArray(templ) + "/";
    const QByteArray runtime = g_home + "runtime";
    ::mkdir(runtime.constData(), 0700);
    qputenv("HOME", g_home.chopped(1));
    qputenv("XDG_CONFIG_HOME", g_home + ".config");
    qputenv("XDG_DATA_HOME", g_home + ".local/share");
    qputenv("XDG_CACHE_HOME", g_home + ".cache");
    qputenv("XDG_STATE_HOME", g_home + ".local/state");
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("LANGUAGE", "");
    qputenv("LC_ALL", "de_DE.UTF-8");

    QApplication app(argc, argv);
    // Folders come and go all over the machine while tests run side by side; only
    // the tests about change notifications listen to them.
    platform::DirWatcher::setActiveByDefault(false);
    // A transfer that leaves the number of copies at once to the machine copies one
    // file after the other, alike on every machine (the window's tests count on the
    // order of what is done before Escape); the engine's tests ask for workers.
    platform::setParallelCopies(1);
    int rc;
    if (const QByteArray child = qgetenv("TOBRIN_TEST_CHILD"); !child.isEmpty()) {
        const auto found = testChildren().find(child.toStdString());
        rc = found == testChildren().end() ? 127 : found->second();
    } else {
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    fixture::removeTree(g_home.chopped(1));
    return rc;
}
