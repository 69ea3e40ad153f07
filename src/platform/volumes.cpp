/*
 * Reads /proc/self/mountinfo and turns it into the Volume list of the computer level.
 * parseMountTable splits each mountinfo line into a Volume and decodes the escaped fields.
 * parseMountInfo keeps only the topmost mount per mount point, drops unwanted mounts and sorts
 * with "/" first. listVolumes and volumeForPath then pass the result through refine, which adds
 * what only the running system knows: labels from /dev/disk/by-label and the removable flag from
 * sysfs. Paths are handled as raw bytes toward the kernel and as QString for callers, converted by
 * encodeName and decodeName.
 */
#include "volumes.h"

#include "desktop.h"
#include "filesystem.h"
#include "namecodec.h"
#include "uniquefd.h"
#include "wholefile.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

// Returns an empty array when realpath fails, for example on a missing path or a dangling link.
// Callers read that as "no device".
QByteArray canonical(const QByteArray& path)
{
    char buf[PATH_MAX];
    if (!::realpath(path.constData(), buf))
        return QByteArray();
    return QByteArray(buf);
}

// mountinfo writes blank, tab, newline and backslash as \ooo.
QByteArray unescapeOctal(const QByteArray& field)
{
    if (!field.contains('\\'))
        return field;
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A backslash needs three more bytes after it. A shorter tail is copied literally.
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], d = field[i + 3];
            // Only a first digit of 0-3 is accepted, so the value fits in one byte. Example:
            // "\040" gives (0<<6)|(4<<3)|0 = 32, which is a blank.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out.append(char(((a - '0') << 6) | ((b - '0') << 3) | (d - '0')));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// udev writes blanks and other unsafe bytes of a label as \xHH.
QByteArray unescapeHex(const QByteArray& name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Example: "MY\x20STICK" becomes "MY STICK". A backslash whose two following bytes are not
        // hex is kept as it is.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            bool ok = false;
            const int byte = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 3;
                continue;
            }
        }
        out.append(name[i]);
    }
    return out;
}

// Compares whole components, so "/media" holds "/media/usb" but not "/mediafiles". With base "/"
// only "/" itself matches, because path[1] would have to be '/'; that is why mountForPath treats
// the root separately.
bool isAtOrBelow(const QString& path, const QString& base)
{
    return path == base || (path.startsWith(base) && path.size() > base.size() &&
                            path[base.size()] == QLatin1Char('/'));
}

bool isPseudoFsType(const QString& t)
{
    static const QStringList types = {
        QStringLiteral("proc"),        QStringLiteral("sysfs"),         QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),     QStringLiteral("devpts"),        QStringLiteral("devtmpfs"),
        QStringLiteral("securityfs"),  QStringLiteral("debugfs"),       QStringLiteral("tracefs"),
        QStringLiteral("pstore"),      QStringLiteral("bpf"),           QStringLiteral("configfs"),
        QStringLiteral("fusectl"),     QStringLiteral("mqueue"),        QStringLiteral("hugetlbfs"),
        QStringLiteral("autofs"),      QStringLiteral("binfmt_misc"),   QStringLiteral("efivarfs"),
        QStringLiteral("selinuxfs"),   QStringLiteral("rpc_pipefs"),    QStringLiteral("nsfs"),
        QStringLiteral("fuse.portal"), QStringLiteral("fuse.snapfuse"),
    };
    return types.contains(t);
}

bool hasDevice(const QString& device)
{
    return !device.isEmpty() && device != QLatin1String("none");
}

// The drive type from what mountinfo says; listVolumes refines Fixed by sysfs.
DriveType classify(const Volume& v)
{
    if (isNetworkFsType(v.fsType))
        return DriveType::Network;
    if (v.fsType == QLatin1String("iso9660") || v.fsType == QLatin1String("udf") ||
        v.device.startsWith(QLatin1String("/dev/sr")))
        return DriveType::CDROM;
    if (v.fsType == QLatin1String("tmpfs") || v.fsType == QLatin1String("ramfs"))
        return DriveType::RAM;
    if (isAtOrBelow(v.mountPoint, QStringLiteral("/media")) ||
        isAtOrBelow(v.mountPoint, QStringLiteral("/run/media")))
        return DriveType::Removable;
    if (v.device.startsWith(QLatin1String("/dev/")))
        return DriveType::Fixed;
    return DriveType::Unknown;
}

QString fallbackLabel(const Volume& v)
{
    // Sources that are empty or "none" name no device, so the file system type becomes the label.
    return hasDevice(v.device) ? v.device : v.fsType;
}

