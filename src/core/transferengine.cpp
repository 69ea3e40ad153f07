#include "transferengine.h"

#include "collectionlist.h"
#include "copystatustext.h"
#include "copyworkers.h"
#include "fileidset.h"
#include "platform/filecopy.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/netconnections.h"
#include "platform/plainpath.h"
#include "transferjournal.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using platform::CopyStatus;
using platform::TargetDirectory;

QString withSlash(const QString& dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// The target directory and the folder below it that the last line went into: lines of
// one source folder follow each other, so each folder is entered once per run of them.
class TargetFolders
{
public:
    explicit TargetFolders(const QString& target) : m_target(target) {}

    // The folder for a file whose source folder is sourceFolder ("/a/b/", encoded);
    // nullptr with status and error set when it cannot be reached.
    const TargetDirectory* folderFor(const QByteArray& sourceFolder, bool keepStructure,
                                     CopyStatus& status, int& error)
    {
        if (!openRoot(error)) {
            status = CopyStatus::TargetUnwritable;
            return nullptr;
        }
        if (!keepStructure)
            return &m_root;
        if (sourceFolder == "/")
            return &m_root;
        if (m_last.valid() && sourceFolder == m_lastFolder)
            return &m_last;
        m_last = {};
        const TargetDirectory* current = &m_root;
        for (const QByteArray& step : sourceFolder.split('/')) {
            if (step.isEmpty())
                continue;
            TargetDirectory next = current->enter(step);
            if (!next.valid()) {
                error = next.error();
                status =
                    error == ELOOP ? CopyStatus::TargetPathIsLink : CopyStatus::TargetUnwritable;
                m_last = {};
                return nullptr;
            }
            m_last = std::move(next);
            current = &m_last;
        }
        m_lastFolder = sourceFolder;
        return &m_last;
    }

private:
    bool openRoot(int& error)
    {
        if (m_root.valid())
            return true;
        m_root = TargetDirectory::open(m_target);
        // A target that vanished is created again.
        if (!m_root.valid() && m_root.error() == ENOENT && platform::makePath(m_target))
            m_root = TargetDirectory::open(m_target);
        error = m_root.error();
        return m_root.valid();
    }

    const QString m_target;
    TargetDirectory m_root;
    QByteArray m_lastFolder;
    TargetDirectory m_last;
};

// Failures that a numbered name would have avoided.
bool isSameNameFailure(platform::CopyStatus status)
{
    switch (status) {
    case CopyStatus::TargetExists:
    case CopyStatus::TargetTaken:
    case CopyStatus::TargetIsDirectory:
    case CopyStatus::TargetReadOnly:
        return true;
    default:
        return false;
    }
}

// The journal's record of a file put in place; a copy onto the same bytes changed
// nothing and leaves none. target ends in "/".
void recordInJournal(TransferJournal& journal, const platform::CopyResult& r, bool copy,
                     const QString& source, const QString& target, bool keepStructure)
{
    if (copy && r.identical)
        return;
    JournalEntry entry;
    entry.kind = copy          ? JournalEntry::Kind::Copied
                 : r.identical ? JournalEntry::Kind::MovedIdentical
                               : JournalEntry::Kind::Moved;
    entry.source = source;
    entry.target = transferTargetPath(source, target, keepStructure);
    if (!r.renamedTo.isEmpty())
        entry.target = platform::parentPath(entry.target) + platform::decodeName(r.renamedTo);
    entry.device = r.device;
    entry.inode = r.inode;
    entry.size = r.size;
    entry.mtimeNs = r.mtimeNs;
    entry.trashedFile = r.trashedFile;
    journal.record(entry);
}

QString invalidLineReason(const QString& line)
{
    if (line.contains(QChar(u'\0')))
        return QStringLiteral("Pfad mit einem NUL-Zeichen");
    return line.startsWith(QLatin1Char('/'))
               ? QStringLiteral("Pfad mit leeren, \".\"- oder \"..\"-Schritten")
               : QStringLiteral("Kein absoluter Pfad");
}

} // namespace

QString SpaceCheck::refusalText() const
{
    return QStringLiteral("Nicht ausreichend freier Speicher vorhanden\rBenötigt: %1\rvorhanden: "
                          "%2 KB")
        .arg(neededBytes / 1024)
        .arg(availableKb);
}

