/*
 * Names each new Qt SQLite connection from a prefix and a process-wide counter, and reads the
 * sqlite3 pointer out of an open connection's driver handle.
 */
#include "SqliteConnection.h"

#include <QSqlDriver>
#include <QVariant>

#include <atomic>

QSqlDatabase SqliteConnection::add(const QString &prefix, QString &name)
{
    // Atomic, so two threads adding connections at once never get the same number.
    static std::atomic<int> next{0};
    name = prefix + QString::number(next++);
    return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
}

sqlite3 *SqliteConnection::handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}
