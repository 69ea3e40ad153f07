#pragma once

#include <string>
#include <sys/types.h>

// Opening the program's own modules (the command line's and the window's). The program
// itself loads nothing else before it knows what it is asked to do, so none of this
// may need the toolkit.
namespace platform {

// Whether the file open at fd may be trusted like the program itself: a regular file
// that belongs to root, to the user running us or to the owner of the program (a build
// started with sudo), with none of refusedWriteBits set (S_IWOTH: no one else may write
// it; S_IWGRP too: nor may the members of its group).
bool trustedBesideProgram(int fd, mode_t refusedWriteBits);

// The folder of the running program, with a trailing slash; empty when the system does
// not tell.
std::string programFolder();

// Why a module could not be used, for the program to word.
struct ModuleFailure
{
    enum What
    {
        None,
        Unopened,  // error: errno of opening the file
        Untrusted, // not trustedBesideProgram
        Unloaded,  // detail: the dynamic loader's own text
    };
    What what = None;
    int error = 0;
    std::string detail;
};

// Opens a shared module of ours and finds the function name in it. The module stays
// loaded until the process ends. A module that is not trustedBesideProgram (everyone
// may write it) is refused. nullptr with failure set when anything fails.
void* moduleFunction(const std::string& path, const char* name, ModuleFailure& failure);

} // namespace platform