namespace {

// What stat says about each of lines (mode 0 where it failed). Files on a network file
// system are asked eight at a time: each answer waits for a round trip to the server.
std::vector<platform::FileInfo> statLines(const std::vector<const QString*>& lines)
{
    std::vector<platform::FileInfo> out(lines.size());
    const auto statOne = [&](size_t i) {
        if (!platform::statPath(*lines[i], out[i]))
            out[i].mode = 0;
    };
    constexpr size_t Threads = 8;
    if (lines.size() < 2 * Threads ||
        !platform::isNetworkFileSystem(platform::parentPath(*lines[0]))) {
        for (size_t i = 0; i < lines.size(); ++i)
            statOne(i);
        return out;
    }
    std::atomic<size_t> next = 0;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < Threads; ++t)
        threads.emplace_back([&] {
            for (size_t i = next++; i < lines.size(); i = next++)
                statOne(i);
        });
    for (std::thread& t : threads)
        t.join();
    return out;
}

} // namespace

SpaceCheck checkFreeSpace(const CollectionList& list, const QString& target, bool move)
{
    SpaceCheck check;
    // A target that vanished is created again during the transfer, on the file system
    // of its nearest existing parent.
    QString dir = withSlash(target);
    qint64 total = 0, available = 0;
    while (!platform::diskSpace(dir, total, available)) {
        available = 0;
        if (dir.isEmpty() || dir == QLatin1String("/"))
            break;
        dir = platform::parentPath(dir);
    }
    platform::FileInfo targetFs;
    const bool sameFsKnown = move && platform::statPath(dir, targetFs);
    // Lines of one folder follow each other: its device is asked once per run of them.
    QStringView lastFolder;
    bool lastFolderRenames = false;
    std::vector<const QString*> toLookAt;
    for (int i = 0, n = list.count(); i < n; ++i) {
        const QString& line = list.line(i);
        // The transfer refuses such a line without reading it.
        if (!isTransferableLine(line))
            continue;
        if (sameFsKnown) {
            const QStringView folder =
                QStringView(line).left(line.lastIndexOf(QLatin1Char('/')) + 1);
            if (folder.isEmpty())
                continue;
            if (folder != lastFolder) {
                platform::FileInfo folderInfo;
                lastFolder = folder;
                lastFolderRenames = platform::statPath(folder.toString(), folderInfo) &&
                                    folderInfo.device == targetFs.device;
            }
            if (lastFolderRenames)
                continue;
        }
        toLookAt.push_back(&line);
    }
    for (const platform::FileInfo& info : statLines(toLookAt)) {
        if (!S_ISREG(info.mode))
            continue;
        check.totalBytes += info.size;
        // A link is copied (its file stays), so it needs the space even when moved.
        if (!(sameFsKnown && !info.isLink && info.device == targetFs.device))
            check.neededBytes += info.size;
    }
    check.availableKb = available / 1024;
    check.passes = !(check.availableKb * 1024 < check.neededBytes);
    return check;
}

bool isTransferableLine(const QString& line)
{
    return line.size() > 1 && platform::isPlainAbsolutePath(line);
}

QString structurePath(const QString& source)
{
    // A share's files lie in gio's folder under a private name
    // (".../gvfs/sftp:host=h,user=u/..."); below the target the share's readable name
    // takes its place.
    const QString gvfs = platform::gvfsFolder() + QLatin1Char('/');
    if (!source.startsWith(gvfs))
        return source;
    const qsizetype end = source.indexOf(QLatin1Char('/'), gvfs.size());
    const QString folderName = source.mid(gvfs.size(), end < 0 ? -1 : end - gvfs.size());
    thread_local QString lastFolder, lastName;
    if (folderName != lastFolder) {
        lastFolder = folderName;
        lastName = platform::readableShareName(folderName);
    }
    if (lastName.isEmpty())
        return source;
    return QLatin1Char('/') + lastName + (end < 0 ? QString() : source.mid(end));
}

QString transferTargetPath(const QString& source, const QString& target, bool keepStructure)
{
    return keepStructure ? target + structurePath(source).mid(1)
                         : target + platform::fileName(source);
}

