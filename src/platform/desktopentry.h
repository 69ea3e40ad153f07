#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Shortcuts on a freedesktop desktop: .desktop entry files as menus, desktops and file
// managers read them.
namespace platform {

struct DesktopEntry
{
    QString type = QStringLiteral("Application"); // "Application" or "Link"
    QString name;
    QString comment;       // left out when empty
    QString exec;          // an Application's program, one argument, quoted here as needed
    QString workingDir;    // Path=, left out when empty
    QString url;           // a Link's target URL
    QString icon;          // Icon=: a theme icon name or an absolute file; left out when empty
    QString categories;    // Categories=, ";"-terminated menu categories; left out when empty
    QStringList arguments; // further Exec arguments after the program, each quoted as needed
    // Further keys in this order ("NoDisplay", "true"); a key holds letters, digits and
    // "-" only.
    std::vector<std::pair<QString, QString>> moreKeys;
};

// The program as the single argument of an Exec key, before the key's own escapes: a
// "%" doubled (it starts field codes), and in double quotes with \ " ` $ escaped when
// the text holds a character that the key reserves (blanks, quotes, shell specials).
QString desktopExecArgument(const QString& program);

// The file's text. Values are escaped as string values need it (\\, \n, \t, \r, a
// leading blank as \s), so that no value can add a line or a key of its own. Empty
// when the entry cannot be written as a valid file: a value holding bytes that are not
// UTF-8 or control characters other than line breaks and tabs, a program or Exec
// argument holding any control character, or a key name that is not one.
QString desktopEntryText(const DesktopEntry& entry);

// Whether the desktop folder may be reached through a symbolic link (a user's desktop
// folder often is one), or the link is refused (ELOOP) for a folder whose entries run
// programs by themselves, such as autostart.
enum class EntryFolder
{
    MayBeLink,
    NoLink,
};

// Writes the entry to path, replacing a file of that name at once, never partly: the
// text goes into a new file beside it, which is renamed onto path. A symbolic link of
// that name is replaced itself, its target is neither written nor changed. The mode is
// 0755, which desktops ask of launchers they are to trust. False when it cannot be
// written, errno telling why (EILSEQ for an entry that has no valid text).
bool writeDesktopEntry(const QString& path, const DesktopEntry& entry,
                       EntryFolder folder = EntryFolder::MayBeLink);

// Creates a new entry file in folder: name + ".desktop", or where anything of that
// name is there already (a file, a link, even a dangling one) the first free of
// name + " (2).desktop", " (3)" and so on. Nothing there is replaced or followed; the
// file gets mode 0755. Its path in created. False when it cannot be written, errno
// telling why (EILSEQ for an entry that has no valid text, EINVAL for a name with "/").
bool createDesktopEntry(const QString& folder, const QString& name, const DesktopEntry& entry,
                        QString* created = nullptr);

} // namespace platform
