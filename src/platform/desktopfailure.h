#pragma once

#include <QMetaType>
#include <QString>

// Why the desktop did not do what was asked: opening a file or a help page, starting a
// program or a tool (gio, fusermount, secret-tool), the keyring, or the record of
// Tobrin's network connections. A code with what the sentence names; the layers above
// word it (desktopFailureText), nothing here talks to the user.
namespace platform {

struct DesktopFailure
{
    enum Code
    {
        None,                    // nothing failed
        NoFileGiven,             // an empty path to open
        NoProgramGiven,          // an empty program to start
        ProgramMissing,          // subject: the program's name, not on PATH
        NotFound,                // subject: a path or program that is not there
        HelpPageMissing,         // subject: the help page's path
        OpenFailed,              // subject: what to open; value: errno of starting xdg-open
        OpenerExited,            // subject: what to open; value: xdg-open's exit code
        OpenerKilled,            // subject: what to open; value: the signal
        StartFailed,             // subject: program; detail: the system's reason, else value: errno
        TimedOut,                // subject: program; value: the seconds waited
        ToolFailed,              // subject: the command line; value: its exit code, nothing said
        ToolMessage,             // detail: the program's own message (gio's, secret-tool's)
        EntryWithoutProgram,     // a Send To entry whose command names no program
        NotAnApplication,        // subject: a desktop entry that is unreadable or no application
        KeyringNotAnswering,     // secret-tool did not end in time
        KeyringRefused,          // secret-tool failed without a word
        ShareFolderNotAnswering, // subject: the mounted share's folder; value: errno
        MountCancelled,          // the user stopped the mount
        InvalidDriveName,        // subject: the drive name given
        ReconnectNeedsDrive,     // reconnect at logon without a drive name
        ControlCharacterInPath,  // a line break or another control character in a share's path
        AutostartFolderIsLink,   // subject: the autostart folder
        RecordNotSaved,          // subject: the file of the connections
    };
    DesktopFailure() = default;
    DesktopFailure(Code code, const QString& subject = {}, int value = 0,
                   const QString& detail = {})
        : code(code), subject(subject), value(value), detail(detail)
    {
    }

    bool failed() const { return code != None; }

    Code code = None;
    QString subject;
    int value = 0;
    QString detail;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::DesktopFailure)
