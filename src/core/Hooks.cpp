/*
 * Requests from the window's thread go into a deque guarded by a mutex. The first request starts
 * one worker thread, which takes paths from the front, stamps and analyses each, and posts the
 * result back to this object's thread. There finished stores the result, advances the "Find Hooks
 * Now" tally and emits known. A path stays in m_queued from want until finished, so a non-urgent
 * repeat is dropped. The destructor stops the worker and cancels the running analysis before
 * joining.
 */
#include "Hooks.h"

#include "HookAnalysis.h"
#include "ListeningStore.h"
#include "PathHash.h"
#include "PlayList.h"

#include <QDateTime>
#include <QFileInfo>
#include <gst/gst.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct FileStamp
{
    // A size of -1 marks a path that is not a regular file; starts and work both test for it.
    qint64 size = -1;
    qint64 modifiedMs = 0;
};

FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

}

Hooks::Hooks(ListeningStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_doneTimer.setSingleShot(true);
    m_doneTimer.setInterval(DoneShownMs);
    connect(&m_doneTimer, &QTimer::timeout, this, [this] { setProgress(QString()); });
}

Hooks::~Hooks()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_cancel = true;
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<std::vector<double>> Hooks::starts(const QString &path) const
{
    const FileStamp stamp = stampOf(path);
    if (stamp.size < 0)
        return std::nullopt;
    const std::optional<ListeningStore::StoredHook> stored = m_store.hook(pathHash(path), stamp.size, stamp.modifiedMs);
    if (!stored)
        return std::nullopt;
    // A stored result other than Found counts as known with no starts, so that file is not asked
    // for again.
    if (stored->status != int(HookAnalysis::Result::Status::Found))
        return std::vector<double>();
    return stored->starts;
}

bool Hooks::isKnown(const QString &path) const
{
    return starts(path).has_value();
}

void Hooks::want(const QString &path, bool urgent)
{
    if (path.isEmpty() || isKnown(path))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queued.contains(path)) {
            if (!urgent)
                return;
            // An urgent repeat moves the path to the front instead of leaving it where it waits.
            std::erase(m_queue, path);
        }
        m_queued.insert(path);
        if (urgent)
            m_queue.push_front(path);
        else
            m_queue.push_back(path);
        // The worker starts on the first request, under the lock, so two callers cannot both start
        // it.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { work(); });
    }
    m_changed.notify_all();
}

void Hooks::lookAhead(const PlayList &playList, int current)
{
    const int count = playList.count();
    // Positions are 1-based and wrap: with 6 files and current 5, this asks for 6, then 1, then 2.
    // A one-file list asks for nothing.
    for (int i = 1; i <= qMin(AheadInOrder, count - 1); ++i)
        want(playList.item((current - 1 + i) % count + 1), false);
}

void Hooks::findAll(const PlayList &playList)
{
    QSet<QString> asked;
    for (int i = 1; i <= playList.count(); ++i) {
        const QString path = playList.item(i);
        if (asked.contains(path) || m_batch.contains(path) || isKnown(path))
            continue;
        asked.insert(path);
        m_batch.insert(path);
        ++m_batchTotal;
        want(path, false);
    }
    // Stopping the timer keeps a finished batch's message from clearing this one early.
    m_doneTimer.stop();
    if (m_batch.isEmpty())
        setProgress(QStringLiteral("Every file's hook is known already"));
    else
        setProgress(QStringLiteral("Finding hooks: %1 of %2").arg(m_batchTotal - m_batch.size()).arg(m_batchTotal));
    if (m_batch.isEmpty())
        m_doneTimer.start();
}

void Hooks::work()
{
    // The lowest priority for this thread alone (Linux gives each thread a
    // nice value of its own); the decode's streaming threads take it over.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
    gst_init_check(nullptr, nullptr, nullptr);
    for (;;) {
        QString path;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping is checked first, so the worker leaves even when requests remain.
            if (m_stopping)
                return;
            path = m_queue.front();
            m_queue.pop_front();
        }
        Result result;
        result.path = path;
        // Stamped before the decode: a file changed while it is analysed is
        // kept under its old stamp, and so analysed again.
        const FileStamp stamp = stampOf(path);
        result.size = stamp.size;
        result.modifiedMs = stamp.modifiedMs;
        // A missing file leaves keep false: nothing is stored, but finished still clears it from
        // the queue and the batch.
        if (stamp.size >= 0) {
            HookAnalysis::Options options;
            options.cancel = &m_cancel;
            const HookAnalysis::Result analysis = HookAnalysis::analyseFile(path, options);
            result.status = int(analysis.status);
            result.starts = analysis.hook.starts;
            // A cancelled analysis is not stored, so the file is asked for again later.
            result.keep = analysis.status != HookAnalysis::Result::Status::Cancelled;
        }
        // The result is handed back by value, and finished runs on this object's thread, not the
        // worker's.
        QMetaObject::invokeMethod(this, [this, result] { finished(result); }, Qt::QueuedConnection);
    }
}

void Hooks::finished(const Result &result)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queued.remove(result.path);
    }
    ++m_analysed;
    if (result.keep)
        m_store.putHook(pathHash(result.path), result.size, result.modifiedMs,
                        {result.status, result.starts});
    // Only files asked for by "Find Hooks Now" advance the tally; a file counts as found when it
    // has starts.
    if (m_batch.remove(result.path)) {
        if (!result.starts.empty())
            ++m_batchFound;
        if (m_batch.isEmpty()) {
            setProgress(QStringLiteral("Hooks found in %1 of %2 files").arg(m_batchFound).arg(m_batchTotal));
            // The totals are reset so the next "Find Hooks Now" counts from zero.
            m_batchTotal = m_batchFound = 0;
            m_doneTimer.start();
        } else {
            setProgress(
                QStringLiteral("Finding hooks: %1 of %2").arg(m_batchTotal - m_batch.size()).arg(m_batchTotal));
        }
    }
    emit known(result.path);
}

void Hooks::setProgress(const QString &text)
{
    // An unchanged text emits nothing.
    if (text == m_progress)
        return;
    m_progress = text;
    emit progressChanged(text);
}
