#pragma once

#include "SqliteStatement.h"
#include "texts/PathTable.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class QFileInfo;
class QSqlError;
struct sqlite3;

// One connection to the lists database and the statements the store runs
// on it. Lists are numbered (0 the file list, 1 the folder list); an entry
// is a row with an id that is never given out twice, its list, its position
// in the list and its text.
class ListDatabase
{
public:
    enum class Access { None, ReadOnly, ReadWrite };

    explicit ListDatabase(QString path);
    ~ListDatabase();
    ListDatabase(const ListDatabase &) = delete;
    ListDatabase &operator=(const ListDatabase &) = delete;

    // Makes the folder and the database. One that cannot be opened or fails
    // its check is renamed aside with its companion files and a new one is
    // started. Where nothing may be written, the lists are read as they
    // stand and nothing is written. False when the lists cannot be read;
    // error() says why.
    bool open();
    void close();
    Access access() const { return m_access; }
    QString path() const { return m_path; }
    QString backupPath() const { return m_backupPath; }
    // Where a damaged log was kept while the file's own lists stayed, or empty.
    QString logBackupPath() const { return m_logBackupPath; }
    // Moves what the log holds into the file and empties the log, so the
    // file alone holds the lists (a backup of it alone loses nothing).
    bool checkpoint();
    // Why the last open or statement failed, as the user may be told.
    QString error() const { return m_error; }
    // True when the file at the path is no longer the one open (deleted, or
    // its folder with it).
    bool goneFromItsPath() const;
    // Opened again when it could not be written until now (a folder or file
    // that may not be written, which may have changed). False when it still
    // cannot be written; always for lists that could not be read at all.
    bool reopenForWriting();

    // Reads; false on a failure. A list comes as two columns in list order,
    // its texts and their ids.
    bool rows(int list, PathTable &paths, QVector<qint64> &ids);
    // The entries of a list (0 when it cannot be read).
    qint64 count(int list);
    bool keeps(int list, bool &kept);

    // Writes, inside begin() and commit(). Each returns false on a failure;
    // rollback() then undoes the transaction.
    bool begin();
    bool commit();
    void rollback();
    bool insert(int list, qint64 position, const QString &path, qint64 &id);
    bool remove(qint64 id);
    bool removeList(int list);
    bool setText(qint64 id, const QString &path);
    bool setPosition(qint64 id, qint64 position);
    // The position of an entry; none when it is not there (any more).
    bool position(qint64 id, std::optional<qint64> &position);
    // The last position of a list; none when it is empty.
    bool lastPosition(int list, std::optional<qint64> &position);
    bool markKept(int list);

private:
    enum class Check { Good, Damaged, FolderReadOnly, Failed };
    bool openConnection(const QString &name, const QString &options);
    // asItStands: read-only, the file alone, as a folder that may not be
    // written allows.
    Check connect(bool asItStands);
    Check check();
    Check createTables();
    template<typename Visit> void forEachStatement(Visit visit);
    bool prepareAll();
    Check classify(const QSqlError &error);
    bool keepDamagedAside();
    bool keepLostChangesAside(const QFileInfo &file);
    bool failToKeep();
    bool fileInPlace();
    // Runs a statement that returns no rows, and resets it.
    bool run(SqliteStatement &statement);
    bool fail();

    QString m_path;
    QString m_connection;
    QString m_backupPath;
    QString m_logBackupPath;
    QString m_error;
    Access m_access = Access::None;
    bool m_hasTables = false;
    bool m_refusedAsReadOnly = false;
    qint64 m_device = -1;
    qint64 m_inode = -1;
    // The next id to give out in the running transaction, once read.
    qint64 m_nextId = -1;
    bool m_idsTaken = false;
    QSqlDatabase m_db;
    sqlite3 *m_handle = nullptr;
    SqliteStatement m_begin, m_commit, m_rollback, m_count, m_rows, m_insert, m_remove, m_removeList, m_setText,
        m_setPosition, m_position, m_last, m_keeps, m_markKept, m_readNextId, m_writeNextId;
};
