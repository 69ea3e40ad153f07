#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

// The command-line front end: the search and the transfer without a window, on the same
// engines as the window.
//
//   tobrin search [-0] DIR MASK
//   tobrin transfer [--move] [--no-overwrite] [--ignore-attributes] [--keep-structure] [--jobs N]
//                   [-0] [--failed FILE] TARGET_DIR
//   tobrin undo
//   tobrin --version
//   tobrin --help
//
// A transfer keeps the journal that undo reads (see core/transferundo.h).
//
// Exit codes: 0 all done (for undo also: there was nothing to undo); 1 some files failed,
// the transfer was stopped (SIGINT) or undo left files alone; 2 the
// command was refused (usage error, empty list, not enough space, TARGET_DIR not a
// directory), with the refusal on standard error. Paths are bytes on both sides: they
// are decoded losslessly and written back as the same bytes.

// Whether the arguments are a command of the command line: not none, and not only the
// toolkit's own window options, which start the window.
bool commandLineHandles(const QList<QByteArray>& args);

// Runs the command line when there are arguments. handled is false when there are none
// (or only the toolkit's own window options): then the window starts.
int runCommandLine(int argc, char** argv, bool& handled);

// Where the command line reads and writes, and a call after each transferred or failed
// file (after the interrupt flag could have been raised), for tests.
struct CommandLineIo
{
    int in = 0;
    int out = 1;
    int err = 2;
    std::function<void()> afterFile;
};

// The same with the arguments after the program name.
int runCommandLine(const QList<QByteArray>& args, const CommandLineIo& io, bool& handled);
