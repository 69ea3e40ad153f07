#pragma once

#include "platform/filecopy.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One line of a transfer on its way through the copy workers. The engine fills in what
// the copy needs; a worker writes the rest. Everything but the atomics belongs to the
// workers while the job is queued or running, and to the engine once it is finished or
// withdrawn (CopyWorkers::waitFor says which).
struct CopyJob
{
    enum class State
    {
        Queued, // submitted, not begun
        Running,
        Finished,  // result holds what the copy did
        Withdrawn, // never begun: the run was stopped first
    };

    QString source;   // the line
    QByteArray bytes; // its path as the file system's bytes
    // What it must not share with an unfinished job submitted before it: the target
    // name, and where it matters the source file. A job begins only when none of its
    // keys is busy.
    QStringList keys;

    State state = State::Queued;
    platform::CopyResult result{};
    // Set by run when the engine may do the job again once it comes to its result: its
    // keys then stay busy until release(), so that no later job of the same name comes
    // between.
    bool retry = false;
    // Progress of the running copy, and a request to cancel it.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancel{false};
    // Not looked at here: the copy wanted to know whether a file may be replaced without a
    // trash before the calling thread had asked, was told no and did nothing; and the
    // file is in the journal already.
    bool neededAnswer = false;
    bool recorded = false;
};

// A fixed number of threads that run copy jobs in the order they were submitted, each
// as soon as a thread is free and no unfinished earlier job shares one of its keys. The
// threads never touch anything but the job and what run reaches; the destructor
// withdraws what has not begun, cancels what runs, and joins them.
class CopyWorkers
{
public:
    // Runs a job on worker number worker (0 … threads-1); nothing when it did not begin
    // (the job's cancel was set before it could).
    using Run = std::function<std::optional<platform::CopyResult>(CopyJob& job, int worker)>;

    CopyWorkers(int threads, Run run);
    ~CopyWorkers();
    CopyWorkers(const CopyWorkers&) = delete;
    CopyWorkers& operator=(const CopyWorkers&) = delete;

    // Queues job behind the jobs submitted before. It must live until it is finished or
    // withdrawn and released.
    void submit(CopyJob* job);
    // Waits up to timeout for job to be finished or withdrawn, to have copied more than
    // seenDone bytes, or for any job to have come through (see takeCompleted); true when
    // job is over.
    bool waitFor(CopyJob& job, std::chrono::milliseconds timeout, qint64 seenDone);
    // Wakes waitFor: a job has copied more (called from run's progress).
    void progressed() { m_jobDone.notify_all(); }
    // The jobs whose file came through since the last call, in the order they did.
    std::vector<CopyJob*> takeCompleted();
    // Frees the keys a finished job holds past its end (see CopyJob::retry). To be called
    // before a job that may hold them is destroyed.
    void release(CopyJob& job);
    // No job begins until resume(); those that run go on.
    void pause();
    void resume();
    // Withdraws every job that has not begun; those that run go on.
    void withdraw();
    // Cancels the running jobs through their flag.
    void cancel();
    // Waits up to timeout until no job runs; true when none does. running is then one
    // of those that still run.
    bool waitIdle(std::chrono::milliseconds timeout, CopyJob*& running);
    // All three: nothing runs afterwards.
    void stop();

private:
    void work(int worker);
    CopyJob* takeRunnable();
    bool busy(const CopyJob& job) const;
    void setBusy(const CopyJob& job, int delta);
    void releaseLocked(CopyJob& job);

    const Run m_run;
    std::mutex m_lock;
    std::condition_variable m_workAvailable;
    std::condition_variable m_jobDone;
    std::deque<CopyJob*> m_queue;
    std::vector<CopyJob*> m_running;
    std::vector<CopyJob*> m_completed;
    std::vector<CopyJob*> m_holding; // finished, keys still busy
    QHash<QString, int> m_busyKeys;
    bool m_closing = false;
    bool m_paused = false;
    std::vector<std::thread> m_threads;
};
