#pragma once

#include "SqliteStatement.h"

#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class WalCheckpoints;
struct sqlite3;

// What the program remembers of the user's listening, beside the lists:
// the round (which files were heard), the files it moved to the trash, the
// hooks it found. A database of its own ($XDG_DATA_HOME/tessaloop/
// listening.sqlite) with small pages, because it takes a small write at
// every section: one 1 KiB page of a 16 KiB-page database would write 16.
// Its commits survive a crash or a kill of the program (WAL, not synced at
// every commit): what the system had not written when the power failed may
// be lost, which costs no more than a few sections heard again.
//
// A database that cannot be opened or is damaged is kept aside as it was
// and a new one started; where nothing may be written the program goes on
// without remembering (writes fail, and error() says why).
class ListeningStore
{
public:
    explicit ListeningStore(QString path = defaultPath());
    ~ListeningStore();
    ListeningStore(const ListeningStore &) = delete;
    ListeningStore &operator=(const ListeningStore &) = delete;

    static QString defaultPath();
    QString path() const { return m_path; }

    // False when the database cannot be used at all; error() says why.
    bool open();
    bool isOpen() const { return m_handle != nullptr; }
    // Where a damaged file went, or empty.
    QString backupPath() const { return m_backupPath; }
    QString error() const { return m_error; }
    // The file alone holds everything from here on (a clean close).
    bool checkpoint();

    // The round: the files heard since it began, each by the hash of its
    // path. Each change is one transaction.
    std::vector<quint64> heard() const;
    // completesRound: it was the last file not heard; roundLast() names it
    // until the next round begins.
    bool addHeard(quint64 pathHash, bool completesRound = false);
    // A new round, begun by this file.
    bool beginRound(quint64 pathHash, bool completesRound = false);
    // A new round with nothing heard.
    bool clearHeard();
    std::optional<quint64> roundLast() const;

    // The files the program moved to the trash, the last one on top.
    struct Trashed
    {
        qint64 id = 0;
        // Where the file was, where it went and its information file.
        QString original;
        QString trashedPath;
        QString infoPath;
        // Its place in the file list (1-based), or 0 when it came from a
        // folder of the folder list.
        int fileListPosition = 0;
    };
    // Pushes a file; the stack keeps the last `depth` and forgets older ones.
    bool pushTrashed(Trashed &trashed, int depth);
    std::optional<Trashed> lastTrashed() const;
    bool removeTrashed(qint64 id);

    // A file's hook as the analysis found it, kept by the hash of the path
    // with the file's size and modification time: a file changed since
    // (either differs) is not answered, and analysed again.
    struct StoredHook
    {
        // HookAnalysis' status, as a number.
        int status = 0;
        // The occurrences' starts, seconds, sorted.
        std::vector<double> starts;
    };
    std::optional<StoredHook> hook(quint64 pathHash, qint64 size, qint64 modifiedMs) const;
    bool putHook(quint64 pathHash, qint64 size, qint64 modifiedMs, const StoredHook &hook);

private:
    bool connect();
    bool createTables();
    bool prepareAll();
    bool run(SqliteStatement &statement);
    // The steps as one transaction, rolled back when one fails.
    bool inTransaction(const std::function<bool()> &steps);
    bool fail();
    void close();

    QString m_path;
    QString m_connection;
    QString m_backupPath;
    mutable QString m_error;
    QSqlDatabase m_db;
    sqlite3 *m_handle = nullptr;
    // The log's checkpoints, off the writer's thread.
    std::unique_ptr<WalCheckpoints> m_checkpoints;
    mutable SqliteStatement m_heard, m_lastTrashed, m_roundLast, m_hook;
    SqliteStatement m_addHeard, m_clearHeard, m_setRoundLast, m_clearRoundLast;
    SqliteStatement m_pushTrashed, m_removeTrashed, m_trimTrashed, m_putHook;
};
