// The MIME-application associations (mimeapps.list): the input is the user's list in a
// temporary XDG tree that holds a few installed entries. Whatever the list names, the
// answer is empty or an installed entry inside an applications folder.

#include "fuzzcheck.h"
#include "platform/desktopapps.h"
#include "platform/namecodec.h"

#include <QCoreApplication>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary XDG tree's folder: set once in LLVMFuzzerInitialize, then read by every run and by
// removeTree at exit.
std::string root;

// Writes the bytes in binary mode, so the fuzzed list reaches the parser unchanged; a file that
// cannot be opened is reported through FUZZ_CHECK.
void writeFile(const std::string& path, const char* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f, "cannot write into the temp folder");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Registered with atexit, so it runs once when the process ends; a failing shell command is only
// reported on stderr.
void removeTree()
{
    const std::string command = "rm -rf '" + root + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", root.c_str());
}

} // namespace

// Runs once before any input. The application object is static so it lives for the whole process,
// and the folders, entries and XDG variables are fixed here, so each run changes only the user's
// mimeapps.list.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    std::string dir = tempFolder();
    root = dir;
    std::atexit(removeTree);
    for (const char* sub : {"/config", "/data", "/data/applications", "/data/applications/kde",
                            "/sysconfig", "/sysdata", "/sysdata/applications"})
        ::mkdir((root + sub).c_str(), 0700);
    // sizeof entry - 1 leaves the terminating NUL out of the file.
    const char entry[] = "[Desktop Entry]\nType=Application\nName=E\nExec=true %F\n";
    // "sys.desktop" sits in a system applications folder and "kde/view.desktop" in a subfolder;
    // "secret.desktop" lies outside every applications folder, so an answer naming it fails the
    // prefix check below.
    for (const char* name :
         {"/data/applications/editor.desktop", "/data/applications/kde/view.desktop",
          "/sysdata/applications/sys.desktop", "/sysdata/secret.desktop"})
        writeFile(root + name, entry, sizeof entry - 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root + "/sysconfig").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root + "/sysdata").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "KDE:GNOME", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input replaces the whole list.
    writeFile(root + "/config/mimeapps.list", reinterpret_cast<const char*>(data), size);
    const QString dataApps = QString::fromStdString(root + "/data/applications/");
    const QString sysApps = QString::fromStdString(root + "/sysdata/applications/");
    for (const char* type : {"text/plain", "image/png", "inode/directory"}) {
        const QString entry = platform::defaultApplicationFor(QLatin1String(type));
        if (entry.isEmpty())
            continue;
        // realpath follows links and "..", so the prefix check sees where the entry really lies; a
        // missing file makes it return null and fails the check.
        char real[PATH_MAX];
        FUZZ_CHECK(::realpath(platform::encodeName(entry).constData(), real),
                   "the default application is no file");
        const QString resolved = platform::decodeName(QByteArray(real));
        FUZZ_CHECK(resolved.startsWith(dataApps) || resolved.startsWith(sysApps),
                   "the default application lies outside the applications folders");
    }
    return 0;
}
