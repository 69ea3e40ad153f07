#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "uniquefd.h"

struct inotify_event;

namespace platform {

// Watches directories for folders created, deleted or renamed in them (file
// events only when asked for with setReportFiles) and the mount table for volumes
// coming and going. Events that arrive together are reported as one changed()
// signal, with the names they concern. One inotify instance per watcher; each tree
// and each file list owns one.
class DirWatcher : public QObject
{
    Q_OBJECT
public:
    explicit DirWatcher(QObject* parent = nullptr);
    ~DirWatcher() override;

    // Starts watching dir (idempotent). False when inotify refuses (limit reached,
    // directory gone); the rest of the program works on without it.
    bool watch(const QString& dir);
    // Forgets every directory (the mount table stays watched).
    void clear();
    // Forgets dir and every watched directory below it.
    void unwatch(const QString& dir);
    // A watched directory was renamed: it and those below it keep their watches
    // under their new paths.
    void renamed(const QString& from, const QString& to);
    int watchCount() const { return int(m_byPath.size()); }
    // Whether changes are reported: active, and at least one directory watched.
    bool reporting() const { return m_active && m_inotify && !m_byPath.isEmpty(); }
    // Reads what the kernel holds for the watched directories now, so that takeChanges()
    // has everything up to this moment without waiting for the delay.
    void readPending();
    // Whether a listing of gio's folder is under way (one that hangs stays so).
    bool listingShares() const { return m_gvfsListing; }
    // Whether the first look at gio's folder is in: shares mounted before it count
    // as already there and are not reported.
    bool sharesKnown() const { return m_gvfsKnown; }

    // Whether volumes coming and going are reported too (on by default): the mount
    // table, and the shares gio mounts in its folder (looked at every second).
    void setWatchMounts(bool watch);
    // Whether anything is reported at all. New watchers take the process default,
    // which test programs turn off so that unrelated changes on the machine cannot
    // rebuild their trees midway.
    void setActive(bool active);
    static void setActiveByDefault(bool active);

    // How long events are gathered before changed() fires.
    void setDelay(int milliseconds) { m_delay.setInterval(milliseconds); }
    // Whether files created, deleted, renamed, written or touched are reported too
    // (off by default; applies to directories watched from here on).
    void setReportFiles(bool report) { m_reportFiles = report; }

    // One entry of a watched directory that changed. A rename within one directory
    // whose two halves arrived together is one Renamed entry; across directories, or
    // with a half missing, it is a Removed and a Created entry.
    struct EntryChange
    {
        enum What : quint8
        {
            Created,
            Removed,
            Renamed,
            Modified // written or its attributes changed (files only)
        };
        QString dir; // as given to watch(), without a trailing "/"
        QString name;
        QString newName; // Renamed only
        What what = Created;
        bool folder = false;
    };
    // What changed() is about: the watched directories that had folders created,
    // deleted or renamed in them, the entries concerned in the order of their events,
    // the watched directories that went away themselves (deleted or moved), volumes (the
    // mount table or gio's shares changed), or everything when events were lost.
    struct Changes
    {
        bool everything = false;
        bool volumes = false;
        QSet<QString> dirs; // as given to watch(), without a trailing "/"
        QList<EntryChange> entries;
        QSet<QString> gone;
    };
    // The changes gathered since the last call; they are forgotten here.
    Changes takeChanges();

Q_SIGNALS:
    void changed();

private:
    void readEvents();
    void mountsChanged();
    void drainMounts();
    void schedule();
    void pollGvfs();
    void gvfsListed(const QStringList& names);
    void updateGvfsPoll();
    static QStringList gvfsNames();
    // Records one event; false when it concerns nothing reported.
    bool takeEvent(const ::inotify_event& event);
    void addEntry(const QString& dir, const ::inotify_event& event);

    UniqueFd m_inotify;
    UniqueFd m_mounts;
    std::unique_ptr<QSocketNotifier> m_inotifyNotifier;
    std::unique_ptr<QSocketNotifier> m_mountNotifier;
    QHash<QString, int> m_byPath;
    QHash<int, QString> m_byWatch;
    Changes m_changes;
    QTimer m_delay;
    QTimer m_gvfsPoll;
    QStringList m_gvfsNames;
    bool m_gvfsKnown = false;   // m_gvfsNames holds a listing
    bool m_gvfsListing = false; // a listing runs on its thread
    bool m_active = true;
    bool m_watchMounts = true;
    bool m_reportFiles = false;
    // The first half of a rename: the cookie and the index of its Removed entry.
    QHash<quint32, qsizetype> m_movedFrom;
};

} // namespace platform