namespace {

// Files from this size on are copied one at a time, even with several workers: two
// large copies at once only make the disk's heads jump between them.
constexpr qint64 LargeFile = 8 << 20;
// How long the calling thread waits for a copy before it reports its progress again.
constexpr std::chrono::milliseconds ProgressInterval{50};

// The name a line takes at the target, in the form that decides whether two lines
// must wait for each other: case folded, as some file systems do, and with numbered
// names ("NAME (2).EXT") on the name they number where numbered names are given out.
QString targetKey(const QString& source, bool keepStructure, bool numbered)
{
    const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
    QString name = source.mid(slash + 1);
    if (numbered) {
        qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0)
            dot = name.size();
        const qsizetype open = name.lastIndexOf(QStringLiteral(" ("), dot);
        if (open > 0 && dot - open > 3 && name[dot - 1] == QLatin1Char(')')) {
            bool digits = true;
            for (qsizetype k = open + 2; k < dot - 1; ++k)
                digits = digits && name[k].isDigit();
            if (digits)
                name.remove(open, dot - open);
        }
    }
    return ((keepStructure ? source.left(slash + 1) : QString()) + name).toCaseFolded();
}

// How many files are copied at once: as asked, else as the target suggests, and as
// for a network file system when the files come from one: then each waits for round
// trips at its source (the first line stands for the list).
int copiesFor(const CollectionList& list, const QString& target, int asked)
{
    if (asked > 0)
        return asked;
    int jobs = platform::parallelCopies(target);
    for (int i = 0, n = list.count(); i < n; ++i) {
        const QString& line = list.line(i);
        if (!isTransferableLine(line))
            continue;
        const QString folder = platform::parentPath(line);
        if (platform::isNetworkFileSystem(folder))
            jobs = std::max(jobs, platform::parallelCopies(folder));
        break;
    }
    return jobs;
}

// One run of Uebertragen. The calling thread owns the list, the hooks, the journal and
// the result; with more than one job, copy workers do the platform calls for the lines
// ahead of it, and it takes their results in the order of the list.
class TransferRun
{
public:
    TransferRun(CollectionList& list, const QString& target, const TransferOptions& options,
                TransferHooks& hooks)
        : m_list(list), m_target(withSlash(target)), m_options(options), m_hooks(hooks),
          m_folders(m_target)
    {
        m_copy.replace = !options.noOverwrite;
        m_copy.identicalIsDone = true;
        m_copy.renameTaken = options.renameSameNames;
        m_copy.trashReplaced = true;
        m_copy.liftReadOnly = options.ignoreAttributes;
        if (m_copy.replace)
            m_copy.mayReplace = [this](quint64 device, quint64 inode) {
                std::lock_guard<std::mutex> lock(m_writtenLock);
                return !m_written.contains(device, inode);
            };
        if (!options.copy) {
            m_batch = std::make_unique<platform::MoveBatch>();
            m_copy.batch = m_batch.get();
        }
        const int jobs = copiesFor(list, m_target, options.jobs);
        if (jobs > 1) {
            for (int i = 0; i < jobs; ++i)
                m_workerFolders.push_back(std::make_unique<TargetFolders>(m_target));
            // Lines ahead of the calling thread: enough to keep every worker busy while
            // the results of a few slow files wait for their turn.
            m_window = 4 * size_t(jobs);
            m_workers = std::make_unique<CopyWorkers>(
                jobs, [this](CopyJob& job, int worker) { return copyOnWorker(job, worker); });
        }
    }

    TransferResult run();

private:
    bool wanted(const QString& line) const
    {
        return m_options.onlyLines.isEmpty() || m_options.onlyLines.contains(line);
    }
    CopyJob& jobFor(const QString& source);
    void lookAhead(int from);
    void await(CopyJob& job);
    // Takes the job's result for line i: removes the line or leaves it (then i moves on).
    void consume(CopyJob& job, int& i);
    // Reports the final result of the line at row: removes it or leaves it (then row
    // moves on).
    void report(const platform::CopyResult& r, const QString& source, bool recorded, int& row);
    // Keeps the job of a line whose source waits in the batch, or that comes after one,
    // until the batch is settled.
    void hold(const QString& source);
    // Settles the batch for the lines held and reports them in their order; i is the
    // line after them and moves back by the lines that went. With overlap, only the
    // lines whose sync began before are reported, and the sync of those held begins:
    // the next copies are made while it runs.
    void settleHeld(int& i, bool overlap = false);
    // Reports the lines of held, which come before the after lines held still, before i.
    void reportHeld(const std::vector<std::unique_ptr<CopyJob>>& held,
                    const std::vector<std::pair<quint64, platform::CopyResult>>& settled, int& i,
                    int after);
    int rowOf(const QString& source, int expected) const;
    platform::CopyResult copy(CopyJob& job, TargetFolders& folders,
                              const platform::CopyOptions& options);
    std::optional<platform::CopyResult> copyOnWorker(CopyJob& job, int worker);
    platform::CopyResult copyOnCaller(CopyJob& job);
    void account(const platform::CopyResult& r, const QString& source, bool recorded);
    void recordCompleted();
    void waitUntilIdle();
    // Drops the job of a line; a worker never touches it again.
    void forget(const QString& source);
    void stopAt(int i);
    void finishLeftovers();

