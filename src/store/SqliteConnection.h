#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// A Qt SQL connection to an SQLite file, for stores that then speak to
// SQLite itself: each store's connections get names of their own.
namespace SqliteConnection {
// A new connection, not opened yet, named `prefix` and a number.
QSqlDatabase add(const QString &prefix, QString &name);
// SQLite's own handle of an open connection; null when it is no SQLite one.
sqlite3 *handleOf(const QSqlDatabase &db);
}
