#include "ListDatabase.h"

#include "SqliteConnection.h"
#include "files/KeepAside.h"
#include "files/WriteCheck.h"
#include "WalLog.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a write waits for another copy of the program to finish its own.
constexpr const char *ConnectOptions = "QSQLITE_BUSY_TIMEOUT=2000";

constexpr int SchemaVersion = 1;
const char *const Schema[] = {
    // Ids are given out by the ids table, never twice: another copy may
    // still hold an id of an entry removed here.
    "CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY, list INTEGER NOT NULL, "
    "position INTEGER NOT NULL, path TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS entries_in_order ON entries(list, position)",
    "CREATE TABLE IF NOT EXISTS kept_lists(list INTEGER PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS ids(next INTEGER NOT NULL)",
    "INSERT INTO ids(next) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM ids)",
    "PRAGMA user_version = 1",
};

// The files SQLite keeps beside a database while it is open or after a crash.
const char *const Companions[] = {"-wal", "-shm", "-journal"};

bool allowed(const QString &path, int mode)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

int codeOf(const QSqlError &error)
{
    return error.nativeErrorCode().toInt();
}

}

ListDatabase::ListDatabase(QString path)
    : m_path(std::move(path))
{
}

ListDatabase::~ListDatabase()
{
    close();
}

bool ListDatabase::open()
{
    close();
    m_backupPath.clear();
    m_error.clear();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_error = whyNotWritable(m_path, 0);
        if (m_error.isEmpty())
            m_error = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    // Where nothing may be written, the file is read as it stands: SQLite
    // would otherwise make its companion files read-only like the database,
    // and they would refuse writes after the database is writable again. A
    // log left over holds changes the file alone does not: not without it.
    QFileInfo file(m_path);
    if (!keepLostChangesAside(file))
        return false;
    file.refresh();
    const bool logLeft = QFileInfo::exists(m_path + QLatin1String(Companions[0]));
    const bool writable = allowed(folder, W_OK) && (!file.exists() || allowed(m_path, W_OK));
    bool asItStands = false;
    Check check = Check::Damaged;
    if (fileInPlace()) {
        asItStands = !writable && file.exists() && !logLeft;
        check = connect(asItStands);
        if (check == Check::FolderReadOnly && !asItStands && !logLeft) {
            close();
            asItStands = true;
            check = connect(true);
        }
        if (check == Check::FolderReadOnly)
            check = Check::Failed;
    }
    if (check == Check::Damaged) {
        close();
        if (!keepDamagedAside()) {
            m_error = QStringLiteral("%1 cannot be read and cannot be moved aside").arg(m_path);
            const QString why = whyNotWritable(m_path, 0);
            if (!why.isEmpty())
                m_error += QStringLiteral(": ") + why;
            return false;
        }
        asItStands = false;
        check = connect(false);
    }
    if (check != Check::Good) {
        close();
        if (m_error.isEmpty())
            m_error = whyNotWritable(m_path, 0);
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 cannot be read").arg(m_path);
        return false;
    }
    if (asItStands) {
        m_access = Access::ReadOnly;
        m_error = whyNotWritable(m_path, 0);
        return true;
    }
    m_access = Access::ReadWrite;
    m_error.clear();
    struct stat st;
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        m_device = qint64(st.st_dev);
        m_inode = qint64(st.st_ino);
    }
    return true;
}

void ListDatabase::close()
{
    // Statements go first: SQLite keeps a connection with live ones open.
    forEachStatement([](SqliteStatement &statement, const char *) { statement.finalize(); });
    m_handle = nullptr;
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    if (!m_connection.isEmpty())
        QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
    m_access = Access::None;
    m_hasTables = false;
    m_refusedAsReadOnly = false;
    m_device = m_inode = -1;
}

bool ListDatabase::fileInPlace()
{
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return info.isFile();
}

bool ListDatabase::openConnection(const QString &name, const QString &options)
{
    m_db = SqliteConnection::add(QStringLiteral("tessaloop-lists-"), m_connection);
    m_db.setDatabaseName(name);
    m_db.setConnectOptions(QLatin1String(ConnectOptions) + options);
    if (!m_db.open())
        return false;
    m_handle = SqliteConnection::handleOf(m_db);
    if (!m_handle)
        return false;
    // The lists are read once, at start-up, and then written a change at a
    // time: a small page cache does for both, and a large list does not
    // stay in memory a second time as pages.
    sqlite3_exec(m_handle, "PRAGMA cache_size=-64", nullptr, nullptr, nullptr);
    return true;
}

