#include "work/ListJobRunner.h"

#include "PointerState.h"

ListJobRunner::ListJobRunner(PointerState &pointer, QObject *parent)
    : QObject(parent)
    , m_pointer(pointer)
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
        m_pointer.setKind(PointerState::Default);
        emit idle();
        return;
    }
    const Pending job = m_queue.takeFirst();
    m_running = true;
    m_pointer.setKind(PointerState::Hourglass);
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
