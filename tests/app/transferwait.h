#pragma once

// Waiting for the main window's transfer job, and acting between two of its files or
// within one while the job waits.

#include "app/tmainform.h"
#include "core/transferjob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

// Runs the events until the transfer the window runs has finished, its closing box
// answered; returns at once when none runs.
inline void waitForTransfer(Tmainform& form)
{
    if (!form.TransferRunning())
        return;
    QEventLoop loop;
    QObject::connect(&form, &Tmainform::TransferFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, [&loop] {
        ADD_FAILURE() << "the transfer did not finish";
        loop.quit();
    });
    loop.exec();
}

// Runs action on this thread after the n-th file of each following transfer, while its
// job waits (the reports of the files before have arrived by then).
class AfterFile
{
public:
    AfterFile(Tmainform& form, int n, std::function<void()> action)
        : m_form(form), m_action(std::move(action))
    {
        QObject::connect(&form, &Tmainform::TransferStarting, &m_context,
                         [this](TransferJob*) { m_done = 0; });
        form.SetTransferPacer([this, n] {
            if (++m_done == n)
                QMetaObject::invokeMethod(&m_context, m_action, Qt::BlockingQueuedConnection);
        });
    }
    ~AfterFile() { m_form.SetTransferPacer({}); }
    AfterFile(const AfterFile&) = delete;
    AfterFile& operator=(const AfterFile&) = delete;

private:
    Tmainform& m_form;
    std::function<void()> m_action;
    QObject m_context;
    std::atomic<int> m_done{0};
};

// Runs action on this thread at the first progress report within a file of the next
// transfer (a file of several copy chunks), while its job waits.
class InsideFile
{
public:
    InsideFile(Tmainform& form, std::function<void(qint64 done, qint64 total)> action)
        : m_action(std::move(action))
    {
        QObject::connect(&form, &Tmainform::TransferStarting, &m_context, [this](TransferJob* job) {
            QObject::connect(
                job, &TransferJob::fileProgress, &m_context,
                [this](qint64 done, qint64 total) {
                    if (!m_seen && done < total) {
                        m_seen = true;
                        m_action(done, total);
                    }
                },
                Qt::BlockingQueuedConnection);
        });
    }
    bool seen() const { return m_seen; }

private:
    std::function<void(qint64, qint64)> m_action;
    QObject m_context;
    bool m_seen = false;
};