ListDatabase::Check ListDatabase::connect(bool asItStands)
{
    if (asItStands) {
        // As it stands on disk, with no attempt at the files beside it.
        if (!openConnection(QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"),
                            QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY")))
            return classify(m_db.lastError());
        const Check checked = check();
        if (checked != Check::Good || !m_hasTables)
            return checked;
        return prepareAll() ? Check::Good : Check::Damaged;
    }
    if (QFileInfo(m_path).size() > 0) {
        // Checked on a connection that cannot write: closing one that can
        // would move the log into a damaged file, or delete the log, and
        // neither would be kept as it was found.
        if (!openConnection(m_path, QStringLiteral(";QSQLITE_OPEN_READONLY")))
            return classify(m_db.lastError());
        const Check checked = check();
        close();
        if (checked != Check::Good)
            return checked;
    }
    if (!openConnection(m_path, QString()))
        return classify(m_db.lastError());
    QSqlQuery q(m_db);
    // For a file yet to be made (one that exists keeps its size): larger
    // pages take fewer and larger writes, most of what adding a whole
    // collection at once costs.
    q.exec(QStringLiteral("PRAGMA page_size=16384"));
    // A read-only file keeps the journal it has; its first write tells.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && (codeOf(q.lastError()) & 0xff) != SQLITE_READONLY)
        return classify(q.lastError());
    // Durable when a commit returns.
    if (!q.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return classify(q.lastError());
    const Check created = createTables();
    if (created != Check::Good)
        return created;
    if (prepareAll())
        return Check::Good;
    m_error = QStringLiteral("%1 does not hold the lists").arg(m_path);
    return Check::Damaged;
}

ListDatabase::Check ListDatabase::createTables()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return classify(q.lastError());
    const int version = q.value(0).toInt();
    q.finish();
    m_hasTables = true;
    if (version >= SchemaVersion)
        return Check::Good;
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return classify(q.lastError());
    for (const char *statement : Schema) {
        if (!q.exec(QLatin1String(statement))) {
            const QSqlError error = q.lastError();
            q.exec(QStringLiteral("ROLLBACK"));
            return classify(error);
        }
    }
    if (q.exec(QStringLiteral("COMMIT")))
        return Check::Good;
    const QSqlError error = q.lastError();
    q.exec(QStringLiteral("ROLLBACK"));
    return classify(error);
}

ListDatabase::Check ListDatabase::check()
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA quick_check")))
        return classify(q.lastError());
    QStringList verdict;
    while (q.next())
        verdict.append(q.value(0).toString());
    if (verdict != QStringList{QStringLiteral("ok")}) {
        m_error = QStringLiteral("%1 is damaged").arg(m_path);
        return Check::Damaged;
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return classify(q.lastError());
    const int version = q.value(0).toInt();
    q.finish();
    m_hasTables = version != 0;
    if (version == 0) {
        // Empty, as SQLite takes an empty file; anything else is not ours.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
            return classify(q.lastError());
        if (q.value(0).toInt() == 0)
            return Check::Good;
    } else {
        QSqlQuery probe(m_db);
        if (probe.exec(QStringLiteral("SELECT id, list, position, path FROM entries LIMIT 0"))
            && probe.exec(QStringLiteral("SELECT list FROM kept_lists LIMIT 0"))
            && probe.exec(QStringLiteral("SELECT next FROM ids LIMIT 0")))
            return Check::Good;
    }
    m_error = QStringLiteral("%1 does not hold the lists").arg(m_path);
    return Check::Damaged;
}

template<typename Visit> void ListDatabase::forEachStatement(Visit visit)
{
    visit(m_begin, "BEGIN IMMEDIATE");
    visit(m_commit, "COMMIT");
    visit(m_rollback, "ROLLBACK");
    visit(m_count, "SELECT count(*) FROM entries WHERE list = ?");
    visit(m_rows, "SELECT id, path FROM entries WHERE list = ? ORDER BY position, id");
    visit(m_insert, "INSERT INTO entries(id, list, position, path) VALUES(?, ?, ?, ?)");
    visit(m_remove, "DELETE FROM entries WHERE id = ?");
    visit(m_removeList, "DELETE FROM entries WHERE list = ?");
    visit(m_setText, "UPDATE entries SET path = ? WHERE id = ?");
    visit(m_setPosition, "UPDATE entries SET position = ? WHERE id = ?");
    visit(m_position, "SELECT position FROM entries WHERE id = ?");
    visit(m_last, "SELECT max(position) FROM entries WHERE list = ?");
    visit(m_keeps, "SELECT 1 FROM kept_lists WHERE list = ?");
    visit(m_markKept, "INSERT OR IGNORE INTO kept_lists(list) VALUES(?)");
    // Never below an id in use, whoever wrote it.
    visit(m_readNextId, "SELECT max((SELECT next FROM ids), coalesce((SELECT max(id) FROM entries), 0) + 1)");
    visit(m_writeNextId, "UPDATE ids SET next = ?");
}

bool ListDatabase::prepareAll()
{
    bool prepared = true;
    forEachStatement(
        [&](SqliteStatement &statement, const char *sql) { prepared = prepared && statement.prepare(m_handle, sql); });
    return prepared;
}

ListDatabase::Check ListDatabase::classify(const QSqlError &error)
{
    const int code = codeOf(error);
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        m_error = QStringLiteral("%1 is damaged: %2").arg(m_path, error.databaseText());
        return Check::Damaged;
    case SQLITE_CANTOPEN:
        if (QFileInfo::exists(m_path) && !allowed(m_path, R_OK)) {
            m_error = QStringLiteral("%1 cannot be opened").arg(m_path);
            return Check::Damaged;
        }
        if (!allowed(QFileInfo(m_path).absolutePath(), W_OK))
            return Check::FolderReadOnly;
        break;
    case SQLITE_READONLY:
        // The log's companion cannot be made or written beside the file.
        if (code == SQLITE_READONLY_DIRECTORY || !allowed(QFileInfo(m_path).absolutePath(), W_OK))
            return Check::FolderReadOnly;
        break;
    default:
        break;
    }
    m_error = whyNotWritable(m_path, 0);
    if (m_error.isEmpty())
        m_error =
            QStringLiteral("%1: %2").arg(m_path, error.databaseText().isEmpty() ? error.text() : error.databaseText());
    return Check::Failed;
}

// A file of no bytes, or a log SQLite would silently take as empty, holds
// lists the database would open without: they are kept aside as found, and
// the user is told, instead of the lists coming back empty without a word.
bool ListDatabase::keepLostChangesAside(const QFileInfo &file)
{
    m_logBackupPath.clear();
    if (!file.exists() || !file.isFile())
        return true;
    const QString logPath = m_path + QLatin1String(Companions[0]);
    if (file.size() == 0)
        return keepDamagedAside() || failToKeep();
    if (inspectWalLog(logPath) != WalLog::Damaged)
        return true;
    // What the file alone holds, without the log.
    bool holdsLists = false;
    if (connect(true) == Check::Good) {
        m_access = Access::ReadOnly;
        bool kept = false;
        for (int list : {0, 1})
            holdsLists = holdsLists || (keeps(list, kept) && kept);
    }
    close();
    if (!holdsLists)
        return keepDamagedAside() || failToKeep();
    // The file's lists stay; the changes the log held are lost to it, and
    // the log is kept as it was for whoever can read it.
    m_logBackupPath = keepAside(logPath);
    return true;
}

bool ListDatabase::failToKeep()
{
    m_error = QStringLiteral("%1 cannot be read and cannot be moved aside").arg(m_path);
    const QString why = whyNotWritable(m_path, 0);
    if (!why.isEmpty())
        m_error += QStringLiteral(": ") + why;
    return false;
}

bool ListDatabase::checkpoint()
{
    if (!m_handle || m_access != Access::ReadWrite)
        return false;
    return sqlite3_wal_checkpoint_v2(m_handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
}

bool ListDatabase::keepDamagedAside()
{
    m_backupPath = keepAside(m_path);
    if (m_backupPath.isEmpty())
        return false;
    // The log belongs to the file it was written for.
    for (const char *suffix : Companions) {
        const QString companion = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            keepAsideWith(m_backupPath, companion, QLatin1String(suffix));
    }
    return true;
}

bool ListDatabase::reopenForWriting()
{
    if (m_access == Access::ReadWrite && !m_refusedAsReadOnly)
        return true;
    // Lists that could not be read at all must never be written over.
    if (m_access == Access::None)
        return false;
    close();
    return open() && m_access == Access::ReadWrite;
}

bool ListDatabase::goneFromItsPath() const
{
    if (m_access != Access::ReadWrite)
        return false;
    struct stat st;
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return true;
    return qint64(st.st_dev) != m_device || qint64(st.st_ino) != m_inode;
}

bool ListDatabase::fail()
{
    const int code = m_handle ? sqlite3_extended_errcode(m_handle) : SQLITE_MISUSE;
    m_refusedAsReadOnly = m_refusedAsReadOnly || (code & 0xff) == SQLITE_READONLY;
    // The disk's or the folder's own state says more than SQLite's words.
    m_error = whyNotWritable(m_path, 64 * 1024);
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1: %2").arg(
            m_path, m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QStringLiteral("not open"));
    return false;
}

bool ListDatabase::run(SqliteStatement &statement)
{
    const int result = statement.step();
    statement.reset();
    return result == SQLITE_DONE || result == SQLITE_ROW || fail();
}

qint64 ListDatabase::count(int list)
{
    if (m_access == Access::None || !m_hasTables)
        return 0;
    m_count.bind(1, list);
    const qint64 n = m_count.step() == SQLITE_ROW ? m_count.integer(0) : 0;
    m_count.reset();
    return n;
}

bool ListDatabase::rows(int list, PathTable &paths, QVector<qint64> &ids)
{
    paths.clear();
    ids.clear();
    if (m_access == Access::None)
        return false;
    if (!m_hasTables)
        return true; // an empty file read as it stands
    // Sized once: the list of a large collection is the largest thing read.
    // The texts go in as the UTF-8 they are stored as.
    const qint64 n = count(list);
    paths.reserve(n, 0);
    ids.reserve(n);
    m_rows.bind(1, list);
    int result;
    while ((result = m_rows.step()) == SQLITE_ROW) {
        ids.append(m_rows.integer(0));
        paths.appendUtf8(m_rows.utf8(1));
    }
    m_rows.reset();
    paths.squeeze();
    return result == SQLITE_DONE || fail();
}

bool ListDatabase::keeps(int list, bool &kept)
{
    kept = false;
    if (m_access == Access::None)
        return false;
    if (!m_hasTables)
        return true;
    m_keeps.bind(1, list);
    const int result = m_keeps.step();
    kept = result == SQLITE_ROW;
    m_keeps.reset();
    return result == SQLITE_ROW || result == SQLITE_DONE || fail();
}

bool ListDatabase::begin()
{
    if (m_access != Access::ReadWrite) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 cannot be written").arg(m_path);
        return false;
    }
    m_nextId = -1;
    m_idsTaken = false;
    // Takes the write lock at once: a transaction that reads first could
    // find another copy's write in its way only when it wants to write.
    return run(m_begin);
}