bool isWanted(const Volume& v, const QString& home)
{
    // The root is kept even when its type would fail the checks below.
    if (v.mountPoint == QLatin1String("/"))
        return true;
    if (isPseudoFsType(v.fsType))
        return false;
    // These paths are tested before the network check, so a network file system mounted below
    // /proc, /sys or /dev is still dropped.
    for (const char* system : {"/proc", "/sys", "/dev"}) {
        if (isAtOrBelow(v.mountPoint, QLatin1String(system)))
            return false;
    }
    if (isNetworkFsType(v.fsType))
        return true;
    if (isAtOrBelow(v.mountPoint, QStringLiteral("/media")) ||
        isAtOrBelow(v.mountPoint, QStringLiteral("/run/media")) ||
        isAtOrBelow(v.mountPoint, QStringLiteral("/mnt")))
        return true;
    // Mounts inside the home folder are included only when home is known and is not the root.
    return !home.isEmpty() && home != QLatin1String("/") && isAtOrBelow(v.mountPoint, home);
}

// Labels by canonical device path ("/dev/sdb1" -> "STICK").
QHash<QByteArray, QString> deviceLabels()
{
    QHash<QByteArray, QString> labels;
    const QByteArray dir = "/dev/disk/by-label/";
    // A system without this folder gives an empty map, so every volume keeps its fallback label.
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return labels;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        // Each entry is a link to the device node. Resolving it gives keys that match refine's
        // canonical device paths. Entries that do not resolve are skipped.
        const QByteArray device = canonical(dir + name);
        if (!device.isEmpty())
            labels.insert(device, decodeName(unescapeHex(name)));
    }
    ::closedir(d);
    return labels;
}

// Whether the disk of a block device ("sdb1" or "sdb") reports itself removable.
bool isRemovableBlockDevice(const QByteArray& name)
{
    QByteArray value;
    // Only whole disks have /sys/block/NAME/removable, so a partition such as "sdb1" fails here
    // and falls back to the parent folder of its sysfs node.
    if (!readPathToEnd("/sys/block/" + name + "/removable", value)) {
        // A partition: its disk is the parent folder in the device tree.
        const QByteArray node = canonical("/sys/class/block/" + name);
        const qsizetype slash = node.lastIndexOf('/');
        if (slash <= 0 || !readPathToEnd(node.left(slash) + "/removable", value))
            return false;
    }
    // Any failure to read the flag, or a value other than "1", means not removable.
    return value.trimmed() == "1";
}

// What the pure parse cannot know: the volume label and removable disks.
void refine(Volume& v, const QHash<QByteArray, QString>& labels)
{
    // Network sources and sources without a device have no label or removable flag to look up.
    if (!v.device.startsWith(QLatin1String("/dev/")))
        return;
    // Canonicalizing turns a source given as a /dev/disk/by-uuid link into the node name that
    // deviceLabels used as its key.
    const QByteArray device = canonical(encodeName(v.device));
    if (device.isEmpty())
        return;
    const auto label = labels.constFind(device);
    if (label != labels.cend() && !label->isEmpty())
        v.label = *label;
    // Only Fixed is upgraded, so CDROM, RAM and Removable (set by mount point) are never
    // overwritten. The last path component, for example "sdb1", is the sysfs name.
    if (v.type == DriveType::Fixed &&
        isRemovableBlockDevice(device.mid(device.lastIndexOf('/') + 1)))
        v.type = DriveType::Removable;
}

QByteArray readMountInfo()
{
    QByteArray content;
    // A read failure is ignored. Empty content gives an empty table, so parseMountInfo then
    // returns only the synthetic "/".
    readPathToEnd("/proc/self/mountinfo", content);
    return content;
}

QString homeForVolumes()
{
    QString home = homeDir();
    // Trailing slashes are removed so that isAtOrBelow can match mounts below home.
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return home;
}

} // namespace

