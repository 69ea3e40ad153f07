#include "explorer/list/typeloader.h"

#include <QElapsedTimer>
#include <QMimeDatabase>
#include <atomic>
#include <chrono>
#include <system_error>

namespace {

// Work a batch gathers at most before it is sent: a long queue shows its first rows
// within a frame or two.
constexpr qint64 BatchNs = 15'000'000;
// How long a batch waits for one more request when the queue is empty.
constexpr std::chrono::microseconds Linger{1000};

thread_local quint64 lookupsHere = 0;
std::atomic<quint64> lookupsInAll{0};

void countLookup()
{
    ++lookupsHere;
    lookupsInAll.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

TypeLoader::TypeLoader(QObject* parent) : QObject(parent) {}

TypeLoader::~TypeLoader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void TypeLoader::Request(const QString& key, const QString& name, bool folder)
{
    if (m_noThread) {
        Q_EMIT Resolved({resolve({key, name, folder})});
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back({key, name, folder});
    }
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: this request and the later ones are answered here.
            m_noThread = true;
            m_queue.clear();
            Q_EMIT Resolved({resolve({key, name, folder})});
            return;
        }
    }
    m_wake.notify_one();
}

void TypeLoader::DropQueued()
{
    const std::lock_guard lock(m_mutex);
    m_queue.clear();
}

void TypeLoader::run()
{
    std::unique_lock lock(m_mutex);
    const auto workOrStop = [this] { return m_stop || !m_queue.empty(); };
    for (;;) {
        m_wake.wait(lock, workOrStop);
        QList<Answer> batch;
        QElapsedTimer gathering;
        gathering.start();
        // A paint asks row after row: the batch waits a moment for the next request
        // before it goes, up to a frame's worth of work.
        while (!m_stop && gathering.nsecsElapsed() < BatchNs &&
               (!m_queue.empty() || m_wake.wait_for(lock, Linger, workOrStop)) && !m_stop) {
            const Pending next = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            batch.append(resolve(next));
            lock.lock();
        }
        if (m_stop)
            return;
        // Emitted without the lock, so that a request made meanwhile does not wait.
        lock.unlock();
        Q_EMIT Resolved(batch);
        lock.lock();
    }
}

TypeLoader::Answer TypeLoader::resolve(const Pending& r)
{
    Answer answer{r.key, r.folder ? FolderType() : TypeOfName(r.name)};
    // The type's details (its names in every language, its icons) are read from the
    // database on first use; reading them here leaves the receiver a cached copy. The
    // comment itself is not asked for: it reads the process's locale, which the window's
    // thread may change for a moment while it makes a type name.
    answer.type.globPatterns();
    answer.type.iconName();
    answer.type.genericIconName();
    return answer;
}

QMimeType TypeLoader::TypeOfName(const QString& name)
{
    countLookup();
    const QMimeDatabase db;
    return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

QMimeType TypeLoader::FolderType()
{
    countLookup();
    const QMimeDatabase db;
    return db.mimeTypeForName(QStringLiteral("inode/directory"));
}

quint64 TypeLoader::LookupsOnThisThread()
{
    return lookupsHere;
}

quint64 TypeLoader::LookupsInAll()
{
    return lookupsInAll.load(std::memory_order_relaxed);
}
