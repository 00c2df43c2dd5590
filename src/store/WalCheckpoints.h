#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// Empties a database's write-ahead log into the database on a thread of its
// own, on a connection of its own, once the log holds `pages` pages. SQLite
// does it in the commit that fills the log, and a checkpoint with its two
// syncs takes milliseconds where the commit alone takes tens of
// microseconds; here the writer's thread never waits for one. A passive
// checkpoint takes no lock a writer needs.
class WalCheckpoints
{
public:
    // Takes over the checkpoints of `writer`, whose database lies at
    // `path`. When its own connection cannot be opened, SQLite's own
    // checkpoints in the commit stay.
    WalCheckpoints(sqlite3 *writer, const QString &path, int pages);
    // Before the writer is closed.
    ~WalCheckpoints();
    WalCheckpoints(const WalCheckpoints &) = delete;
    WalCheckpoints &operator=(const WalCheckpoints &) = delete;

    // Checkpoints made so far, and the log's pages after the last commit
    // (for tests).
    int made() const;
    int logPages() const;

private:
    static int afterCommit(void *self, sqlite3 *db, const char *name, int pages);
    void run();

    sqlite3 *m_writer = nullptr;
    sqlite3 *m_own = nullptr;
    const int m_pages;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stop = false;
    int m_made = 0;
    int m_logPages = 0;
    std::thread m_thread;
};
