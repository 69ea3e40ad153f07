#include "transferjob.h"

#include "collectionlist.h"
#include "filesizes.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QThread>

// The engine's hooks on the job's thread: every report becomes a signal.
class TransferJob::Hooks : public TransferHooks
{
public:
    Hooks(TransferJob& job, const CollectionList& list) : m_job(job), m_list(list) {}

    bool aborted() override
    {
        if (m_job.m_cancel.load())
            return true;
        // The engine's next line is the first after those that failed.
        Q_EMIT m_job.fileStarted(m_failed < m_list.count() ? Dateigroesse(m_list.line(m_failed))
                                                           : 0);
        return false;
    }
    bool fileProgress(qint64 done, qint64 total) override
    {
        // The first report of a file at once, then at most every 50 ms.
        if (done >= total || !m_shown.isValid() || m_shown.elapsed() >= 50) {
            m_shown.start();
            Q_EMIT m_job.fileProgress(done, total);
        }
        return !m_job.m_cancel.load();
    }
    void afterFile() override
    {
        m_shown.invalidate();
        Q_EMIT m_job.fileDone();
        if (m_job.m_pacer)
            m_job.m_pacer();
    }
    void lineFailed(int, const QString& line, const QString& reason) override
    {
        ++m_failed;
        Q_EMIT m_job.lineFailed(line, reason);
    }
    bool replaceWithoutTrash(const QString& line) override
    {
        return m_job.askReplaceWithoutTrash(line);
    }

private:
    TransferJob& m_job;
    const CollectionList& m_list;
    int m_failed = 0;
    QElapsedTimer m_shown;
};

TransferJob::TransferJob(QStringList lines, QString target, TransferOptions options,
                         QObject* parent)
    : QObject(parent), m_lines(std::move(lines)), m_target(std::move(target)),
      m_options(std::move(options))
{
    qRegisterMetaType<TransferResult>("TransferResult");
    qRegisterMetaType<SpaceCheck>("SpaceCheck");
}

TransferJob::~TransferJob()
{
    cancel();
    wait();
}

void TransferJob::start()
{
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("transfer"));
    m_thread->start();
}

bool TransferJob::running() const
{
    return m_thread && m_thread->isRunning();
}

void TransferJob::cancel()
{
    m_cancel = true;
    // A job waiting for an answer gets "no": nothing is lost by that.
    const std::lock_guard lock(m_mutex);
    m_answered.notify_all();
}

void TransferJob::answerReplaceWithoutTrash(bool replace)
{
    const std::lock_guard lock(m_mutex);
    m_answer = replace;
    m_answered.notify_all();
}

void TransferJob::wait()
{
    if (m_thread)
        m_thread->wait();
}

bool TransferJob::askReplaceWithoutTrash(const QString& line)
{
    // Nobody to ask: the old file stays.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TransferJob::replaceWithoutTrashAsked)))
        return false;
    {
        const std::lock_guard lock(m_mutex);
        m_answer.reset();
    }
    Q_EMIT replaceWithoutTrashAsked(line);
    std::unique_lock lock(m_mutex);
    m_answered.wait(lock, [this] { return m_answer.has_value() || m_cancel.load(); });
    return m_answer.value_or(false);
}

void TransferJob::run()
{
    // The job's own list: the engine takes each line out as it goes, and the line that
    // goes is the one transferred.
    CollectionList list;
    list.appendBatch(m_lines);
    QObject::connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved, &list,
                     [this, &list](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row)
                             Q_EMIT lineTransferred(list.line(row));
                     });
    if (m_checkSpace) {
        const SpaceCheck space = checkFreeSpace(list, m_target, !m_options.copy);
        Q_EMIT spaceChecked(space);
        if (!space.passes) {
            TransferResult refused;
            refused.left = list.count();
            Q_EMIT finished(refused);
            return;
        }
    }
    Hooks hooks(*this, list);
    const TransferResult result = Uebertragen(list, m_target, m_options, hooks);
    Q_EMIT finished(result);
}
