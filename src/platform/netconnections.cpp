/*
 * Keeps a per-user record binding drive letters to network URLs and relates it to the gvfs mount
 * folders named "kind:key=value,...". netLocation splits a URL into scheme, user, domain, host,
 * port, share and path, and gvfsNameMatches compares those with the fields of a folder name, so a
 * recorded URL finds its mount. The record is read anew on each call through netConnections and
 * rewritten whole by saveConnections. connectShare mounts when no folder matches and then calls
 * recordConnection, which rewrites the record and the drive's autostart entry; disconnectShare
 * unmounts only when no other drive still uses the mount.
 */
#include "platform/netconnections.h"

#include "platform/desktop.h"
#include "platform/desktopentry.h"
#include "platform/filesystem.h"
#include "platform/volumes.h"
#include "platform/wholefile.h"

#include <QHash>
#include <QUrl>
#include <algorithm>
#include <unistd.h>

namespace platform {

namespace {

QString recordPath()
{
    return configHome() + QStringLiteral("/Vetmark/netdrives");
}

bool saveConnections(const std::vector<NetConnection>& connections)
{
    QByteArray text;
    for (const NetConnection& c : connections)
        text += c.drive.toUtf8() + '\t' + c.url.toUtf8() + '\n';
    // The folder is created first because the atomic write cannot create it.
    makePath(configHome() + QStringLiteral("/Vetmark"));
    return writeFileAtomically(recordPath(), text);
}

// "X:" for a letter; the letter of a drive name, 0 when it is none.
char driveLetter(const QString& drive)
{
    // Accepts "e", "E" or "e:" in any case; "EF", "E;" and "" give 0.
    if (drive.size() < 1 || drive.size() > 2 || (drive.size() == 2 && drive[1] != QLatin1Char(':')))
        return 0;
    const char c = char(drive[0].toUpper().toLatin1());
    return c >= 'A' && c <= 'Z' ? c : 0;
}

QString driveName(char letter)
{
    return QString(QLatin1Char(letter)) + QLatin1Char(':');
}

QString autostartFolder()
{
    return configHome() + QStringLiteral("/autostart");
}

// Runs "gio mount URL" at login, hidden from menus; texts.name receives the drive and
// texts.comment the URL through their %1.
DesktopEntry autostartEntry(const QString& drive, const QString& url, const AutostartTexts& texts)
{
    DesktopEntry entry;
    entry.name = texts.name.arg(drive);
    entry.comment = texts.comment.arg(url);
    entry.exec = QStringLiteral("gio");
    entry.arguments = {QStringLiteral("mount"), url};
    entry.moreKeys = {{QStringLiteral("NoDisplay"), QStringLiteral("true")},
                      {QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true")}};
    return entry;
}

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The value of key in a gvfs folder name's "key=value,key=value" part.
QString gvfsField(const QString& folderName, const QString& key)
{
    // With no colon, indexOf gives -1 and the whole name is split. Keys match by "key=" prefix, so
    // "share" does not match "shares=". Example: "smb-share:server=nas,share=docs" with key
    // "share" gives "docs", percent-decoded.
    const qsizetype colon = folderName.indexOf(QLatin1Char(':'));
    const QStringList fields = folderName.mid(colon + 1).split(QLatin1Char(','));
    for (const QString& f : fields)
        if (f.startsWith(key + QLatin1Char('=')))
            return QUrl::fromPercentEncoding(f.mid(key.size() + 1).toUtf8());
    return QString();
}

int defaultPort(const QString& scheme)
{
    static const QHash<QString, int> ports = {
        {QStringLiteral("sftp"), 22},  {QStringLiteral("ssh"), 22},  {QStringLiteral("ftp"), 21},
        {QStringLiteral("ftps"), 990}, {QStringLiteral("smb"), 445}, {QStringLiteral("dav"), 80},
        {QStringLiteral("davs"), 443}, {QStringLiteral("afp"), 548}, {QStringLiteral("nfs"), 2049},
    };
    return ports.value(scheme, -1);
}

QString trimSlashes(QString path)
{
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The scheme a gvfs folder name stands for: "smb-share" is smb, "dav" with ssl=true davs.
QString gvfsScheme(const QString& folderName)
{
    const qsizetype colon = folderName.indexOf(QLatin1Char(':'));
    // A name with no kind before a colon has no scheme; callers treat it as no gvfs share.
    if (colon <= 0)
        return QString();
    const QString kind = folderName.left(colon);
    if (kind == QLatin1String("smb-share"))
        return QStringLiteral("smb");
    if (kind == QLatin1String("dav") &&
        gvfsField(folderName, QStringLiteral("ssl")) == QLatin1String("true"))
        return QStringLiteral("davs");
    // Other kinds such as "sftp" or "ftp" are already scheme names.
    return kind;
}

// Characters a FAT or SMB file name cannot hold, and control characters, as "_".
QString portableName(const QString& name)
{
    QString out = name;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || QStringLiteral("<>:\"/\\|?*").contains(c))
            c = QLatin1Char('_');
    // Names that end in "." or " " lose those characters, and a name of only such characters
    // becomes empty, which readableShareName turns into "_".
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

QString shareDescription(const QString& folderName)
{
    QString description;
    // smb folders read as "docs auf nas", others as their host.
    if (folderName.startsWith(QLatin1String("smb-share:")))
        description = gvfsField(folderName, QStringLiteral("share")) + QStringLiteral(" auf ") +
                      gvfsField(folderName, QStringLiteral("server"));
    else
        description = gvfsField(folderName, QStringLiteral("host"));
    // When the fields are missing the text is empty or just " auf ", and the raw folder name is
    // used.
    if (description.isEmpty() || description == QLatin1String(" auf "))
        description = folderName;
    return description;
}

} // namespace

NetLocation netLocation(const QString& url)
{
    const QUrl u(uncToUrl(url.trimmed()));
    NetLocation l;
    // Scheme and host are lowercased here, so later comparisons ignore their case.
    l.scheme = u.scheme().toLower();
    l.host = u.host().toLower();
    l.user = u.userName(QUrl::FullyDecoded);
    if (l.scheme == QLatin1String("smb")) {
        // smb://DOMAIN;user@server/share
        const qsizetype semicolon = l.user.indexOf(QLatin1Char(';'));
        if (semicolon >= 0) {
            l.domain = l.user.left(semicolon);
            l.user = l.user.mid(semicolon + 1);
        }
    }
    l.port = u.port(defaultPort(l.scheme));
    l.path = trimSlashes(u.path(QUrl::FullyDecoded));
    if (l.scheme == QLatin1String("smb")) {
        // For smb the first path segment is the share: path "docs/a/b" gives share "docs" and path
        // "a/b".
        l.share = l.path.section(QLatin1Char('/'), 0, 0);
        l.path = trimSlashes(l.path.section(QLatin1Char('/'), 1));
    }
    return l;
}

bool sameLocation(const QString& a, const QString& b)
{
    const NetLocation x = netLocation(a), y = netLocation(b);
    // Only smb paths compare without case; the user always compares exactly, the domain and share
    // without case.
    const Qt::CaseSensitivity pathCase =
        x.scheme == QLatin1String("smb") ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return x.scheme == y.scheme && x.user == y.user &&
           x.domain.compare(y.domain, Qt::CaseInsensitive) == 0 && x.host == y.host &&
           x.port == y.port && x.share.compare(y.share, Qt::CaseInsensitive) == 0 &&
           x.path.compare(y.path, pathCase) == 0;
}

QString gvfsFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR counts only when absolute; otherwise the usual /run/user/<uid>/gvfs is built
    // from the real uid.
    if (runtime.startsWith('/'))
        return withoutTrailingSlash(QString::fromLocal8Bit(runtime)) + QStringLiteral("/gvfs");
    return QStringLiteral("/run/user/%1/gvfs").arg(::getuid());
}

std::vector<NetConnection> parseNetConnections(const QByteArray& text)
{
    std::vector<NetConnection> out;
    for (const QByteArray& line : text.split('\n')) {
        // The URL is everything after the first tab. Lines without a tab, without a valid letter
        // or with an empty URL are dropped; a lowercase "e" is read as "E:".
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            continue;
        const char letter = driveLetter(QString::fromUtf8(line.left(tab)));
        NetConnection c{driveName(letter), QString::fromUtf8(line.mid(tab + 1))};
        // Never written so: a URL with a control character is nothing we connected.
        if (letter && !c.url.isEmpty() && !hasControlCharacter(c.url))
            out.push_back(c);
    }
    return out;
}

std::vector<NetConnection> netConnections()
{
    QByteArray text;
    // A missing or unreadable record means no connections.
    if (!readWholeFile(recordPath(), text))
        return {};
    return parseNetConnections(text);
}

DriveProposal proposeDrives(const std::vector<NetConnection>& connections)
{
    // Letters after the highest used one are offered; only when Z is taken are all unused letters
    // offered. Example: E and G used gives H..Z with H proposed (F is not offered); C and Z used
    // gives A, B, D..Y; nothing used gives A..Z.
    bool used[26] = {};
    char highest = 0;
    for (const NetConnection& c : connections)
        if (const char l = driveLetter(c.drive)) {
            used[l - 'A'] = true;
            highest = std::max(highest, l);
        }
    DriveProposal p;
    if (highest < 'Z') {
        for (char l = highest ? char(highest + 1) : 'A'; l <= 'Z'; ++l)
            p.offered.push_back(driveName(l));
    } else {
        for (char l = 'A'; l <= 'Z'; ++l)
            if (!used[l - 'A'])
                p.offered.push_back(driveName(l));
    }
    // With all 26 letters taken, nothing is offered and proposed stays empty.
    if (!p.offered.empty())
        p.proposed = p.offered.front();
    return p;
}

bool gvfsNameMatches(const QString& folderName, const QString& url)
{
    const NetLocation want = netLocation(url);
    // Both scheme and host must be present; the scheme is compared after gvfsScheme maps smb-share
    // and dav with ssl.
    if (want.scheme.isEmpty() || want.host.isEmpty() || gvfsScheme(folderName) != want.scheme)
        return false;
    const bool smb = want.scheme == QLatin1String("smb");
    const QString host =
        gvfsField(folderName, smb ? QStringLiteral("server") : QStringLiteral("host"));
    if (host.compare(want.host, Qt::CaseInsensitive) != 0)
        return false;
    const QString portText = gvfsField(folderName, QStringLiteral("port"));
    bool numeric = false;
    // A folder without a port field stands for the default port; a non-numeric port never matches.
    const int port = portText.isEmpty() ? defaultPort(want.scheme) : portText.toInt(&numeric);
    if ((!portText.isEmpty() && !numeric) || port != want.port)
        return false;
    // An absent field reads as empty, so a URL without a user matches only a folder without one.
    if (gvfsField(folderName, QStringLiteral("user")) != want.user)
        return false;
    if (smb) {
        const QString domain = gvfsField(folderName, QStringLiteral("domain"));
        // The domain is compared only when both sides give one.
        if (!domain.isEmpty() && !want.domain.isEmpty() &&
            domain.compare(want.domain, Qt::CaseInsensitive) != 0)
            return false;
        return gvfsField(folderName, QStringLiteral("share"))
                   .compare(want.share, Qt::CaseInsensitive) == 0;
    }
    if (want.scheme == QLatin1String("dav") || want.scheme == QLatin1String("davs")) {
        const QString prefix = trimSlashes(gvfsField(folderName, QStringLiteral("prefix")));
        // Prefix "a" matches path "a" and "a/b" but not "ab"; an empty prefix matches every path.
        return prefix.isEmpty() || want.path == prefix ||
               want.path.startsWith(prefix + QLatin1Char('/'));
    }
    // Other schemes match on host, port and user alone, so different paths on one server map to
    // the same folder.
    return true;
}

QString pathBelowShare(const QString& folderName, const QString& url)
{
    const NetLocation l = netLocation(url);
    if (l.scheme == QLatin1String("dav") || l.scheme == QLatin1String("davs")) {
        const QString prefix = trimSlashes(gvfsField(folderName, QStringLiteral("prefix")));
        // Prefix "dav" and path "dav/x/y" give "x/y"; smb paths are already below the share.
        if (!prefix.isEmpty())
            return trimSlashes(l.path.mid(prefix.size()));
    }
    return l.path;
}

QString mountedFolderFor(const QString& url)
{
    const QString dir = gvfsFolder();
    std::vector<FileInfo> entries;
    if (!listDirectory(dir + QLatin1Char('/'), entries))
        return QString();
    // Entries without a colon are not gvfs mounts. The first matching entry wins.
    for (const FileInfo& e : entries)
        if (e.name.contains(QLatin1Char(':')) && gvfsNameMatches(e.name, url))
            return dir + QLatin1Char('/') + e.name;
    return QString();
}

std::vector<NetShare> gvfsShares()
{
    std::vector<NetShare> out;
    const QString dir = gvfsFolder();
    std::vector<FileInfo> entries;
    if (!listDirectory(dir + QLatin1Char('/'), entries))
        return out;
    const std::vector<NetConnection> connections = netConnections();
    // Sorting by name keeps the listing in a stable order.
    std::sort(entries.begin(), entries.end(),
              [](const FileInfo& a, const FileInfo& b) { return a.name < b.name; });
    for (const FileInfo& e : entries) {
        if (!e.isDir() || !e.name.contains(QLatin1Char(':')))
            continue;
        NetShare s;
        s.mountPoint = dir + QLatin1Char('/') + e.name;
        s.path = s.mountPoint;
        s.description = shareDescription(e.name);
        bool claimed = false;
        // A mount matched by several connections appears once for each drive, its path extended by
        // the part below the share; an unmatched mount appears once without a drive.
        for (const NetConnection& c : connections) {
            if (!gvfsNameMatches(e.name, c.url))
                continue;
            NetShare mine = s;
            mine.drive = c.drive;
            mine.url = c.url;
            const QString below = pathBelowShare(e.name, c.url);
            if (!below.isEmpty())
                mine.path += QLatin1Char('/') + below;
            out.push_back(mine);
            claimed = true;
        }
        if (!claimed)
            out.push_back(s);
    }
    return out;
}

std::vector<NetShare> disconnectableShares()
{
    std::vector<NetShare> out = gvfsShares();
    const QString gvfs = gvfsFolder();
    for (const Volume& v : listVolumes()) {
        // Added are only network volumes of a fuse type owned by the real user, other than the
        // gvfs folder itself. They carry no drive, and disconnectShare unmounts them through
        // unmountFuse.
        if (v.type != DriveType::Network || v.mountPoint == gvfs ||
            !v.fsType.startsWith(QLatin1String("fuse")) || v.ownerUid != qint64(::getuid()))
            continue;
        NetShare s;
        s.mountPoint = v.mountPoint;
        s.path = v.mountPoint;
        s.description = v.label;
        s.fuse = true;
        out.push_back(s);
    }
    return out;
}

QString readableShareName(const QString& folderName)
{
    // Only gvfs folder names get a readable name; others give an empty string.
    if (gvfsScheme(folderName).isEmpty())
        return QString();
    QString drive;
    for (const NetConnection& c : netConnections())
        if (gvfsNameMatches(folderName, c.url)) {
            // ":" cannot stand in a portable name, so drive E gives "E_ docs auf nas".
            drive = c.drive.left(1) + QStringLiteral("_ ");
            break;
        }
    const QString name = portableName(drive + shareDescription(folderName));
    return name.isEmpty() ? QStringLiteral("_") : name;
}

QString shareUrlForFolder(const QString& path)
{
    const QString base = gvfsFolder() + QLatin1Char('/');
    // Paths outside the gvfs folder are returned unchanged.
    if (!path.startsWith(base))
        return path;
    const QString rest = path.mid(base.size());
    const QString name = rest.section(QLatin1Char('/'), 0, 0);
    const QString below = withoutTrailingSlash(rest.section(QLatin1Char('/'), 1));
    const QString scheme = gvfsScheme(name);
    if (scheme.isEmpty())
        return path;
    // Everything that tells the mount apart goes into the URL: user, domain, port.
    const QString user = gvfsField(name, QStringLiteral("user"));
    const QString domain = gvfsField(name, QStringLiteral("domain"));
    const QString port = gvfsField(name, QStringLiteral("port"));
    QString url = scheme + QStringLiteral("://");
    if (!user.isEmpty())
        url += (scheme == QLatin1String("smb") && !domain.isEmpty() ? domain + QLatin1Char(';')
                                                                    : QString()) +
               user + QLatin1Char('@');
    if (scheme == QLatin1String("smb")) {
        url += gvfsField(name, QStringLiteral("server")) +
               (port.isEmpty() ? QString() : QLatin1Char(':') + port) + QLatin1Char('/') +
               gvfsField(name, QStringLiteral("share"));
    } else {
        url += gvfsField(name, QStringLiteral("host")) +
               (port.isEmpty() ? QString() : QLatin1Char(':') + port) +
               withoutTrailingSlash(gvfsField(name, QStringLiteral("prefix")));
    }
    return below.isEmpty() ? url : url + QLatin1Char('/') + below;
}

QString autostartEntryPath(const QString& drive)
{
    // Drive E gives ".../autostart/tobrin-netdrive-E.desktop"; a name that is no drive letter
    // gives "_" in its place.
    return configHome() + QStringLiteral("/autostart/tobrin-netdrive-") +
           QString(QLatin1Char(driveLetter(drive) ? driveLetter(drive) : '_')) +
           QStringLiteral(".desktop");
}

QString autostartEntryText(const QString& drive, const QString& url, const AutostartTexts& texts)
{
    return desktopEntryText(autostartEntry(drive, url, texts));
}

DesktopFailure connectionProblem(const QString& drive, const QString& url, bool reconnect)
{
    // The checks run in this order and the first failure is returned. An empty drive is allowed
    // only without reconnect.
    if (!drive.isEmpty() && !driveLetter(drive))
        return {DesktopFailure::InvalidDriveName, drive};
    if (drive.isEmpty() && reconnect)
        return {DesktopFailure::ReconnectNeedsDrive};
    if (hasControlCharacter(url.trimmed()))
        return {DesktopFailure::ControlCharacterInPath};
    FileInfo folder;
    // lstat reports the folder itself, so a symbolic link in its place is refused before an entry
    // could be written through it.
    if (reconnect && lstatPath(autostartFolder(), folder) && folder.isLink)
        return {DesktopFailure::AutostartFolderIsLink, autostartFolder()};
    return {};
}

bool recordConnection(const QString& drive, const QString& url, bool reconnect,
                      const AutostartTexts& texts, DesktopFailure* error)
{
    const DesktopFailure problem = connectionProblem(drive, url, reconnect);
    if (problem.failed()) {
        if (error)
            *error = problem;
        return false;
    }
    const char letter = driveLetter(drive);
    // Without a drive there is nothing to record, and this counts as success.
    if (!letter)
        return true;
    const QString target = uncToUrl(url.trimmed());
    const QString name = driveName(letter);
    std::vector<NetConnection> connections = netConnections();
    // One drive per location: connecting a location again moves it to the new drive.
    for (const NetConnection& c : connections)
        if (c.drive != name && sameLocation(c.url, target))
            removeFile(autostartEntryPath(c.drive));
    std::erase_if(connections, [&](const NetConnection& c) {
        return c.drive == name || sameLocation(c.url, target);
    });
    connections.push_back({name, target});
    // A failed save leaves the autostart entries untouched, although the entries of other drives
    // for the same location are already gone.
    if (!saveConnections(connections)) {
        if (error)
            *error = {DesktopFailure::RecordNotSaved, recordPath()};
        return false;
    }
    const QString entry = autostartEntryPath(name);
    // Without reconnect, a stale entry left from an earlier reconnect for this drive is removed.
    if (reconnect) {
        makePath(autostartFolder());
        writeDesktopEntry(entry, autostartEntry(name, target, texts), EntryFolder::NoLink);
    } else {
        removeFile(entry);
    }
    return true;
}

bool connectShare(const QString& drive, const QString& url, bool reconnect,
                  const AutostartTexts& texts, DesktopFailure* error)
{
    const DesktopFailure problem = connectionProblem(drive, url, reconnect);
    if (problem.failed()) {
        if (error)
            *error = problem;
        return false;
    }
    const QString target = uncToUrl(url.trimmed());
    // A share the desktop (or an earlier connection) mounted is only given the drive.
    if (mountedFolderFor(target).isEmpty() && !mountNetworkShare(target, error))
        return false;
    return recordConnection(drive, target, reconnect, texts, error);
}

bool disconnectShare(const NetShare& share, DesktopFailure* error)
{
    // Fuse shares are only unmounted; the record is not touched.
    if (share.fuse)
        return unmountFuse(share.mountPoint, error);
    const QString folderName = fileName(share.mountPoint);
    std::vector<NetConnection> connections = netConnections();
    // When another drive's URL matches the same folder, the mount stays and only this drive's
    // record is removed.
    const bool stillUsed =
        std::any_of(connections.begin(), connections.end(), [&](const NetConnection& c) {
            return c.drive != share.drive && gvfsNameMatches(folderName, c.url);
        });
    if (!stillUsed) {
        if (!unmountNetworkShare(share.mountPoint, error))
            return false;
        // gvfs takes the folder away a moment after gio returned.
        for (int i = 0; i < 40 && exists(share.mountPoint); ++i)
            ::usleep(50000);
    }
    if (share.drive.isEmpty())
        return true;
    const auto gone =
        std::remove_if(connections.begin(), connections.end(),
                       [&](const NetConnection& c) { return c.drive == share.drive; });
    // The record and entry are rewritten only when a line for this drive was found.
    if (gone != connections.end()) {
        connections.erase(gone, connections.end());
        saveConnections(connections);
        removeFile(autostartEntryPath(share.drive));
    }
    return true;
}

} // namespace platform
