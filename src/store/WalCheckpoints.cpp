/*
 * Runs a writer connection's WAL checkpoints on a background thread with a second connection to
 * the same file. afterCommit runs on the writer's thread after each commit, records the log size,
 * and wakes run() once the size reaches the page threshold; run() then does one passive checkpoint
 * and counts it. m_mutex guards every flag and counter the two threads share.
 */
#include "WalCheckpoints.h"

#include <sqlite3.h>

WalCheckpoints::WalCheckpoints(sqlite3 *writer, const QString &path, int pages)
    : m_writer(writer)
    , m_pages(pages)
{
    // Used by the checkpoint thread alone once made.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        // A failed open can still leave a handle that must be closed; m_own then stays null, so no
        // thread or hook is set up and the destructor does nothing.
        sqlite3_close(m_own);
        m_own = nullptr;
        return;
    }
    // Checkpoint steps that meet a lock wait up to 2000 ms before giving up.
    sqlite3_busy_timeout(m_own, 2000);
    sqlite3_exec(m_own, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    m_thread = std::thread([this] { run(); });
    // Replaces SQLite's own checkpoint in the commit.
    sqlite3_wal_hook(m_writer, &WalCheckpoints::afterCommit, this);
}

WalCheckpoints::~WalCheckpoints()
{
    if (!m_own)
        return;
    // Unhooked first, so no commit can call afterCommit while the object is being torn down.
    sqlite3_wal_hook(m_writer, nullptr, nullptr);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    // Joined before m_own is closed, since run() may still be checkpointing on it.
    m_thread.join();
    sqlite3_close(m_own);
}

int WalCheckpoints::made() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_made;
}

int WalCheckpoints::logPages() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_logPages;
}

int WalCheckpoints::afterCommit(void *self, sqlite3 *, const char *, int pages)
{
    auto *checkpoints = static_cast<WalCheckpoints *>(self);
    bool due = false;
    {
        const std::lock_guard<std::mutex> lock(checkpoints->m_mutex);
        checkpoints->m_logPages = pages;
        // Commits below the threshold only record the size; for example, with a threshold of 1000,
        // a commit leaving 999 pages wakes nothing.
        if (pages >= checkpoints->m_pages)
            due = checkpoints->m_due = true;
    }
    if (due)
        checkpoints->m_wake.notify_one();
    return SQLITE_OK;
}

void WalCheckpoints::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The predicate covers a wake that arrives before the wait starts, and spurious wakeups;
        // stop is checked first, so a pending checkpoint is dropped on shutdown.
        m_wake.wait(lock, [this] { return m_due || m_stop; });
        if (m_stop)
            return;
        m_due = false;
        // Released while checkpointing so afterCommit never waits for it; commits meanwhile set
        // m_due again, and any number of them add up to one more pass.
        lock.unlock();
        sqlite3_wal_checkpoint_v2(m_own, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        ++m_made;
    }
}
