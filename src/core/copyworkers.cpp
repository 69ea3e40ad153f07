/*
 * Runs copy jobs on a fixed set of threads that share one mutex. submit appends a job to m_queue,
 * and each worker in work takes the earliest job none of whose keys is busy. It counts the job's
 * keys in m_busyKeys and calls run without the lock. Afterwards it files the result: successful
 * jobs go to m_completed, and retry jobs keep their keys busy in m_holding until release.
 * m_workAvailable wakes workers when a job arrives or keys come free. m_jobDone wakes the engine
 * thread waiting in waitFor, waitIdle or stop.
 */
#include "copyworkers.h"

#include <algorithm>
#include <utility>

CopyWorkers::CopyWorkers(int threads, Run run) : m_run(std::move(run))
{
    m_threads.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i) {
        try {
            // Each thread gets its loop index, which work passes on to run as the worker number.
            m_threads.emplace_back(&CopyWorkers::work, this, i);
        } catch (const std::system_error&) {
            // No further thread to be had (a process limit): the ones there do it all.
            if (i == 0)
                throw;
            break;
        }
    }
}

CopyWorkers::~CopyWorkers()
{
    // stop leaves nothing running before m_closing is set. Once it is set, every worker's wait
    // returns with no job and the thread returns, so join cannot block on a job.
    stop();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closing = true;
    }
    m_workAvailable.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void CopyWorkers::submit(CopyJob* job)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        job->state = CopyJob::State::Queued;
        m_queue.push_back(job);
    }
    m_workAvailable.notify_one();
}

bool CopyWorkers::waitFor(CopyJob& job, std::chrono::milliseconds timeout, qint64 seenDone)
{
    const auto over = [&job] {
        return job.state == CopyJob::State::Finished || job.state == CopyJob::State::Withdrawn;
    };
    std::unique_lock<std::mutex> lock(m_lock);
    if (job.state == CopyJob::State::Queued && busy(job)) {
        // Held only by a finished job the engine has not come back to (its line left
        // the list meanwhile): waiting for that would never end.
        bool released = false;
        for (size_t i = 0; i < m_holding.size();) {
            CopyJob* holder = m_holding[i];
            // A holder blocks when it shares any key with job. i is not advanced after a release,
            // because the erase in releaseLocked moves the next holder into slot i.
            const bool blocks =
                std::any_of(holder->keys.cbegin(), holder->keys.cend(),
                            [&job](const QString& key) { return job.keys.contains(key); });
            if (blocks) {
                releaseLocked(*holder);
                released = true;
            } else {
                ++i;
            }
        }
        if (released)
            m_workAvailable.notify_all();
    }
    // The wait also ends on new progress or on any job in m_completed. It therefore returns at
    // once while completed jobs are not yet taken; the result still says only whether this job is
    // over.
    m_jobDone.wait_for(lock, timeout, [&] {
        return over() || job.done.load() != seenDone || !m_completed.empty();
    });
    return over();
}

std::vector<CopyJob*> CopyWorkers::takeCompleted()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The list is handed over whole and left empty under the lock, so each job is returned once.
    return std::exchange(m_completed, {});
}

void CopyWorkers::release(CopyJob& job)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        releaseLocked(job);
    }
    m_workAvailable.notify_all();
}

void CopyWorkers::pause()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_paused = true;
}

void CopyWorkers::resume()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_paused = false;
    }
    m_workAvailable.notify_all();
}

void CopyWorkers::withdraw()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (CopyJob* job : m_queue)
        job->state = CopyJob::State::Withdrawn;
    m_queue.clear();
    // The keys of those that finished matter no more.
    for (CopyJob* job : std::vector<CopyJob*>(m_holding))
        releaseLocked(*job);
    m_jobDone.notify_all();
}

void CopyWorkers::cancel()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Only the flag is set. A job that has not yet reached the check in work is withdrawn without
    // calling run; a run already under way has to look at the flag itself.
    for (CopyJob* job : m_running)
        job->cancel = true;
}

