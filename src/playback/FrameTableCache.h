#pragma once

#include "Mp3FrameScanner.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Frame tables of the files played lately, made once per file on a thread of
// their own: walking an hour-long file takes tens of milliseconds warm and
// far longer from a cold disk, too long for a section start. A table is
// found again only while the file keeps its path, size and modification time.
// Tables of long files are also kept on disk (FrameTableFiles) for later runs.
class FrameTableCache
{
public:
    using Table = std::shared_ptr<const Mp3FrameScanner::FrameTable>;

    static FrameTableCache &instance();

    FrameTableCache();
    ~FrameTableCache();
    FrameTableCache(const FrameTableCache &) = delete;
    FrameTableCache &operator=(const FrameTableCache &) = delete;

    // The file's identity: path, size and modification time; empty when the
    // file cannot be looked at.
    static QString keyFor(const QString &path);

    // The table made for this key, or none yet.
    Table find(const QString &key) const;
    // Makes the table on the worker unless it is there or on its way.
    void request(const QString &key, const QString &path);
    // Makes the table now on the calling thread (for small files) and keeps it.
    Table make(const QString &key, const QString &path);
    // The table once the worker has made it, waiting at most timeoutMs; none
    // when it is not on its way or not done by then.
    Table waitFor(const QString &key, int timeoutMs);
    // Keeps a table made elsewhere (read back from disk).
    void keep(const QString &key, Table table) { store(key, std::move(table)); }
    // Runs done with the table once it is there: at once on this thread when
    // it is, else on the worker right after it is made. Nothing runs for a
    // table that never comes (no MP3, the cache ends first).
    void whenStored(const QString &key, std::function<void(Table)> done);

private:
    void store(const QString &key, Table table);
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_stored;
    QHash<QString, Table> m_tables;
    std::deque<QString> m_order; // oldest first, for trimming
    qint64 m_entries = 0;
    std::deque<std::pair<QString, QString>> m_queue;
    QSet<QString> m_queued;
    QMultiHash<QString, std::function<void(Table)>> m_waiting;
    bool m_quit = false;
    std::thread m_worker;
};
