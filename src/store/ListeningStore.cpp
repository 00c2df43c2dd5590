#include "ListeningStore.h"

#include "SqliteConnection.h"
#include "WalCheckpoints.h"
#include "files/KeepAside.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <sqlite3.h>

namespace {

// The files SQLite keeps beside a WAL database; they belong to the main file and move aside with
// it.
const char *const Companions[] = {"-wal", "-shm"};

// Statements the store runs; the tables are made once.
constexpr const char *Schema[] = {
    "CREATE TABLE IF NOT EXISTS heard (hash INTEGER PRIMARY KEY) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS round_last (one INTEGER PRIMARY KEY CHECK (one = 1), hash INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS trashed (id INTEGER PRIMARY KEY AUTOINCREMENT, original TEXT NOT NULL,"
    " trashed_path TEXT NOT NULL, info_path TEXT NOT NULL, file_list_position INTEGER NOT NULL)",
    // starts: the occurrences in seconds, as text ("12.5 70.25").
    "CREATE TABLE IF NOT EXISTS hooks (hash INTEGER PRIMARY KEY, size INTEGER NOT NULL, modified INTEGER NOT NULL,"
    " status INTEGER NOT NULL, starts TEXT NOT NULL) WITHOUT ROWID",
};
}

ListeningStore::ListeningStore(QString path)
    : m_path(std::move(path))
{
}

ListeningStore::~ListeningStore()
{
    close();
}

QString ListeningStore::defaultPath()
{
    // On Linux, GenericDataLocation is $XDG_DATA_HOME, or ~/.local/share when that is unset.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/tessaloop/listening.sqlite");
}

bool ListeningStore::open()
{
    // Opening twice is a no-op: the handle is set only by a connect() that got that far.
    if (m_handle)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (connect())
        return true;
    // Damaged or not a database: kept aside as it was, and a new one begun.
    close();
    if (QFileInfo::exists(m_path)) {
        m_backupPath = keepAside(m_path);
        // An empty result from keepAside is taken to mean the damaged file could not be moved, so
        // no new database is started over it.
        if (m_backupPath.isEmpty())
            return false;
        for (const char *suffix : Companions) {
            const QString companion = m_path + QLatin1String(suffix);
            if (QFileInfo::exists(companion))
                QFile::rename(companion, keepAsideWith(m_backupPath, companion, QLatin1String(suffix)));
        }
    }
    // Also reached when no file existed, e.g. a folder that cannot be written; then this second
    // try fails the same way.
    if (connect())
        return true;
    close();
    return false;
}

bool ListeningStore::connect()
{
    m_db = SqliteConnection::add(QStringLiteral("tessaloop-listening-"), m_connection);
    m_db.setDatabaseName(m_path);
    // Waits up to 2,000 ms for another connection's lock before a statement reports the database
    // as busy.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        return false;
    }
    m_handle = SqliteConnection::handleOf(m_db);
    if (!m_handle)
        return false;
    QSqlQuery q(m_db);
    // Before the first table: a new file takes pages of 1 KiB.
    q.exec(QStringLiteral("PRAGMA page_size=1024"));
    // quick_check answers with the single row "ok" on a sound file; anything else counts as
    // damage, and open() sets the file aside.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok")) {
        m_error = q.lastError().text();
        return false;
    }
    q.finish();
    // synchronous=NORMAL in WAL mode syncs at checkpoints, not at every commit.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))) {
        m_error = q.lastError().text();
        return false;
    }
    // A negative cache_size counts KiB, not pages: a cache of 64 KiB.
    sqlite3_exec(m_handle, "PRAGMA cache_size=-64", nullptr, nullptr, nullptr);
    if (!createTables() || !prepareAll())
        return false;
    // A section's write is one page into the log; the log's checkpoint
    // (SQLite's default size, 1,000 pages) goes to a thread of its own.
    m_checkpoints = std::make_unique<WalCheckpoints>(m_handle, m_path, 1000);
    return true;
}

bool ListeningStore::createTables()
{
    for (const char *sql : Schema) {
        char *message = nullptr;
        // SQLite allocates the message; sqlite3_free of a null pointer does nothing, so it is
        // freed in either case.
        if (sqlite3_exec(m_handle, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            m_error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_handle));
            sqlite3_free(message);
            return false;
        }
    }
    return true;
}

