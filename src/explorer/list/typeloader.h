#pragma once

#include <QList>
#include <QMimeType>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Looks up the MIME types of file names on a thread of its own, so that drawing a list
// never waits for the type database. By name only: no file is opened or looked at.
//
// Requests are looked up in the order they came (a view asks for its visible rows
// first, top to bottom) and answered in batches through Resolved, a signal emitted on
// the loader's thread, to be received queued on the window's thread. A batch holds
// what was looked up while requests kept coming (a paint asks row after row, so a
// batch waits a millisecond for the next one), at most some 15 ms of work, so the
// first rows of a long queue show early. The type names and icons are made from the
// answers by the receiver, on its own thread (icons must be created there).
//
// The thread starts with the first request and sleeps while there is nothing to do.
// Deleting the loader drops what is queued and waits only for the one lookup in
// progress; no answer is emitted after that.
class TypeLoader : public QObject
{
    Q_OBJECT
public:
    // One answer: the key it was asked under and the type the name gives.
    struct Answer
    {
        QString key;
        QMimeType type;
    };

    explicit TypeLoader(QObject* parent = nullptr);
    ~TypeLoader() override;

    // Queues the lookup of name's type (the folder type when folder is set) under key.
    // A key asked again before its answer came is looked up again: the caller keeps
    // track of what it asked. O(1).
    void Request(const QString& key, const QString& name, bool folder);
    // Drops the requests not started yet (their answers do not come). O(queued).
    void DropQueued();

    // The type name gives by name alone, respectively the folder type; safe on any
    // thread. Counted for LookupsOnThisThread.
    static QMimeType TypeOfName(const QString& name);
    static QMimeType FolderType();
    // How many lookups the type database had from the calling thread, and from all
    // threads, since the process started.
    static quint64 LookupsOnThisThread();
    static quint64 LookupsInAll();

Q_SIGNALS:
    void Resolved(const QList<TypeLoader::Answer>& answers);

private:
    struct Pending
    {
        QString key;
        QString name;
        bool folder = false;
    };
    void run();
    // Looks up r and loads what the receiver will read of its type, so that reading
    // it on the window's thread costs no parsing there.
    static Answer resolve(const Pending& r);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Pending> m_queue;
    bool m_stop = false;
    bool m_noThread = false; // no thread could be started: requests are answered at once
    std::thread m_thread;
};
