/*
 * Holds frame tables in memory, keyed by keyFor's file identity and shared across threads under
 * one mutex. request queues a path and starts a single worker on first use. The worker reads each
 * table back from FrameTableFiles or walks the file, and writes long MP3 tables out. Every table,
 * whether it comes from the worker, make or keep, passes through store. store takes the key off
 * the queued set, keeps the table, drops the oldest tables over the entry limit, runs whenStored
 * callbacks and wakes waitFor.
 */
#include "FrameTableCache.h"

#include "FrameTableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <sys/stat.h>

namespace {

// About 30 hours of audio in one-second entries; the oldest tables go first.
constexpr qint64 MaxEntries = 100000;

}

FrameTableCache &FrameTableCache::instance()
{
    // Built on first call and destroyed at program exit, where the destructor joins the worker.
    static FrameTableCache cache;
    return cache;
}

FrameTableCache::FrameTableCache() = default;

FrameTableCache::~FrameTableCache()
{
    {
        // Pending jobs are dropped under the lock, so the worker returns at its next wait instead
        // of working through the queue.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

QString FrameTableCache::keyFor(const QString &path)
{
    struct stat st;
    // A path stat fails on, or one that is not a regular file, gives an empty key, which request
    // ignores and make does not store.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    // One arg() call: a "%2" in the path itself stays as it is.
    return QStringLiteral("%1\n%2\n%3.%4")
        .arg(path, QString::number(qint64(st.st_size)), QString::number(qint64(st.st_mtim.tv_sec)),
             QString::number(qint64(st.st_mtim.tv_nsec)));
}

FrameTableCache::Table FrameTableCache::find(const QString &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tables.value(key);
}

void FrameTableCache::request(const QString &key, const QString &path)
{
    if (key.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_tables.contains(key) || m_queued.contains(key))
            return;
        m_queued.insert(key);
        m_queue.emplace_back(key, path);
        // Started under the lock so two first requests cannot both start it.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

FrameTableCache::Table FrameTableCache::make(const QString &key, const QString &path)
{
    if (Table known = find(key))
        return known;
    Table table = std::make_shared<const Mp3FrameScanner::FrameTable>(Mp3FrameScanner::buildTableForFile(path));
    if (!key.isEmpty())
        store(key, table);
    return table;
}

FrameTableCache::Table FrameTableCache::waitFor(const QString &key, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stored.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return m_tables.contains(key) || !m_queued.contains(key); });
    return m_tables.value(key);
}

void FrameTableCache::whenStored(const QString &key, std::function<void(Table)> done)
{
    Table known;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        known = m_tables.value(key);
        if (!known) {
            m_waiting.insert(key, std::move(done));
            return;
        }
    }
    done(known);
}

void FrameTableCache::store(const QString &key, Table table)
{
    // The guards run in reverse order: the lock is released first, then callbacks run outside the
    // mutex with the table passed in, then waitFor wakes, so a callback may call back into the
    // cache.
    const auto tellWaiters = qScopeGuard([this] { m_stored.notify_all(); });
    QList<std::function<void(Table)>> waiting;
    const Table made = table;
    const auto callWaiting = qScopeGuard([&] {
        for (const auto &done : waiting)
            done(made);
    });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queued.remove(key);
    waiting = m_waiting.values(key);
    m_waiting.remove(key);
    if (m_tables.contains(key))
        return;
    // A table weighs its offsets plus one, and the oldest go until the total is within MaxEntries;
    // the newest stays even when it alone is over the limit.
    m_entries += qint64(table->offsets.size()) + 1;
    m_tables.insert(key, std::move(table));
    m_order.push_back(key);
    while (m_entries > MaxEntries && m_order.size() > 1) {
        if (const Table old = m_tables.take(m_order.front()))
            m_entries -= qint64(old->offsets.size()) + 1;
        m_order.pop_front();
    }
}

void FrameTableCache::run()
{
    for (;;) {
        std::pair<QString, QString> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_quit)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // A long file walked in an earlier run is read back instead.
        Table table = FrameTableFiles::read(job.first);
        if (!table) {
            auto made = std::make_shared<Mp3FrameScanner::FrameTable>(Mp3FrameScanner::buildTableForFile(job.second));
            if (made->counts.isMp3 && QFileInfo(job.second).size() >= FrameTableFiles::WorthKeepingBytes)
                FrameTableFiles::write(job.first, *made);
            table = std::move(made);
        }
        // The table is stored even when the walk found no MP3, so waitFor and whenStored callbacks
        // receive that empty table.
        store(job.first, std::move(table));
    }
}