    CollectionList& m_list;
    const QString m_target;
    const TransferOptions& m_options;
    TransferHooks& m_hooks;
    TransferResult m_result;
    platform::CopyOptions m_copy;
    TargetFolders m_folders; // of the calling thread
    // The files this run has put in place: a later line never replaces one of them (two
    // files of one name in a flat transfer would otherwise leave only the last, and a
    // move would destroy the first).
    std::mutex m_writtenLock;
    FileIdSet m_written;
    // Whether a file may be replaced without a trash: asked at most once a run, by the
    // calling thread.
    std::mutex m_answerLock;
    std::optional<bool> m_withoutTrash;
    // One large copy at a time among the workers.
    std::mutex m_largeFile;
    // The run was stopped: results are taken as they are, nothing is copied again.
    bool m_stopping = false;

    // The lines submitted and not taken yet, by line.
    std::unordered_map<QString, std::unique_ptr<CopyJob>> m_jobs;
    size_t m_window = 1;
    int m_next = 0; // the first line lookAhead has not looked at
    std::vector<std::unique_ptr<TargetFolders>> m_workerFolders;
    // A move's sources wait here until their copies are on the disk; the jobs of their
    // lines wait in m_held, in the order of the list, to be reported once they went.
    std::unique_ptr<platform::MoveBatch> m_batch;
    std::vector<std::unique_ptr<CopyJob>> m_held;
    std::vector<std::unique_ptr<CopyJob>> m_syncing; // held, their sync under way
    // Last: destroyed first, so that no worker outlives a job or a folder.
    std::unique_ptr<CopyWorkers> m_workers;
};

TransferResult TransferRun::run()
{
    int i = 0;
    while (i < m_list.count()) {
        if (m_hooks.aborted()) {
            stopAt(i);
            break;
        }
        const QString source = m_list.line(i);
        if (!wanted(source)) {
            ++i;
            continue;
        }
        if (!isTransferableLine(source)) {
            if (!m_held.empty() || !m_syncing.empty()) { // the lines before it go first
                settleHeld(i);
                continue;
            }
            m_hooks.lineFailed(i, source, invalidLineReason(source));
            ++m_result.failed;
            ++i;
            m_hooks.afterFile();
            continue;
        }
        CopyJob& job = jobFor(source);
        if (m_workers) {
            lookAhead(i + 1);
            await(job);
            // The hooks that ran meanwhile changed the list: this pass begins anew.
            if (i >= m_list.count() || m_list.line(i) != source)
                continue;
        } else {
            job.result = copyOnCaller(job);
            job.state = CopyJob::State::Finished;
        }
        consume(job, i);
    }
    settleHeld(i);
    finishLeftovers();
    m_result.statusText =
        QString::number(m_result.transferred) + QStringLiteral(" Dateien in ") + m_target +
        (m_options.copy ? QStringLiteral(" kopiert") : QStringLiteral(" verschoben"));
    if (m_result.renamed > 0)
        m_result.statusText += QStringLiteral(", davon %1 umbenannt").arg(m_result.renamed);
    if (m_result.identical > 0)
        m_result.statusText += QStringLiteral(", %1 bereits vorhanden").arg(m_result.identical);
    return m_result;
}

CopyJob& TransferRun::jobFor(const QString& source)
{
    if (const auto it = m_jobs.find(source); it != m_jobs.end())
        return *it->second;
    auto job = std::make_unique<CopyJob>();
    job->source = source;
    job->bytes = platform::encodeName(source);
    if (m_workers) {
        job->keys.append(targetKey(source, m_options.keepStructure, m_options.renameSameNames));
        // A move, and lifting read-only, change the source itself: two lines that reach
        // one file (a link and its file) go one after the other.
        platform::FileInfo info;
        if ((!m_options.copy || m_options.ignoreAttributes) && platform::statPath(source, info))
            job->keys.append(QStringLiteral("\x01%1:%2").arg(info.device).arg(info.inode));
        m_workers->submit(job.get());
    }
    CopyJob& added = *job;
    m_jobs.emplace(source, std::move(job));
    return added;
}

