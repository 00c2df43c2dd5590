#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

// Runs long list work (play-list rebuilds, folder scans) on one worker thread,
// one job at a time and in the order asked, so two never interleave. A job has
// three parts:
//   Start  runs on the window's thread when the job's turn comes and copies
//          what the work needs, so the work sees the lists as they are then;
//   Work   runs on the worker and reads only those copies;
//   Finish is what the work returns; it runs on the window's thread, where it
//          may touch the lists and show boxes.
// The runner is busy from the first job's start until the last queued job
// has finished.
class ListJobRunner : public QObject
{
    Q_OBJECT

public:
    using Finish = std::function<void()>;
    using Work = std::function<Finish()>;
    using Start = std::function<Work()>;

    explicit ListJobRunner(QObject *parent = nullptr);
    // Asks a running job to stop early (the scan checks between folders),
    // waits for it and drops its result and the queue.
    ~ListJobRunner() override;

    // Queues a job, or starts it when nothing runs. A job with a key is
    // dropped while another with the same key still waits for its turn: that
    // one will read the lists as they are when it starts anyway.
    void enqueue(Start start, const QString &coalesceKey = QString());

    // A job runs or waits.
    bool isBusy() const { return m_running || !m_queue.isEmpty(); }

signals:
    // After a job's Finish has run.
    void jobFinished();
    // After the last queued job has finished.
    void idle();
    // From the first job's start until the last queued job has finished.
    void busyChanged(bool busy);

private:
    struct Pending
    {
        Start start;
        QString key;
    };

    void startNext();
    void finish(const Finish &done);

    QThread m_thread;
    std::unique_ptr<QObject> m_workerContext;
    QList<Pending> m_queue;
    bool m_running = false;
    bool m_toldBusy = false;
};