bool isNetworkFsType(const QString& fsType)
{
    static const QStringList types = {
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("ncpfs"),
        QStringLiteral("afs"),
        QStringLiteral("ceph"),
        QStringLiteral("glusterfs"),
        QStringLiteral("davfs"),
        QStringLiteral("fuse.davfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("sshfs"),
        QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.smbnetfs"),
        QStringLiteral("fuse.curlftpfs"),
    };
    return types.contains(fsType);
}

std::vector<Volume> parseMountTable(const QByteArray& content)
{
    std::vector<Volume> table;
    for (const QByteArray& line : content.split('\n')) {
        // Splitting on single blanks is enough, because mountinfo escapes any blanks inside a
        // field.
        const QList<QByteArray> f = line.split(' ');
        // id parent major:minor root mountpoint options [optional...] - type source superoptions
        if (f.size() < 9)
            continue;
        // Optional fields begin after the options at index 5, so the search for the "-" separator
        // starts at 6. Example: "36 35 98:0 /a /mnt rw master:1 - ext3 /dev/root rw" gives dash 7,
        // type ext3, source /dev/root.
        qsizetype dash = 6;
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        // Both the type and the source must follow the separator. The empty piece after the final
        // newline was already skipped by the field count.
        if (dash + 2 >= f.size())
            continue;
        Volume v;
        v.mountPoint = decodeName(unescapeOctal(f[4]));
        if (!v.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        while (v.mountPoint.size() > 1 && v.mountPoint.endsWith(QLatin1Char('/')))
            v.mountPoint.chop(1);
        v.fsType = decodeName(unescapeOctal(f[dash + 1]));
        v.device = decodeName(unescapeOctal(f[dash + 2]));
        // The user_id is read from the superoptions after the source. If several are present, the
        // last one wins. A non-numeric or negative value gives -1.
        if (v.fsType.startsWith(QLatin1String("fuse")) && dash + 3 < f.size())
            for (const QByteArray& option : f[dash + 3].split(','))
                if (option.startsWith("user_id=")) {
                    bool ok = false;
                    const qint64 uid = option.mid(8).toLongLong(&ok);
                    v.ownerUid = ok && uid >= 0 ? uid : -1;
                }
        v.label = fallbackLabel(v);
        v.type = classify(v);
        table.push_back(std::move(v));
    }
    return table;
}

std::vector<Volume> parseMountInfo(const QByteArray& content, const QString& home)
{
    QString homeDir = home;
    while (homeDir.size() > 1 && homeDir.endsWith(QLatin1Char('/')))
        homeDir.chop(1);

    // A mount point mounted over shows its topmost mount only.
    std::vector<Volume> table = parseMountTable(content);
    std::vector<Volume> out;
    // Maps each mount point to its slot in out. A later line for the same point replaces the
    // Volume in place, so the topmost mount keeps the position where the point first appeared.
    QHash<QString, size_t> seen;
    for (Volume& v : table) {
        const auto it = seen.constFind(v.mountPoint);
        if (it != seen.cend()) {
            out[*it] = std::move(v);
        } else {
            seen.insert(v.mountPoint, out.size());
            out.push_back(std::move(v));
        }
    }
    // Filtering runs after deduplication. A wanted mount hidden under an unwanted top mount is
    // therefore dropped along with it.
    std::erase_if(out, [&](const Volume& v) { return !isWanted(v, homeDir); });
    // The check is on seen, before filtering, which is safe because isWanted always keeps "/". The
    // synthetic root has no device, file system type or label.
    if (!seen.contains(QStringLiteral("/"))) {
        Volume root;
        root.mountPoint = QStringLiteral("/");
        root.type = DriveType::Unknown;
        out.push_back(root);
    }
    // "/" sorts first, and everything else sorts by QString comparison of the mount points.
    std::sort(out.begin(), out.end(), [](const Volume& a, const Volume& b) {
        const bool aRoot = a.mountPoint == QLatin1String("/");
        const bool bRoot = b.mountPoint == QLatin1String("/");
        if (aRoot != bRoot)
            return aRoot;
        return a.mountPoint < b.mountPoint;
    });
    return out;
}

Volume mountForPath(const std::vector<Volume>& table, const QString& path)
{
    Volume best;
    best.type = DriveType::NotExist;
    if (!path.startsWith(QLatin1Char('/')))
        return best;
    qsizetype bestLength = -1;
    for (const Volume& v : table) {
        // Since isAtOrBelow matches only "/" itself for the root, the root is tested explicitly so
        // that it holds every absolute path.
        const bool holds = v.mountPoint == QLatin1String("/") || isAtOrBelow(path, v.mountPoint);
        // Using ">=" lets a later mount of the same point replace an earlier one, which gives the
        // topmost mount. Example: with "/", "/home" and "/home/u/usb", the path "/home/u/usb/a"
        // ends at length 11, on the last one. A table without any matching mount leaves the
        // NotExist result.
        if (holds && v.mountPoint.size() >= bestLength) {
            best = v;
            bestLength = v.mountPoint.size();
        }
    }
    return best;
}

std::vector<Volume> listVolumes()
{
    std::vector<Volume> volumes = parseMountInfo(readMountInfo(), homeForVolumes());
    // Labels are read once for the whole list, not once per volume.
    const QHash<QByteArray, QString> labels = deviceLabels();
    for (Volume& v : volumes)
        refine(v, labels);
    return volumes;
}

Volume volumeForPath(const QString& path)
{
    // The table is unfiltered, so a path on a pseudo or system mount still finds its mount.
    // Refining is skipped when nothing matched.
    Volume v = mountForPath(parseMountTable(readMountInfo()), path);
    if (v.type != DriveType::NotExist)
        refine(v, deviceLabels());
    return v;
}

QString volumeNodeText(const Volume& volume)
{
    return QStringLiteral(" (") + volume.mountPoint + QStringLiteral(")  ") + volume.label;
}

bool volumeReady(const QString& mountPoint)
{
    // O_DIRECTORY makes the open fail on anything but a directory, and the descriptor is closed on
    // both ways out.
    UniqueFd fd(::open(encodeName(mountPoint).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return false;
    struct statvfs vfs;
    return ::fstatvfs(fd.get(), &vfs) == 0;
}

bool volumeSizes(const QString& path, qint64& totalBytes, qint64& freeBytes)
{
    return diskSpace(path, totalBytes, freeBytes);
}

} // namespace platform
