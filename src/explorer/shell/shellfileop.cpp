#include "explorer/shell/shellfileop.h"

#include "core/messages.h"
#include "explorer/shell/fileoptext.h"
#include "explorer/shell/shelloperations.h"
#include "platform/fileoperation.h"
#include "platform/filesystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QStringBuilder>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Questions through the message module, progress in a dialog that appears only
// when the work takes longer than a moment. Failures are gathered and shown in one
// box at the end: a clipboard of many files that are gone must not open a box each.
class DialogObserver : public platform::FileOpObserver
{
public:
    explicit DialogObserver(platform::FileOp op) : m_op(op) { m_clock.start(); }

    bool confirmDelete(const QStringList& paths) override
    {
        const QString text =
            paths.size() == 1
                ? QString(u"Möchten Sie \"" % paths.first() % u"\" in den Papierkorb verschieben?")
                : QString(u"Möchten Sie diese " % QString::number(paths.size()) %
                          u" Objekte in den Papierkorb verschieben?");
        return msg::AskYesNo(text, QStringLiteral("Löschen bestätigen"));
    }

    bool confirmPermanentDelete(const QString& path) override
    {
        return msg::AskYesNo(u"\"" % path %
                                 u"\" kann nicht in den Papierkorb verschoben werden.\n"
                                 u"Möchten Sie es endgültig löschen?",
                             QStringLiteral("Löschen bestätigen"));
    }

    platform::ReplaceChoice askReplace(const QString& target, bool isFolder, bool& forAll) override
    {
        const QString text =
            isFolder ? QString(u"Der Ordner \"" % target %
                               u"\" existiert bereits.\nSollen die Dateien darin zusammengeführt "
                               u"und gleichnamige Dateien ersetzt werden?")
                     : QString(u"Die Datei \"" % target %
                               u"\" existiert bereits.\nSoll sie ersetzt werden?");
        const msg::Reply reply =
            msg::Ask(msg::Message{msg::Kind::Question, QStringLiteral("Ersetzen bestätigen"), text,
                                  msg::Buttons::ReplaceSkipCancel, true});
        forAll = reply.forAll;
        switch (reply.answer) {
        case msg::Answer::Replace:
        case msg::Answer::Yes:
            return platform::ReplaceChoice::Replace;
        case msg::Answer::Skip:
        case msg::Answer::No:
            return platform::ReplaceChoice::Skip;
        default:
            return platform::ReplaceChoice::Cancel;
        }
    }

    void error(const platform::FileOpFailure& failure) override
    {
        m_errors.append(fileOpFailureText(failure));
    }

    // Closes the progress dialog and shows what failed, all in one box.
    void finish(const platform::FileOpResult& result, qsizetype items)
    {
        m_dialog.reset();
        if (m_errors.isEmpty())
            return;
        if (m_errors.size() == 1) {
            msg::ErrorBox(m_errors.first());
            return;
        }
        const int failed = std::max(result.failedItems, 1);
        QString text = failed == 1
                           ? QString(u"1 von " % QString::number(items) %
                                     u" Objekten konnte nicht bearbeitet werden.")
                           : QString(QString::number(failed) % u" von " % QString::number(items) %
                                     u" Objekten konnten nicht bearbeitet werden.");
        if (m_errors.size() != failed)
            text += u" (" % QString::number(m_errors.size()) % u" Fehler)";
        text += QLatin1Char('\n');
        // The first few in the box itself, every one of them in its details.
        constexpr qsizetype shown = 3;
        for (qsizetype i = 0; i < std::min(shown, m_errors.size()); ++i)
            text += u"\n" % m_errors[i];
        if (m_errors.size() > shown)
            text += QStringLiteral("\n...");
        msg::ErrorBoxWithDetails(text, m_errors.join(QLatin1Char('\n')));
    }

    // Brings the dialog up to date; false once "Abbrechen" was pressed. Called on this
    // thread every 40 ms while the operation runs on its own.
    bool progress(qint64 done, qint64 total, const QString& current) override
    {
        if (!m_dialog && m_clock.elapsed() > 400 && QApplication::instance()) {
            m_dialog = std::make_unique<QProgressDialog>(title(), QStringLiteral("Abbrechen"), 0,
                                                         1000, QApplication::activeWindow());
            m_dialog->setWindowTitle(QStringLiteral("Tobrin"));
            m_dialog->setWindowModality(Qt::ApplicationModal);
            m_dialog->setMinimumDuration(0);
            m_dialog->show();
        }
        if (m_dialog) {
            m_dialog->setLabelText(title() % u"\n" % current);
            m_dialog->setValue(total > 0 ? int(done * 1000 / total) : 0);
            if (m_dialog->wasCanceled())
                return false;
        }
        return true;
    }

private:
    QString title() const
    {
        switch (m_op) {
        case platform::FileOp::Copy:
            return QStringLiteral("Kopieren...");
        case platform::FileOp::Move:
            return QStringLiteral("Verschieben...");
        case platform::FileOp::Delete:
            return QStringLiteral("In den Papierkorb verschieben...");
        case platform::FileOp::Rename:
            return QStringLiteral("Umbenennen...");
        }
        return {};
    }

