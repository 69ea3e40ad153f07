#pragma once

#include "transferengine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

// A transfer as a job on a thread of its own. It works on a snapshot of the collection
// list taken when it is made and tells every line's outcome, its progress and its
// questions through signals, which reach a receiver on another thread queued. The list
// the user sees stays the receiver's: it applies the outcomes as they come
// (CollectionList::takeTransferred and markFailed), so edits made meanwhile never
// disturb the job; every line of the snapshot is tried exactly once.
//
// A journal in the options (TransferOptions::journal) is written on the job's thread;
// the caller must not touch it until finished has come.
class TransferJob : public QObject
{
    Q_OBJECT
public:
    TransferJob(QStringList lines, QString target, TransferOptions options,
                QObject* parent = nullptr);
    // Cancels a job still running and waits for it.
    ~TransferJob() override;
    TransferJob(const TransferJob&) = delete;
    TransferJob& operator=(const TransferJob&) = delete;

    void start();
    bool running() const;
    // From any thread: no further line starts, and a file being copied stops at once
    // (it fails and stays listed; nothing is left of it).
    void cancel();
    bool cancelled() const { return m_cancel.load(); }
    // The answer to replaceWithoutTrashAsked; until it comes, the job waits.
    void answerReplaceWithoutTrash(bool replace);
    // Blocks the caller until the job has ended; its last signals may still be queued.
    void wait();
    // Called on the job's thread after each line, after fileDone: tests hold the job
    // there until they have made their edits. Set before start().
    void setPacer(std::function<void()> pacer) { m_pacer = std::move(pacer); }
    // Before the first line, checks the free space at the target as checkFreeSpace does
    // (a move within the target's file system needs none) and tells spaceChecked; where
    // it does not suffice, the job ends at once (finished, every line left). The check
    // looks at every listed file, which on a share takes a while: here it keeps the
    // receiver's thread free. Set before start().
    void setCheckSpaceFirst(bool check) { m_checkSpace = check; }

Q_SIGNALS:
    // With setCheckSpaceFirst, before anything else.
    void spaceChecked(const SpaceCheck& space);
    // The line went (copied, moved, or there already with the same bytes).
    void lineTransferred(const QString& line);
    void lineFailed(const QString& line, const QString& reason);
    // Before a line is tried, with the size of its file (0 when it has none).
    void fileStarted(qint64 size);
    // The bytes of the file being copied, at most every 50 ms and at its end.
    void fileProgress(qint64 done, qint64 total);
    // After every line, transferred or failed.
    void fileDone();
    // A file is to be replaced but no trash can take the old one: replace it for good?
    // Answered with answerReplaceWithoutTrash; asked at most once per run.
    void replaceWithoutTrashAsked(const QString& line);
    // The last signal of the run.
    void finished(const TransferResult& result);

private:
    class Hooks;
    void run();
    bool askReplaceWithoutTrash(const QString& line);

    const QStringList m_lines;
    const QString m_target;
    const TransferOptions m_options;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::optional<bool> m_answer;
    std::function<void()> m_pacer;
    bool m_checkSpace = false;
};
