#pragma once

#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement of SQLite's own interface, on a connection that Qt
// SQL opened. Binding through QSqlQuery builds a text key for every value
// bound (Qt 6.4), which is most of the cost of writing 100,000 entries.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool prepare(sqlite3 *db, const char *sql);
    void finalize();

    void bind(int index, qint64 value);
    // The text as UTF-8; it must live until the statement is reset.
    void bind(int index, const QByteArray &utf8);
    // SQLITE_ROW or SQLITE_DONE when all went well, else SQLite's error.
    int step();
    // Ready to run again, with its values cleared.
    void reset();

    qint64 integer(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    // The text's own UTF-8 bytes, valid until the next step or reset.
    QByteArrayView utf8(int column) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
};
