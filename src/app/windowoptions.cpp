/*
 * Tells whether a command-line argument is one of the window toolkit's own options, either alone
 * or followed by "=" and a value.
 */
#include "windowoptions.h"

#include <cstring>

bool isWindowOption(const char* arg)
{
    static const char* const options[] = {"-platform",      "-platformpluginpath",
                                          "-platformtheme", "-plugin",
                                          "-qmljsdebugger", "-qwindowgeometry",
                                          "-qwindowicon",   "-qwindowtitle",
                                          "-reverse",       "-session",
                                          "-style",         "-stylesheet",
                                          "-widgetcount",   "-geometry",
                                          "-display",       "-title",
                                          "-name",          "-fontengine",
                                          "-nograb",        "-dograb",
                                          "-sync",          "-visual",
                                          "-ncols",         "-cmap"};
    // Matches only the whole option or the option plus "=": "-platformpluginpath" does not match
    // "-platform", because the next character is 'p', and is found later by its own entry;
    // "-stylesheet" is told apart from "-style" in the same way.
    for (const char* option : options) {
        const size_t length = std::strlen(option);
        if (std::strncmp(arg, option, length) == 0 && (arg[length] == '\0' || arg[length] == '='))
            return true;
    }
    return false;
}
