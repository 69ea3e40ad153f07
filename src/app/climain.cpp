#include "climain.h"

#include "commandline.h"
#include "platform/filecopy.h"

extern "C" Q_DECL_EXPORT int tobrin_cli_main(int argc, char** argv, int* handled)
{
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.append(QByteArray(argv[i]));
    *handled = commandLineHandles(args);
    if (!*handled)
        return 0;
    // The copies the command line makes run in this module; its cleanup of named
    // temporaries is the one that must answer the signals. (When the window starts
    // instead, the window's module installs its own.)
    platform::installTemporaryCleanup();
    bool ran = false;
    return runCommandLine(args, CommandLineIo{}, ran);
}
