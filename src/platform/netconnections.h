#pragma once

#include "desktopfailure.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The network shares Tobrin connected, under the drive names ("X:") the user gave
// them, and the shares gio has mounted. A drive name is only a name here: the share
// is mounted by gio where gio mounts it, and the name shows in the share's label.
//
// Tobrin's connections are kept in $XDG_CONFIG_HOME/Vetmark/netdrives, one
// "X:<tab>URL" line each. "Reconnect at logon" is an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/tobrin-netdrive-X.desktop, that runs gio mount at login.
namespace platform {

struct NetConnection
{
    QString drive; // "X:"
    QString url;   // smb://server/share, sftp://host/path, ...
};

// A share to show and to disconnect: a connection of Tobrin's or a share gio mounted,
// or (fuse set) another FUSE network mount of ours.
struct NetShare
{
    QString mountPoint;  // the share's mount folder, no trailing "/"
    QString path;        // the folder it opens: mountPoint, or the folder the URL names below it
    QString description; // "data auf srv" for smb, else the host
    QString drive;       // Tobrin's drive name for it, empty when Tobrin did not connect it
    QString url;         // the connection's URL; empty without a drive
    bool fuse = false;   // a FUSE mount outside gio's folder, unmounted with fusermount3
};

// What tells two connections apart: scheme, user (with the smb domain), host (letter
// case ignored), port (the scheme's default when none is given), the smb share and
// the path below it (trailing "/" ignored; for smb letter case ignored).
struct NetLocation
{
    QString scheme; // lower case; \\server\share is smb
    QString user;
    QString domain;
    QString host; // lower case
    int port = -1;
    QString share; // smb only
    QString path;  // below the share (smb) or the host, without a trailing "/"
    bool operator==(const NetLocation&) const = default;
};
NetLocation netLocation(const QString& url);
bool sameLocation(const QString& a, const QString& b);

// Where gio mounts shares: $XDG_RUNTIME_DIR/gvfs, else /run/user/UID/gvfs.
QString gvfsFolder();

// Tobrin's connections in the order they were made. Reading the record never fails:
// a missing or broken file gives no connections.
std::vector<NetConnection> netConnections();
// The record's text as connections: lines "X:<tab>URL" with a drive letter A to Z (in
// either case, the colon optional; read as "X:") and a URL without control characters;
// every other line is passed over.
std::vector<NetConnection> parseNetConnections(const QByteArray& text);

// The drive names to offer and the one to propose: every letter after the highest
// letter of Tobrin's connections (A: to Z: with none); when Z: is taken, the letters
// still free. The proposal is the first of them; empty when all 26 are taken.
struct DriveProposal
{
    QString proposed;
    std::vector<QString> offered;
};
DriveProposal proposeDrives(const std::vector<NetConnection>& connections);

// The shares below gvfsFolder(), sorted by folder name: for each folder one share per
// connection whose URL it belongs to (with the connection's drive name, opening the
// folder the URL names), or one without a drive when none does.
std::vector<NetShare> gvfsShares();

// The network volumes that can be disconnected: gvfsShares() and the FUSE mounts of
// network file systems (sshfs, ...) that belong to us (mountinfo's user_id).
std::vector<NetShare> disconnectableShares();

// Whether a gvfs folder name ("smb-share:server=srv,share=data",
// "sftp:host=h,port=2222,user=u") belongs to url: same kind, host (letter case
// ignored), port, user (and the smb domain where both name one) and, for smb, share.
bool gvfsNameMatches(const QString& folderName, const QString& url);

// The folder below the gvfs mount folder named by url: its path after the host (after
// the share for smb, after the mount prefix for dav), without a leading "/"; empty for
// the share's root.
QString pathBelowShare(const QString& folderName, const QString& url);

// The gvfs folder below gvfsFolder() that url belongs to, empty when none is mounted.
QString mountedFolderFor(const QString& url);

// A readable name for the gvfs folder name of a share, fit for a file name on any file
// system: the drive name of Tobrin's connection of it with "_" for the ":" and the
// share's description ("S_ 127.0.0.1", "X_ data auf srv"), else the description alone.
// Characters FAT and SMB refuse become "_". Empty for a name that is no gvfs share.
QString readableShareName(const QString& folderName);

// The URL of a folder below gvfsFolder(): .../smb-share:server=srv,share=data/dir gives
// smb://srv/data/dir, .../sftp:host=h,user=u/x gives sftp://u@h/x. Any other path is
// returned as it is.
QString shareUrlForFolder(const QString& path);

// What the desktop shows of an autostart entry in its list of programs started at
// login, given by the caller: %1 in name stands for the drive name ("X:"), %1 in
// comment for the URL.
struct AutostartTexts
{
    QString name;
    QString comment;
};

// The autostart entry that mounts url again at login. The text is empty for a URL
// that no entry can hold (one with control characters).
QString autostartEntryPath(const QString& drive);
QString autostartEntryText(const QString& drive, const QString& url, const AutostartTexts& texts);

// Why connecting url under drive cannot be done as asked; no failure when it can.
// Refused are a drive name other than a letter A to Z (with or without ":";
// InvalidDriveName), no drive name when the share is to be reconnected at logon
// (ReconnectNeedsDrive), a path holding a line break or another control character (it
// would add lines to the record and to the autostart entry; ControlCharacterInPath),
// and with reconnect an autostart folder that is a symbolic link
// (AutostartFolderIsLink).
DesktopFailure connectionProblem(const QString& drive, const QString& url, bool reconnect);

// Records url under drive as mountShare would after a successful mount, for a share
// that is mounted already (browsed to, or mounted by the desktop): no mount is tried.
// False with connectionProblem's failure, or RecordNotSaved when the record cannot be
// written.
bool recordConnection(const QString& drive, const QString& url, bool reconnect,
                      const AutostartTexts& texts, DesktopFailure* error = nullptr);

// Mounts url (a \\server\share path is made an smb:// URL) with gio and records it
// under drive; an older connection of that drive name, or of the same location, is
// replaced. A share that is mounted already is only recorded. With reconnect the
// autostart entry is written (never through a symbolic link: a link of its name is
// replaced, a linked autostart folder is refused), else an older one of the drive is
// removed. False with connectionProblem's failure before anything runs, or with gio's
// when the mount fails; then nothing is recorded.
bool connectShare(const QString& drive, const QString& url, bool reconnect,
                  const AutostartTexts& texts, DesktopFailure* error = nullptr);

// Disconnects share: forgets Tobrin's connection of its drive together with that
// drive's autostart entry (no other), and unmounts the share unless another of
// Tobrin's connections still uses its mount (gio mount -u; fusermount3 -u for a FUSE
// mount). False with the unmounting program's failure when it fails; the record stays
// then.
bool disconnectShare(const NetShare& share, DesktopFailure* error = nullptr);

} // namespace platform