void TransferRun::lookAhead(int from)
{
    m_next = std::max(m_next, from);
    while (m_jobs.size() < m_window && m_next < m_list.count()) {
        const QString& line = m_list.line(m_next++);
        if (wanted(line) && isTransferableLine(line) && m_jobs.find(line) == m_jobs.end())
            jobFor(line);
    }
}

void TransferRun::await(CopyJob& job)
{
    // The file in turn shows its progress, chunk by chunk as the copy reports it (or
    // every 50 ms), and may be cancelled there.
    qint64 reported = 0;
    while (!m_workers->waitFor(job, ProgressInterval, reported)) {
        recordCompleted();
        const qint64 total = job.total.load();
        const qint64 done = job.done.load();
        if (total > 0 && done != reported) {
            reported = done;
            if (!m_hooks.fileProgress(done, total))
                job.cancel = true;
        }
    }
}

void TransferRun::recordCompleted()
{
    // Into the journal as soon as a file is in place, whichever line is in turn, so that
    // an undo after a killed run finds every file the workers placed.
    if (!m_workers)
        return;
    for (CopyJob* job : m_workers->takeCompleted()) {
        if (!job->recorded && m_options.journal)
            recordInJournal(*m_options.journal, job->result, m_options.copy, job->source, m_target,
                            m_options.keepStructure);
        job->recorded = true;
    }
}

void TransferRun::consume(CopyJob& job, int& i)
{
    recordCompleted();
    const QString source = job.source;
    platform::CopyResult r = job.result;
    if (job.neededAnswer && r.status == CopyStatus::NoTrash && !m_stopping) {
        // The copy was told no for want of an answer and did nothing: now it is asked,
        // and with yes the line is copied again here.
        bool answer;
        {
            std::unique_lock<std::mutex> lock(m_answerLock);
            if (!m_withoutTrash) {
                lock.unlock();
                answer = m_hooks.replaceWithoutTrash(source);
                lock.lock();
                m_withoutTrash = answer;
            }
            answer = *m_withoutTrash;
        }
        if (answer) {
            r = copyOnCaller(job);
            job.recorded = false;
        }
    }
    if (r.status == CopyStatus::NoSpace && m_workers && !m_stopping) {
        // The files copied beside it may have taken the space that one after the other
        // would have had free: once none runs, it is tried again here.
        m_workers->pause();
        waitUntilIdle();
        r = copyOnCaller(job);
        job.recorded = false;
        m_workers->resume();
    }
    if (m_batch && (r.ticket != 0 || !m_held.empty() || !m_syncing.empty())) {
        // In the journal before the source goes, so that undo finds the file.
        if (r.ok() && !job.recorded && m_options.journal)
            recordInJournal(*m_options.journal, r, m_options.copy, source, m_target,
                            m_options.keepStructure);
        job.recorded = job.recorded || r.ok();
        job.result = r;
        hold(source); // job is gone from here on
        ++i;
        if (m_batch->full())
            settleHeld(i, true);
        return;
    }
    const bool recorded = job.recorded;
    forget(source); // job is gone from here on
    report(r, source, recorded, i);
}

void TransferRun::report(const platform::CopyResult& r, const QString& source, bool recorded,
                         int& i)
{
    if (r.ok()) {
        account(r, source, recorded);
        m_list.removeLine(i);
        if (m_next > i)
            --m_next;
        m_hooks.lineRemoved(m_list.count());
        m_hooks.afterFile();
        return;
    }
    if (isSameNameFailure(r.status))
        m_result.sameNameFailed.append(source);
    m_hooks.lineFailed(i, source, copyStatusText(r.status, r.error));
    ++m_result.failed;
    ++i;
    m_hooks.afterFile();
}

void TransferRun::hold(const QString& source)
{
    const auto it = m_jobs.find(source);
    if (it == m_jobs.end())
        return;
    if (m_workers)
        m_workers->release(*it->second);
    m_held.push_back(std::move(it->second));
    m_jobs.erase(it);
}

