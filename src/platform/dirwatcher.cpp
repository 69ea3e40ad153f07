#include "dirwatcher.h"

#include "filesystem.h"
#include "namecodec.h"
#include "netconnections.h"

#include <QCoreApplication>
#include <QPointer>
#include <dirent.h>

#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {
constexpr uint32_t FolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A touch changes the attributes; a write ends with the file's closing.
constexpr uint32_t FileEvents = FolderEvents | IN_ATTRIB | IN_CLOSE_WRITE;
bool g_activeByDefault = true;
} // namespace

void DirWatcher::setActiveByDefault(bool active)
{
    g_activeByDefault = active;
}

DirWatcher::DirWatcher(QObject* parent) : QObject(parent)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(100);
    connect(&m_delay, &QTimer::timeout, this, &DirWatcher::changed);
    m_gvfsPoll.setInterval(1000);
    m_gvfsPoll.setSingleShot(true); // started again when the last listing is in
    connect(&m_gvfsPoll, &QTimer::timeout, this, &DirWatcher::pollGvfs);

    m_inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (m_inotify) {
        m_inotifyNotifier =
            std::make_unique<QSocketNotifier>(m_inotify.get(), QSocketNotifier::Read);
        connect(m_inotifyNotifier.get(), &QSocketNotifier::activated, this,
                &DirWatcher::readEvents);
    }
    // The kernel marks the mount table with POLLPRI whenever a mount comes or goes.
    m_mounts.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    if (m_mounts) {
        drainMounts();
        m_mountNotifier =
            std::make_unique<QSocketNotifier>(m_mounts.get(), QSocketNotifier::Exception);
        connect(m_mountNotifier.get(), &QSocketNotifier::activated, this,
                &DirWatcher::mountsChanged);
    }
    setActive(g_activeByDefault);
}

DirWatcher::~DirWatcher() = default;

void DirWatcher::setActive(bool active)
{
    m_active = active;
    if (m_inotifyNotifier)
        m_inotifyNotifier->setEnabled(active);
    if (m_mountNotifier)
        m_mountNotifier->setEnabled(active && m_watchMounts);
    if (!active) {
        m_delay.stop();
        m_changes = Changes();
        m_movedFrom.clear();
    }
    updateGvfsPoll();
}

DirWatcher::Changes DirWatcher::takeChanges()
{
    m_movedFrom.clear();
    return std::exchange(m_changes, Changes());
}

bool DirWatcher::watch(const QString& dir)
{
    const QString key = withoutTrailingSlash(dir);
    if (!m_inotify)
        return false;
    if (m_byPath.contains(key))
        return true;
    const int wd = ::inotify_add_watch(m_inotify.get(), encodeName(key).constData(),
                                       m_reportFiles ? FileEvents : FolderEvents);
    if (wd < 0)
        return false;
    // Two paths can lead to one directory (links): the kernel hands out one watch.
    if (const auto old = m_byWatch.constFind(wd); old != m_byWatch.constEnd())
        m_byPath.remove(old.value());
    m_byPath.insert(key, wd);
    m_byWatch.insert(wd, key);
    return true;
}

void DirWatcher::setWatchMounts(bool watch)
{
    m_watchMounts = watch;
    if (m_mountNotifier)
        m_mountNotifier->setEnabled(m_active && watch);
    updateGvfsPoll();
}

void DirWatcher::clear()
{
    for (auto it = m_byWatch.constBegin(); it != m_byWatch.constEnd(); ++it)
        ::inotify_rm_watch(m_inotify.get(), it.key());
    m_byPath.clear();
    m_byWatch.clear();
}

namespace {

// Whether path is dir or lies below it (both without a trailing "/").
bool isAtOrBelow(const QString& path, const QString& dir)
{
    if (!path.startsWith(dir))
        return false;
    return path.size() == dir.size() || path.at(dir.size()) == QLatin1Char('/') ||
           dir == QLatin1String("/");
}

} // namespace

void DirWatcher::unwatch(const QString& dir)
{
    const QString key = withoutTrailingSlash(dir);
    for (auto it = m_byWatch.begin(); it != m_byWatch.end();) {
        if (isAtOrBelow(it.value(), key)) {
            ::inotify_rm_watch(m_inotify.get(), it.key());
            m_byPath.remove(it.value());
            it = m_byWatch.erase(it);
        } else {
            ++it;
        }
    }
}

void DirWatcher::renamed(const QString& from, const QString& to)
{
    const QString oldKey = withoutTrailingSlash(from);
    const QString newKey = withoutTrailingSlash(to);
    for (auto it = m_byWatch.begin(); it != m_byWatch.end(); ++it) {
        if (!isAtOrBelow(it.value(), oldKey))
            continue;
        m_byPath.remove(it.value());
        it.value() = newKey + it.value().mid(oldKey.size());
        m_byPath.insert(it.value(), it.key());
    }
}

void DirWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    bool relevant = false;
    for (;;) {
        const ssize_t n = ::read(m_inotify.get(), buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            relevant |= takeEvent(*e);
        }
    }
    if (relevant)
        schedule();
}

void DirWatcher::readPending()
{
    if (!reporting())
        return;
    readEvents();
    m_delay.stop();
}

bool DirWatcher::takeEvent(const inotify_event& e)
{
    if (e.mask & IN_Q_OVERFLOW) {
        m_changes.everything = true;
        return true;
    }
    if (e.mask & IN_IGNORED) {
        const QString path = m_byWatch.take(e.wd);
        m_byPath.remove(path);
        return false;
    }
    const auto dir = m_byWatch.constFind(e.wd);
    if (dir == m_byWatch.constEnd()) {
        // A directory the watcher no longer knows by name: what it shows is unknown.
        const bool unknown = e.mask & (IN_ISDIR | IN_DELETE_SELF | IN_MOVE_SELF);
        m_changes.everything |= unknown;
        return unknown;
    }
    if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        m_changes.gone.insert(dir.value());
        return true;
    }
    if (e.len == 0 || (!(e.mask & IN_ISDIR) && !m_reportFiles))
        return false;
    if (e.mask & IN_ISDIR && !(e.mask & (IN_ATTRIB | IN_CLOSE_WRITE)))
        m_changes.dirs.insert(dir.value());
    addEntry(dir.value(), e);
    return true;
}

void DirWatcher::addEntry(const QString& dir, const inotify_event& e)
{
    EntryChange change;
    change.dir = dir;
    change.name = decodeName(e.name, qsizetype(::strnlen(e.name, e.len)));
    change.folder = e.mask & IN_ISDIR;
    if (e.mask & (IN_CREATE | IN_MOVED_TO))
        change.what = EntryChange::Created;
    else if (e.mask & (IN_DELETE | IN_MOVED_FROM))
        change.what = EntryChange::Removed;
    else
        change.what = EntryChange::Modified;
    if (e.mask & IN_MOVED_TO) {
        // The second half of a rename in the same directory turns its first half
        // into one Renamed entry.
        const auto from = m_movedFrom.constFind(e.cookie);
        if (from != m_movedFrom.constEnd()) {
            EntryChange& first = m_changes.entries[from.value()];
            m_movedFrom.erase(from);
            if (first.dir == dir) {
                first.what = EntryChange::Renamed;
                first.newName = change.name;
                return;
            }
        }
    }
    if (e.mask & IN_MOVED_FROM)
        m_movedFrom.insert(e.cookie, m_changes.entries.size());
    m_changes.entries.append(std::move(change));
}

void DirWatcher::mountsChanged()
{
    drainMounts();
    m_changes.volumes = true;
    schedule();
}

QStringList DirWatcher::gvfsNames()
{
    // Names only: a stat of each share would ask its server.
    QStringList names;
    DIR* dir = ::opendir(encodeName(gvfsFolder()).constData());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.')
            names.append(decodeName(QByteArray(e->d_name)));
    ::closedir(dir);
    names.sort();
    return names;
}

void DirWatcher::pollGvfs()
{
    // gio's shares come and go inside one FUSE mount: neither the mount table nor
    // inotify tells, so its folder is looked at now and then. gvfsd-fuse answers for
    // every server behind it and can hang with one of them: the listing runs on a
    // thread of its own, one at a time, and the next waits until it has answered.
    if (m_gvfsListing)
        return;
    m_gvfsListing = true;
    std::thread([self = QPointer<DirWatcher>(this)]() mutable {
        QStringList names = gvfsNames();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return; // the program ended meanwhile
        QMetaObject::invokeMethod(
            app,
            [self = std::move(self), names = std::move(names)] {
                if (self)
                    self->gvfsListed(names);
            },
            Qt::QueuedConnection);
    }).detach();
}

void DirWatcher::gvfsListed(const QStringList& names)
{
    m_gvfsListing = false;
    if (!m_active || !m_watchMounts)
        return;
    m_gvfsPoll.start();
    const bool first = !std::exchange(m_gvfsKnown, true);
    if (names == m_gvfsNames)
        return;
    m_gvfsNames = names;
    if (first)
        return; // what was there when the watch began
    m_changes.volumes = true;
    schedule();
}

void DirWatcher::updateGvfsPoll()
{
    if (m_active && m_watchMounts) {
        if (!m_gvfsPoll.isActive() && !m_gvfsListing) {
            m_gvfsKnown = false;
            pollGvfs();
        }
    } else {
        m_gvfsPoll.stop();
    }
}

void DirWatcher::drainMounts()
{
    // Reading to the end re-arms the notification.
    char buffer[8192];
    ::lseek(m_mounts.get(), 0, SEEK_SET);
    while (::read(m_mounts.get(), buffer, sizeof buffer) > 0) {
    }
}

void DirWatcher::schedule()
{
    if (!m_delay.isActive())
        m_delay.start();
}

} // namespace platform
