#include "work/ListJobRunner.h"

ListJobRunner::ListJobRunner(QObject *parent)
    : QObject(parent)
    , m_workerContext(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("ListWorker"));
    m_workerContext->moveToThread(&m_thread);
    m_thread.start();
}

ListJobRunner::~ListJobRunner()
{
    m_queue.clear();
    m_thread.requestInterruption();
    m_thread.quit();
    m_thread.wait();
}

void ListJobRunner::enqueue(Start start, const QString &coalesceKey)
{
    if (!coalesceKey.isEmpty()) {
        for (const Pending &p : std::as_const(m_queue)) {
            if (p.key == coalesceKey)
                return;
        }
    }
    m_queue.append({std::move(start), coalesceKey});
    if (!m_running)
        startNext();
}

void ListJobRunner::startNext()
{
    if (m_queue.isEmpty()) {
        if (m_toldBusy) {
            m_toldBusy = false;
            emit busyChanged(false);
        }
        emit idle();
        return;
    }
    const Pending job = m_queue.takeFirst();
    m_running = true;
    // One change for a run of jobs, however many follow each other.
    if (!m_toldBusy) {
        m_toldBusy = true;
        emit busyChanged(true);
    }
    Work work = job.start();
    // Queued both ways: the work runs in the worker's event loop, and its
    // result comes back as an event to this object on the window's thread.
    // Events for this object die with it, so a late result is dropped.
    QMetaObject::invokeMethod(
        m_workerContext.get(),
        [this, work = std::move(work)] {
            Finish done = work ? work() : Finish();
            QMetaObject::invokeMethod(
                this, [this, done = std::move(done)] { finish(done); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ListJobRunner::finish(const Finish &done)
{
    // Still running while Finish shows its boxes, so nothing new starts then.
    if (done)
        done();
    m_running = false;
    emit jobFinished();
    startNext();
}