namespace {

std::vector<quint64> ticketsOf(const std::vector<std::unique_ptr<CopyJob>>& jobs)
{
    std::vector<quint64> tickets;
    for (const std::unique_ptr<CopyJob>& job : jobs)
        if (job->result.ticket != 0)
            tickets.push_back(job->result.ticket);
    return tickets;
}

} // namespace

void TransferRun::settleHeld(int& i, bool overlap)
{
    recordCompleted();
    if (!m_syncing.empty()) { // their lines come first
        const auto settled = m_batch->settle(ticketsOf(m_syncing));
        reportHeld(std::exchange(m_syncing, {}), settled, i, int(m_held.size()));
    }
    if (m_held.empty())
        return;
    const std::vector<quint64> tickets = ticketsOf(m_held);
    // The journal is on the disk before the sources go: undo needs its entries.
    if (m_options.journal && !tickets.empty())
        m_options.journal->sync();
    if (overlap) {
        m_batch->startSync(tickets);
        m_syncing = std::exchange(m_held, {});
        return;
    }
    const auto settled = m_batch->settle(tickets);
    reportHeld(std::exchange(m_held, {}), settled, i, 0);
}

void TransferRun::reportHeld(const std::vector<std::unique_ptr<CopyJob>>& held,
                             const std::vector<std::pair<quint64, platform::CopyResult>>& settled,
                             int& i, int after)
{
    std::unordered_map<quint64, platform::CopyResult> byTicket;
    for (const auto& [ticket, r] : settled)
        byTicket.emplace(ticket, r);
    for (size_t k = 0; k < held.size(); ++k) {
        const CopyJob& job = *held[k];
        platform::CopyResult r = job.result;
        if (r.ticket != 0)
            r = byTicket[r.ticket];
        // Unless the hooks changed the list, the lines not reported yet are those just
        // before i.
        int row = rowOf(job.source, i - after - int(held.size() - k));
        if (row < 0) { // taken out of the list meanwhile: it counts where it came through
            if (r.ok())
                account(r, job.source, job.recorded);
            continue;
        }
        const int at = row, lines = m_list.count();
        report(r, job.source, job.recorded, row);
        if (m_list.count() < lines && at < i)
            --i;
    }
}

int TransferRun::rowOf(const QString& source, int expected) const
{
    if (expected >= 0 && expected < m_list.count() && m_list.line(expected) == source)
        return expected;
    for (int k = 0, n = m_list.count(); k < n; ++k)
        if (m_list.line(k) == source)
            return k;
    return -1;
}

void TransferRun::account(const platform::CopyResult& r, const QString& source, bool recorded)
{
    if (m_options.journal && !recorded)
        recordInJournal(*m_options.journal, r, m_options.copy, source, m_target,
                        m_options.keepStructure);
    if (r.identical)
        ++m_result.identical;
    else
        ++m_result.transferred;
    if (!r.renamedTo.isEmpty() && !r.identical)
        ++m_result.renamed;
}

platform::CopyResult TransferRun::copy(CopyJob& job, TargetFolders& folders,
                                       const platform::CopyOptions& options)
{
    const qsizetype slash = job.bytes.lastIndexOf('/');
    platform::CopyResult r;
    QByteArray sourceFolder = job.bytes.left(slash + 1);
    if (m_options.keepStructure)
        sourceFolder = platform::encodeName(structurePath(platform::decodeName(sourceFolder)));
    const TargetDirectory* dir =
        folders.folderFor(sourceFolder, m_options.keepStructure, r.status, r.error);
    if (!dir)
        return r;
    const QByteArray name = job.bytes.mid(slash + 1);
    r = m_options.copy ? platform::copyInto(job.bytes, *dir, name, options)
                       : platform::moveInto(job.bytes, *dir, name, options);
    if (r.ok() && m_copy.replace && !r.identical) {
        std::lock_guard<std::mutex> lock(m_writtenLock);
        m_written.insert(r.device, r.inode);
    }
    return r;
}

