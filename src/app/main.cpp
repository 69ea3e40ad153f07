#include "platform/moduleloader.h"
#include "version.h"
#include "windowoptions.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// The program itself loads no library of the toolkit: it answers --version on its own
// and opens the module of the command line or of the window, whichever is asked for.

namespace {

// Why the module at path cannot be used, for the message on standard error.
std::string moduleFailureText(const std::string& path, const platform::ModuleFailure& failure)
{
    switch (failure.what) {
    case platform::ModuleFailure::None:
        break;
    case platform::ModuleFailure::Unopened:
        return path + ": " + std::strerror(failure.error);
    case platform::ModuleFailure::Untrusted:
        return path + ": gehört einem anderen Benutzer oder ist für alle beschreibbar";
    case platform::ModuleFailure::Unloaded:
        return failure.detail;
    }
    return {};
}

// A module of ours: beside the program in a build folder, in the library folder of an
// installed one.
void* moduleFunction(const char* module, const char* function)
{
    const std::string folder = platform::programFolder();
    std::string path = folder + module;
    if (::access(path.c_str(), F_OK) != 0)
        path = folder + TOBRIN_WINDOW_RELATIVE "/" + module;
    platform::ModuleFailure failure;
    void* found = platform::moduleFunction(path, function, failure);
    if (!found)
        std::fprintf(stderr, "tobrin: %s lässt sich nicht laden: %s\n",
                     std::strcmp(module, "tobrin-window.so") == 0 ? "Das Fenster"
                                                                  : "Die Befehlszeile",
                     moduleFailureText(path, failure).c_str());
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Tobrin %d.%d.%d Build: %d\n", TOBRIN_VERSION_MAJOR, TOBRIN_VERSION_MINOR,
                    TOBRIN_VERSION_RELEASE, TOBRIN_VERSION_BUILD);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // With arguments the program works on the command line, without a window.
    if (argc > 1 && !isWindowOption(argv[1])) {
        using CliMain = int (*)(int, char**, int*);
        const auto cliMain =
            reinterpret_cast<CliMain>(moduleFunction("tobrin-cli.so", "tobrin_cli_main"));
        if (!cliMain)
            return 1;
        int handled = 0;
        const int rc = cliMain(argc, argv, &handled);
        if (handled)
            return rc;
    }

    using WindowMain = int (*)(int, char**);
    const auto windowMain =
        reinterpret_cast<WindowMain>(moduleFunction("tobrin-window.so", "tobrin_window_main"));
    return windowMain ? windowMain(argc, argv) : 1;
}