bool ListeningStore::prepareAll()
{
    // The chain stops at the first statement that fails to prepare.
    return m_heard.prepare(m_handle, "SELECT hash FROM heard")
        && m_addHeard.prepare(m_handle, "INSERT OR IGNORE INTO heard (hash) VALUES (?1)")
        && m_clearHeard.prepare(m_handle, "DELETE FROM heard")
        && m_roundLast.prepare(m_handle, "SELECT hash FROM round_last")
        && m_setRoundLast.prepare(m_handle, "INSERT OR REPLACE INTO round_last (one, hash) VALUES (1, ?1)")
        && m_clearRoundLast.prepare(m_handle, "DELETE FROM round_last")
        && m_pushTrashed.prepare(m_handle,
                                 "INSERT INTO trashed (original, trashed_path, info_path, file_list_position) "
                                 "VALUES (?1, ?2, ?3, ?4)")
        && m_lastTrashed.prepare(m_handle,
                                 "SELECT id, original, trashed_path, info_path, file_list_position FROM trashed "
                                 "ORDER BY id DESC LIMIT 1")
        && m_removeTrashed.prepare(m_handle, "DELETE FROM trashed WHERE id = ?1")
        && m_trimTrashed.prepare(
            m_handle, "DELETE FROM trashed WHERE id NOT IN (SELECT id FROM trashed ORDER BY id DESC LIMIT ?1)")
        && m_hook.prepare(m_handle, "SELECT status, starts FROM hooks WHERE hash = ?1 AND size = ?2 AND modified = ?3")
        && m_putHook.prepare(m_handle, "INSERT OR REPLACE INTO hooks (hash, size, modified, status, starts) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5)");
}