std::optional<platform::CopyResult> TransferRun::copyOnWorker(CopyJob& job, int worker)
{
    // Never a hook here: progress and cancel go through the job, and the question about
    // replacing without a trash is left to the calling thread.
    platform::CopyOptions options = m_copy;
    options.progress = [this, &job](qint64 done, qint64 total) {
        job.total.store(total);
        job.done.store(done);
        m_workers->progressed();
        return !job.cancel.load();
    };
    options.replaceWithoutTrash = [this, &job] {
        std::lock_guard<std::mutex> lock(m_answerLock);
        if (m_withoutTrash)
            return *m_withoutTrash;
        job.neededAnswer = true;
        return false;
    };
    platform::FileInfo info;
    std::unique_lock<std::mutex> large(m_largeFile, std::defer_lock);
    if (platform::statPath(job.source, info) && info.size >= LargeFile) {
        large.lock();
        if (job.cancel.load())
            return std::nullopt;
    }
    const platform::CopyResult r = copy(job, *m_workerFolders[size_t(worker)], options);
    // See consume(): these are done again on the calling thread.
    job.retry =
        (job.neededAnswer && r.status == CopyStatus::NoTrash) || r.status == CopyStatus::NoSpace;
    return r;
}

platform::CopyResult TransferRun::copyOnCaller(CopyJob& job)
{
    platform::CopyOptions options = m_copy;
    options.progress = [this](qint64 done, qint64 total) {
        return m_hooks.fileProgress(done, total);
    };
    options.replaceWithoutTrash = [this, &job] {
        std::lock_guard<std::mutex> lock(m_answerLock);
        if (!m_withoutTrash)
            m_withoutTrash = m_hooks.replaceWithoutTrash(job.source);
        return *m_withoutTrash;
    };
    return copy(job, m_folders, options);
}

void TransferRun::waitUntilIdle()
{
    // Meanwhile the progress shown is that of a file still running; when fileProgress
    // says stop, every running file is cancelled.
    CopyJob* running = nullptr;
    qint64 reported = -1;
    while (!m_workers->waitIdle(ProgressInterval, running)) {
        recordCompleted();
        const qint64 total = running->total.load();
        const qint64 done = running->done.load();
        if (total > 0 && done != reported) {
            reported = done;
            if (!m_hooks.fileProgress(done, total))
                m_workers->cancel();
        }
    }
}

void TransferRun::forget(const QString& source)
{
    const auto it = m_jobs.find(source);
    if (it == m_jobs.end())
        return;
    if (m_workers)
        m_workers->release(*it->second);
    m_jobs.erase(it);
}

void TransferRun::stopAt(int i)
{
    m_result.aborted = true;
    m_stopping = true;
    // Nothing more begins; what runs finishes, as the one file would that runs when the
    // flag goes up, unless fileProgress cancels it meanwhile.
    if (m_workers) {
        m_workers->withdraw();
        waitUntilIdle();
        recordCompleted();
    }
    // The lines from here on: those whose copy came through are taken as ever, the
    // rest were not tried. A copy that waited for the answer about the trash did
    // nothing, so its line was not tried either.
    while (i < m_list.count()) {
        const QString source = m_list.line(i);
        if (!wanted(source)) {
            ++i;
            continue;
        }
        const auto it = m_jobs.find(source);
        if (it != m_jobs.end() && it->second->state == CopyJob::State::Finished &&
            !(it->second->neededAnswer && it->second->result.status == CopyStatus::NoTrash)) {
            consume(*it->second, i);
            continue;
        }
        forget(source);
        ++m_result.left;
        ++i;
    }
    settleHeld(i);
}

void TransferRun::finishLeftovers()
{
    if (m_jobs.empty())
        return;
    // Jobs whose lines the hooks took out of the list (or moved before the current one)
    // while they ran: what is still running is cancelled; a file that came through is
    // at the target and counts, and goes into the journal, so that undo finds it.
    m_stopping = true;
    if (m_workers) {
        m_workers->stop();
        recordCompleted();
    }
    while (!m_jobs.empty()) {
        CopyJob& job = *m_jobs.begin()->second;
        const QString source = job.source;
        const bool done = job.state == CopyJob::State::Finished && job.result.ok();
        int at = -1;
        if (done && m_list.contains(source))
            for (int k = 0; k < m_list.count() && at < 0; ++k)
                if (m_list.line(k) == source)
                    at = k;
        if (at >= 0) {
            consume(job, at);
            continue;
        }
        if (done && job.result.ticket != 0)
            hold(source); // counts once its source went
        else if (done)
            account(job.result, source, job.recorded);
        forget(source);
    }
    int end = m_list.count();
    settleHeld(end);
}

} // namespace

TransferResult Uebertragen(CollectionList& list, const QString& target,
                           const TransferOptions& options, TransferHooks& hooks)
{
    return TransferRun(list, target, options, hooks).run();
}