bool ListDatabase::commit()
{
    if (m_idsTaken) {
        m_writeNextId.bind(1, m_nextId);
        if (!run(m_writeNextId))
            return false;
    }
    return run(m_commit);
}

void ListDatabase::rollback()
{
    if (m_access == Access::None)
        return;
    // SQLite may have rolled back already (a full disk): nothing to tell.
    m_rollback.step();
    m_rollback.reset();
}

bool ListDatabase::insert(int list, qint64 position, const QString &path, qint64 &id)
{
    if (m_nextId < 0) {
        const int result = m_readNextId.step();
        m_nextId = result == SQLITE_ROW ? m_readNextId.integer(0) : -1;
        m_readNextId.reset();
        if (m_nextId < 0)
            return fail();
    }
    const QByteArray utf8 = path.toUtf8();
    m_insert.bind(1, m_nextId);
    m_insert.bind(2, list);
    m_insert.bind(3, position);
    m_insert.bind(4, utf8);
    if (!run(m_insert))
        return false;
    id = m_nextId++;
    m_idsTaken = true;
    return true;
}

bool ListDatabase::remove(qint64 id)
{
    m_remove.bind(1, id);
    return run(m_remove);
}

bool ListDatabase::removeList(int list)
{
    m_removeList.bind(1, list);
    return run(m_removeList);
}

bool ListDatabase::setText(qint64 id, const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    m_setText.bind(1, utf8);
    m_setText.bind(2, id);
    return run(m_setText);
}

bool ListDatabase::setPosition(qint64 id, qint64 position)
{
    m_setPosition.bind(1, position);
    m_setPosition.bind(2, id);
    return run(m_setPosition);
}

bool ListDatabase::position(qint64 id, std::optional<qint64> &position)
{
    position.reset();
    m_position.bind(1, id);
    const int result = m_position.step();
    if (result == SQLITE_ROW)
        position = m_position.integer(0);
    m_position.reset();
    return result == SQLITE_ROW || result == SQLITE_DONE || fail();
}

bool ListDatabase::lastPosition(int list, std::optional<qint64> &position)
{
    position.reset();
    m_last.bind(1, list);
    const int result = m_last.step();
    if (result == SQLITE_ROW && !m_last.isNull(0))
        position = m_last.integer(0);
    m_last.reset();
    return result == SQLITE_ROW || result == SQLITE_DONE || fail();
}

bool ListDatabase::markKept(int list)
{
    m_markKept.bind(1, list);
    return run(m_markKept);
}