void ListeningStore::close()
{
    m_checkpoints.reset();
    // Every statement is finalized before the connection closes, so none outlives its handle.
    for (SqliteStatement *s : {&m_heard, &m_addHeard, &m_clearHeard, &m_roundLast, &m_setRoundLast, &m_clearRoundLast,
                               &m_pushTrashed, &m_lastTrashed, &m_removeTrashed, &m_trimTrashed, &m_hook, &m_putHook})
        s->finalize();
    m_handle = nullptr;
    if (m_db.isValid())
        m_db.close();
    // The QSqlDatabase copy is dropped before removeDatabase, which Qt warns about while a copy
    // still refers to the connection.
    m_db = QSqlDatabase();
    if (!m_connection.isEmpty())
        QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

bool ListeningStore::run(SqliteStatement &statement)
{
    // Reset runs whatever the result, so the statement can run again with its bindings cleared;
    // only SQLITE_DONE counts, so run() suits statements that return no rows.
    const int result = statement.step();
    statement.reset();
    return result == SQLITE_DONE || fail();
}

bool ListeningStore::fail()
{
    // Reads SQLite's latest message; callers call it before anything else runs that would replace
    // that message.
    m_error = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QStringLiteral("The database is not open.");
    return false;
}

std::vector<quint64> ListeningStore::heard() const
{
    std::vector<quint64> out;
    if (!m_handle)
        return out;
    // Steps through every row, then resets so the next call starts from the first row; a closed
    // store gives an empty round.
    while (m_heard.step() == SQLITE_ROW)
        out.push_back(static_cast<quint64>(m_heard.integer(0)));
    m_heard.reset();
    return out;
}

// One INSERT in its own transaction is the write of every section: one
// leaf page of 1 KiB into the log.
bool ListeningStore::addHeard(quint64 pathHash, bool completesRound)
{
    if (!m_handle)
        return fail();
    const auto add = [&] {
        // Hashes are stored as signed 64-bit values and cast back on reading, so every quint64
        // round-trips: 2^64 − 1 is stored as −1 and read back as 2^64 − 1.
        m_addHeard.bind(1, static_cast<qint64>(pathHash));
        // INSERT OR IGNORE: a file heard twice in a round keeps one row and still counts as
        // written.
        return run(m_addHeard);
    };
    if (!completesRound)
        return add();
    // The last file and round_last go together, so the file cannot end up heard without being
    // named as the round's last, nor the other way round.
    return inTransaction([&] {
        m_setRoundLast.bind(1, static_cast<qint64>(pathHash));
        return add() && run(m_setRoundLast);
    });
}

bool ListeningStore::beginRound(quint64 pathHash, bool completesRound)
{
    if (!m_handle)
        return fail();
    // All or nothing: if any step fails, the old round stays as it was rather than being half
    // cleared.
    return inTransaction([&] {
        if (!run(m_clearHeard) || !run(m_clearRoundLast))
            return false;
        m_addHeard.bind(1, static_cast<qint64>(pathHash));
        if (!run(m_addHeard))
            return false;
        if (!completesRound)
            return true;
        m_setRoundLast.bind(1, static_cast<qint64>(pathHash));
        return run(m_setRoundLast);
    });
}

bool ListeningStore::clearHeard()
{
    if (!m_handle)
        return fail();
    return inTransaction([&] { return run(m_clearHeard) && run(m_clearRoundLast); });
}

std::optional<quint64> ListeningStore::roundLast() const
{
    if (!m_handle)
        return std::nullopt;
    std::optional<quint64> out;
    // The CHECK on column one lets round_last hold at most one row, so a single step is enough.
    if (m_roundLast.step() == SQLITE_ROW)
        out = static_cast<quint64>(m_roundLast.integer(0));
    m_roundLast.reset();
    return out;
}

bool ListeningStore::inTransaction(const std::function<bool()> &steps)
{
    // IMMEDIATE takes the write lock at the start, so a busy database fails here, before any step
    // runs.
    if (sqlite3_exec(m_handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail();
    if (steps() && sqlite3_exec(m_handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // The message is taken before ROLLBACK, whose own success would replace it.
    fail();
    sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool ListeningStore::pushTrashed(Trashed &trashed, int depth)
{
    if (!m_handle)
        return fail();
    const QByteArray original = trashed.original.toUtf8();
    const QByteArray trashedPath = trashed.trashedPath.toUtf8();
    const QByteArray infoPath = trashed.infoPath.toUtf8();
    // The text is bound without copying, so these arrays stay alive until run() has reset the
    // statement.
    m_pushTrashed.bind(1, original);
    m_pushTrashed.bind(2, trashedPath);
    m_pushTrashed.bind(3, infoPath);
    m_pushTrashed.bind(4, qint64(trashed.fileListPosition));
    if (!run(m_pushTrashed))
        return false;
    // The id SQLite just gave this row, kept so the caller can later remove exactly this entry.
    trashed.id = sqlite3_last_insert_rowid(m_handle);
    // Keeps the newest `depth` ids: with ids 1 to 5 and a depth of 3, rows 1 and 2 are deleted.
    m_trimTrashed.bind(1, qint64(depth));
    return run(m_trimTrashed);
}

std::optional<ListeningStore::Trashed> ListeningStore::lastTrashed() const
{
    if (!m_handle)
        return std::nullopt;
    std::optional<Trashed> out;
    // AUTOINCREMENT never reuses an id, so the highest id is the file pushed last, even after
    // removals.
    if (m_lastTrashed.step() == SQLITE_ROW) {
        Trashed t;
        t.id = m_lastTrashed.integer(0);
        t.original = m_lastTrashed.text(1);
        t.trashedPath = m_lastTrashed.text(2);
        t.infoPath = m_lastTrashed.text(3);
        t.fileListPosition = int(m_lastTrashed.integer(4));
        out = t;
    }
    m_lastTrashed.reset();
    return out;
}

bool ListeningStore::removeTrashed(qint64 id)
{
    if (!m_handle)
        return fail();
    m_removeTrashed.bind(1, id);
    // Removing an id that is no longer there still ends in SQLITE_DONE and gives true.
    return run(m_removeTrashed);
}

bool ListeningStore::checkpoint()
{
    // TRUNCATE copies the whole log into the file and cuts the -wal file to zero bytes; false when
    // the store is closed or the copy cannot finish.
    return m_handle && sqlite3_wal_checkpoint_v2(m_handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
}

std::optional<ListeningStore::StoredHook> ListeningStore::hook(quint64 pathHash, qint64 size, qint64 modifiedMs) const
{
    if (!m_handle)
        return std::nullopt;
    // All three values must match: a row with the same hash but another size or time is not
    // returned.
    m_hook.bind(1, static_cast<qint64>(pathHash));
    m_hook.bind(2, size);
    m_hook.bind(3, modifiedMs);
    std::optional<StoredHook> out;
    if (m_hook.step() == SQLITE_ROW) {
        StoredHook h;
        h.status = int(m_hook.integer(0));
        const QString starts = m_hook.text(1);
        // "12.500 70.250" gives {12.5, 70.25}; empty text gives no starts, and parts that do not
        // parse are dropped.
        for (const QStringView part : QStringView(starts).split(u' ', Qt::SkipEmptyParts)) {
            bool ok = false;
            const double start = part.toDouble(&ok);
            if (ok)
                h.starts.push_back(start);
        }
        out = std::move(h);
    }
    m_hook.reset();
    return out;
}

bool ListeningStore::putHook(quint64 pathHash, qint64 size, qint64 modifiedMs, const StoredHook &hook)
{
    if (!m_handle)
        return fail();
    QStringList parts;
    for (const double start : hook.starts)
        parts.append(QString::number(start, 'f', 3));
    const QByteArray starts = parts.join(u' ').toUtf8();
    m_putHook.bind(1, static_cast<qint64>(pathHash));
    m_putHook.bind(2, size);
    m_putHook.bind(3, modifiedMs);
    m_putHook.bind(4, qint64(hook.status));
    m_putHook.bind(5, starts);
    // INSERT OR REPLACE on the hash: a new size or time overwrites the file's previous row rather
    // than adding a second one.
    return run(m_putHook);
}
