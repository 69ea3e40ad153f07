/*
 * Gives each path, MIME type or folder kind an index into the shared IconList, and names MIME
 * types in the file lists' language. Each icon is looked up by a string key with find and created
 * once with indexFor, so repeated calls cost only the lookup. iconIndex stats a path to choose
 * between a file icon (by MIME type of the name), a drive icon (for mount points, by volume type)
 * and a folder icon. Theme icons are tried first, then the file icon provider's built-in ones.
 */
#include "explorer/shell/shellicons.h"

#include "core/messages.h"
#include "explorer/lang/qvconsts.h"
#include "explorer/shell/iconlist.h"
#include "explorer/shell/shellhelpers.h"
#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/netconnections.h"
#include "platform/volumes.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// --- Icons -----------------------------------------------------------------------

QFileIconProvider& iconProvider()
{
    // One provider, built on first use, serves all fallbacks.
    static QFileIconProvider provider;
    return provider;
}

QIcon themedOr(const QString& name, const QString& generic,
               QAbstractFileIconProvider::IconType fallback)
{
    // The order is the theme's icon by name, then the generic name, then the provider's built-in
    // icon of the fallback type.
    QIcon icon = QIcon::fromTheme(name, QIcon::fromTheme(generic));
    return icon.isNull() ? iconProvider().icon(fallback) : icon;
}

int folderIcon(bool open)
{
    // The closed key equals the directory MIME type's name, so MimeIconIndex for that type shares
    // the entry, and whichever call runs first decides its icon.
    const QString key =
        open ? QStringLiteral("inode/directory#open") : QStringLiteral("inode/directory");
    int index = IconList::instance().find(key);
    if (index < 0) {
        const QIcon closed =
            themedOr(QStringLiteral("folder"), QString(), QAbstractFileIconProvider::Folder);
        // Without a themed open folder, the closed icon is used for both states.
        const QIcon icon = open ? QIcon::fromTheme(QStringLiteral("folder-open"), closed) : closed;
        index = IconList::instance().indexFor(key, icon);
    }
    return index;
}

int driveIcon(const QString& mountPoint)
{
    // Fixed and other volume types keep the hard disk icon.
    const platform::Volume volume = platform::volumeForPath(mountPoint);
    QString name = QStringLiteral("drive-harddisk");
    auto fallback = QAbstractFileIconProvider::Drive;
    switch (volume.type) {
    case platform::DriveType::Removable:
        name = QStringLiteral("drive-removable-media");
        break;
    case platform::DriveType::CDROM:
        name = QStringLiteral("drive-optical");
        break;
    case platform::DriveType::Network:
        name = QStringLiteral("folder-remote");
        fallback = QAbstractFileIconProvider::Network;
        break;
    default:
        break;
    }
    // The key is per theme name, so all removable volumes share one entry.
    const QString key = QStringLiteral("drive#") + name;
    int index = IconList::instance().find(key);
    if (index < 0)
        index = IconList::instance().indexFor(key, themedOr(name, QString(), fallback));
    return index;
}

int fileIcon(const QString& path)
{
    return MimeIconIndex(MimeTypeOfName(platform::fileName(path)));
}

bool isMountPoint(const QString& path, const platform::FileInfo& info)
{
    // The root is always a mount point.
    const QString clean = platform::withoutTrailingSlash(path);
    if (clean == QLatin1String("/"))
        return true;
    platform::FileInfo self;
    // A link is never a mount point, even when its target lies on another device; a failed lstat
    // also gives false.
    if (!platform::lstatPath(clean, self) || self.isLink)
        return false;
    platform::FileInfo parent;
    // A device number different from the parent's marks a mount point.
    return platform::statPath(platform::parentPath(clean), parent) && parent.device != info.device;
}

int iconIndex(const QString& path, bool open)
{
    platform::FileInfo info;
    const bool known = platform::statPath(path, info);
    // When stat fails the trailing "/" decides: "/gone/" gets a folder icon, while "/gone" gets a
    // file icon by its name.
    const bool dir = known ? info.isDir() : path.endsWith(QLatin1Char('/'));
    if (!dir)
        return fileIcon(path);
    // Drive icons are given only when stat succeeded.
    if (known && isMountPoint(path, info))
        return driveIcon(path);
    return folderIcon(open);
}

} // namespace

// --- Icons ---------------------------------------------------------------------

QString TypeNameOf(const QMimeType& type)
{
    // Traditional Chinese is asked with the Taiwan territory; languages missing here use the
    // process locale.
    static const QHash<int, QLocale::Language> languages = {
        {lnEnglish, QLocale::English},     {lnChinese_Tra, QLocale::Chinese},
        {lnChinese_Sim, QLocale::Chinese}, {lnDutch, QLocale::Dutch},
        {lnFrench, QLocale::French},       {lnGerman, QLocale::German},
        {lnItalian, QLocale::Italian},     {lnJapanese, QLocale::Japanese},
        {lnPolish, QLocale::Polish},       {lnPortuguese, QLocale::Portuguese},
        {lnSlovenian, QLocale::Slovenian}, {lnSlovak, QLocale::Slovak},
        {lnSpanish, QLocale::Spanish},     {lnSwedish, QLocale::Swedish},
        {lnKorean, QLocale::Korean},       {lnTurkish, QLocale::Turkish},
    };
    static QHash<QString, QString> cache;
    const auto language = languages.constFind(CurrentListLanguage);
    if (language == languages.constEnd())
        return type.comment();
    // The key is the language number, "|" and the type name, so switching language never returns a
    // stale name.
    const QString key = QString::number(int(CurrentListLanguage)) + QLatin1Char('|') + type.name();
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    // QMimeType reads the default locale when asked; lend it the list's language.
    const QLocale previous;
    QLocale::setDefault(QLocale(
        *language, CurrentListLanguage == lnChinese_Tra ? QLocale::Taiwan : QLocale::AnyTerritory));
    const QString name = type.comment();
    // The default locale is restored at once, so the rest of the program keeps its own locale.
    QLocale::setDefault(previous);
    return *cache.insert(key, name);
}

int FolderIconIndex(bool open)
{
    return folderIcon(open);
}

int MimeIconIndex(const QMimeType& mime)
{
    // Entries are keyed by MIME name, so each type creates its icon once.
    int index = IconList::instance().find(mime.name());
    if (index < 0)
        index = IconList::instance().indexFor(
            mime.name(),
            themedOr(mime.iconName(), mime.genericIconName(), QAbstractFileIconProvider::File));
    return index;
}

int GenericFileIconIndex()
{
    // This key is kept apart from the MIME keys so it does not collide with a type's own icon.
    const QString key = QStringLiteral("file#generic");
    int index = IconList::instance().find(key);
    if (index < 0)
        index =
            IconList::instance().indexFor(key, themedOr(QStringLiteral("text-x-generic"), QString(),
                                                        QAbstractFileIconProvider::File));
    return index;
}

int SmallIconIndex(const QString& path)
{
    return iconIndex(path, false);
}

int SmallOpenIconIndex(const QString& path)
{
    return iconIndex(path, true);
}

QMimeType MimeTypeOfName(const QString& name)
{
    // By name only: no file is opened, so listing a large folder stays cheap.
    static const QMimeDatabase db;
    // Extension matching only: a name without a known extension gets the database's default type.
    return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}
