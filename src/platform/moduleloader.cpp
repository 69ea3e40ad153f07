/*
 * Checks and loads files that lie beside the program without the toolkit. trustedBesideProgram
 * judges an open descriptor by its type, write bits and owner. moduleFunction opens a module,
 * passes its descriptor through that check, and loads the checked descriptor's /proc/self/fd path,
 * reporting each failure in a ModuleFailure. programFolder reads the executable's path to derive
 * its folder.
 */
#include "moduleloader.h"

#include "uniquefd.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool trustedBesideProgram(int fd, mode_t refusedWriteBits)
{
    struct stat st;
    // S_ISREG refuses directories, FIFOs and devices, and any refused write bit refuses the file
    // whoever owns it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & refusedWriteBits))
        return false;
    struct stat program;
    // The program's owner is looked up only when the file belongs neither to root nor to the
    // effective user.
    return st.st_uid == 0 || st.st_uid == ::geteuid() ||
           (::stat("/proc/self/exe", &program) == 0 && st.st_uid == program.st_uid);
}

std::string programFolder()
{
    char path[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0)
        return {};
    std::string folder(path, size_t(n));
    // Keeps everything through the last slash, so "/opt/app/bin/app" gives "/opt/app/bin/".
    folder.erase(folder.rfind('/') + 1);
    return folder;
}

void* moduleFunction(const std::string& path, const char* name, ModuleFailure& failure)
{
    // Only code that no one else could have put there.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        failure = {ModuleFailure::Unopened, errno, {}};
        return nullptr;
    }
    if (!trustedBesideProgram(fd.get(), S_IWOTH)) {
        failure = {ModuleFailure::Untrusted, 0, {}};
        return nullptr;
    }
    // Opened through the descriptor that was checked, so that the file cannot be
    // swapped in between.
    char opened[64];
    std::snprintf(opened, sizeof opened, "/proc/self/fd/%d", fd.get());
    // RTLD_NOW resolves every symbol at load time, so a module with unresolved symbols fails here
    // rather than later in a call.
    void* module = ::dlopen(opened, RTLD_NOW | RTLD_LOCAL);
    void* function = module ? ::dlsym(module, name) : nullptr;
    if (!function) {
        // dlerror reports the failure of either dlopen or dlsym, whichever returned null.
        const char* why = ::dlerror();
        failure = {ModuleFailure::Unloaded, 0, why ? why : ""};
    }
    return function;
}

} // namespace platform