    platform::FileOp m_op;
    QElapsedTimer m_clock;
    std::unique_ptr<QProgressDialog> m_dialog;
    QStringList m_errors;
};

// The operation's side of the observer, on the worker thread: questions and failures
// go to the dialog observer on the window's thread, one at a time, and only the worker
// waits for them; progress is left for the window to fetch, and a cancel from there is
// answered at the next report.
class RelayObserver : public platform::FileOpObserver
{
public:
    RelayObserver(DialogObserver& dialog, QObject& windowThread)
        : m_dialog(dialog), m_windowThread(windowThread)
    {
    }

    bool confirmDelete(const QStringList& paths) override
    {
        bool yes = false;
        onWindowThread([&] { yes = m_dialog.confirmDelete(paths); });
        return yes;
    }
    bool confirmPermanentDelete(const QString& path) override
    {
        bool yes = false;
        onWindowThread([&] { yes = m_dialog.confirmPermanentDelete(path); });
        return yes;
    }
    platform::ReplaceChoice askReplace(const QString& target, bool isFolder, bool& forAll) override
    {
        platform::ReplaceChoice choice = platform::ReplaceChoice::Cancel;
        onWindowThread([&] { choice = m_dialog.askReplace(target, isFolder, forAll); });
        return choice;
    }
    void error(const platform::FileOpFailure& failure) override
    {
        const std::lock_guard lock(m_mutex);
        m_errors.push_back(failure);
    }
    bool progress(qint64 done, qint64 total, const QString& current) override
    {
        const std::lock_guard lock(m_mutex);
        m_done = done;
        m_total = total;
        m_current = current;
        return !m_cancelled;
    }

    // On the window's thread: the failures so far go to the dialog observer.
    void forwardErrors()
    {
        std::vector<platform::FileOpFailure> errors;
        {
            const std::lock_guard lock(m_mutex);
            errors.swap(m_errors);
        }
        for (const platform::FileOpFailure& e : errors)
            m_dialog.error(e);
    }

    // On the window's thread.
    bool forwardProgress()
    {
        forwardErrors();
        qint64 done, total;
        QString current;
        {
            const std::lock_guard lock(m_mutex);
            done = m_done;
            total = m_total;
            current = m_current;
        }
        if (m_dialog.progress(done, total, current))
            return true;
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
        return false;
    }

private:
    void onWindowThread(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&m_windowThread, work, Qt::BlockingQueuedConnection);
    }

    DialogObserver& m_dialog;
    QObject& m_windowThread;
    std::mutex m_mutex;
    qint64 m_done = 0;
    qint64 m_total = 0;
    QString m_current;
    std::vector<platform::FileOpFailure> m_errors;
    bool m_cancelled = false;
};

} // namespace

bool ShellFileOp(int operation, const QString& source, const QString& target)
{
    if (operation < 1 || operation > 4)
        return false;
    const auto op = platform::FileOp(operation);
    QStringList sources = source.split(QChar(0), Qt::SkipEmptyParts);
    QString dest = target;
    dest.remove(QChar(0));
    if (sources.isEmpty())
        return false;
    // One operation at a time: a second one started from the window meanwhile would
    // work on what the first is changing.
    static bool running = false;
    if (running) {
        msg::Beep();
        return false;
    }
    running = true;
    DialogObserver observer(op);
    QObject windowThread;
    RelayObserver relay(observer, windowThread);
    platform::FileOpResult result;
    {
        // The work runs on a thread of its own; this thread shows its questions and its
        // progress until it has ended.
        const msg::JobScope job;
        QEventLoop loop;
        const std::unique_ptr<QThread> worker(QThread::create(
            [&] { result = platform::runFileOperation(op, sources, dest, relay); }));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        QTimer tick;
        tick.setInterval(40);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&relay] { relay.forwardProgress(); });
        tick.start();
        worker->start();
        loop.exec();
        worker->wait();
        relay.forwardErrors();
    }
    observer.finish(result, sources.size());
    running = false;
    return result.ok;
}