bool CopyWorkers::waitIdle(std::chrono::milliseconds timeout, CopyJob*& running)
{
    std::unique_lock<std::mutex> lock(m_lock);
    const bool idle = m_jobDone.wait_for(lock, timeout, [this] { return m_running.empty(); });
    // On a timeout, running is the earliest job still in m_running.
    running = idle ? nullptr : m_running.front();
    return idle;
}

void CopyWorkers::stop()
{
    withdraw();
    cancel();
    std::unique_lock<std::mutex> lock(m_lock);
    m_jobDone.wait(lock, [this] { return m_running.empty(); });
}

void CopyWorkers::work(int worker)
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        CopyJob* job = nullptr;
        // The predicate assigns job as a side effect. m_closing is tested first, so once it is set
        // the worker returns even if jobs are queued.
        m_workAvailable.wait(lock, [&] { return m_closing || (job = takeRunnable()) != nullptr; });
        if (!job)
            return;
        job->state = CopyJob::State::Running;
        // Keys are counted busy before the lock is released, so other workers skip jobs that share
        // them.
        setBusy(*job, +1);
        m_running.push_back(job);
        lock.unlock();
        std::optional<platform::CopyResult> result;
        if (!job->cancel.load())
            result = m_run(*job, worker);
        lock.lock();
        m_running.erase(std::find(m_running.begin(), m_running.end(), job));
        // For a retry job the count drops and rises again under the same lock, so no other worker
        // ever sees those keys free.
        setBusy(*job, -1);
        // An empty result means run did not begin, or the cancel flag was set first. The job then
        // counts as withdrawn.
        if (result) {
            job->result = *result;
            job->state = CopyJob::State::Finished;
            // Only successful copies are listed in m_completed; the engine reads failures from the
            // job's state and result.
            if (job->result.ok())
                m_completed.push_back(job);
            if (job->retry) {
                setBusy(*job, +1);
                m_holding.push_back(job);
            }
        } else {
            job->state = CopyJob::State::Withdrawn;
        }
        m_jobDone.notify_all();
        // Keys came free: a job that waited for them may begin.
        m_workAvailable.notify_all();
    }
}

CopyJob* CopyWorkers::takeRunnable()
{
    // The earliest job none of whose keys is busy. A job that must wait keeps its keys
    // for itself against the later ones: those go after it in the order submitted.
    if (m_paused)
        return nullptr;
    // blocked collects the keys of earlier jobs that must wait. Example: A(x) waits because x is
    // busy, so blocked={x}. B(x,y) then waits because x is blocked, and C(z) is taken.
    QStringList blocked;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        CopyJob* job = *it;
        const bool waits = busy(*job) || std::any_of(job->keys.cbegin(), job->keys.cend(),
                                                     [&blocked](const QString& key) {
                                                         return blocked.contains(key);
                                                     });
        if (!waits) {
            m_queue.erase(it);
            return job;
        }
        blocked += job->keys;
    }
    return nullptr;
}

bool CopyWorkers::busy(const CopyJob& job) const
{
    return std::any_of(job.keys.cbegin(), job.keys.cend(),
                       [this](const QString& key) { return m_busyKeys.value(key) > 0; });
}

void CopyWorkers::setBusy(const CopyJob& job, int delta)
{
    for (const QString& key : job.keys) {
        // operator[] inserts a zero for a new key. Removing the entry at zero or below keeps only
        // positive counts, which matches busy's default of 0.
        int& count = m_busyKeys[key];
        count += delta;
        if (count <= 0)
            m_busyKeys.remove(key);
    }
}

void CopyWorkers::releaseLocked(CopyJob& job)
{
    const auto it = std::find(m_holding.begin(), m_holding.end(), &job);
    // Releasing a job that holds nothing does nothing, so release can be called for any finished
    // job.
    if (it == m_holding.end())
        return;
    m_holding.erase(it);
    setBusy(job, -1);
}
