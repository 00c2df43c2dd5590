#pragma once

#include "ListEntry.h"
#include "texts/PathTable.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class ListDatabase;
class ListMirror;

// The file list and the folder list between runs: one SQLite database,
// $XDG_DATA_HOME/tessaloop/lists.sqlite, in WAL mode. Every change of a
// list is one transaction that writes only what changed, on disk when the
// call returns. Entries keep their order and their texts exactly.
//
// Two copies of the program on one database: each reads the lists once,
// at its start, and does not see the other's later changes while it runs.
// Each writes only its own changes, as they happen: entries it adds go
// after everything the database holds at that moment, entries it removes
// go by their id (so one the other copy added stays), a text it changes
// changes that entry only. So the next start shows both copies' additions,
// in the order they were made, less what either removed. Closing writes
// nothing unless a change could not be written; then, and only then, that
// copy's whole list replaces the stored one (writeAll).
//
// Used from one thread, the one that made it; read() may run on another
// while that thread leaves the store alone (start-up reads the lists on the
// list worker).
class ListStore : public QObject
{
    Q_OBJECT

public:
    enum class Which { Files, Folders };
    using Entry = ListEntry;

    explicit ListStore(QString path = defaultPath(), QObject *parent = nullptr);
    ~ListStore() override;

    static QString defaultPath();
    QString path() const;

    // Makes the folder and the database. One that cannot be opened or fails
    // its check is renamed aside byte for byte (with its -wal and -shm), and
    // an empty one is started; backupPath() says where the old one went. In
    // a read-only folder the lists are read as they stand and every write
    // fails with that reason. False when the lists cannot be read at all
    // (writeError() says why); nothing is then ever written to that file.
    bool open();
    QString backupPath() const;
    // Where a damaged log of recent changes was kept, or empty.
    QString logBackupPath() const;
    // The file alone holds the lists from here on (the log is emptied into
    // it): at a clean close, and after large changes.
    bool checkpoint();
    // The list lives in the database: imported, or written whole once.
    bool keeps(Which) const;
    // Neither list lives in the database yet.
    bool isNew() const;

    // In list order. A list waiting for its first write (an import that
    // failed) comes back with ids 0.
    QVector<Entry> entries(Which) const;
    // The same as two columns, the texts and their ids: no entry is copied
    // to make them, which counts with a large list.
    void read(Which, PathTable &paths, QVector<qint64> &ids) const;
    qint64 count(Which) const;
    // E.g. files found gone at start-up.
    bool removeEntries(const QVector<qint64> &ids);

    // Writes the lists the database does not keep yet, in one transaction,
    // and marks them kept. Lists another copy imported meanwhile are left
    // as they are. On a failure those lists wait in memory (entries() gives
    // them with ids 0) and their next change writes them whole.
    bool importLists(const QStringList &files, const QStringList &folders);

    // Keeps the list's table in step with a list model: rowsInserted,
    // rowsRemoved, dataChanged (the text), rowsMoved and modelReset, each
    // one transaction writing only what changed. idsOfRows: the ids of the
    // model's rows as they are now (entries() less what was left out).
    void mirror(Which, QAbstractItemModel *model, QVector<qint64> idsOfRows);

    // A change of this list could not be written since; the list then goes
    // down whole with its next change, or by writeAll.
    bool hasUnwritten(Which) const;
    // Replaces the stored list with paths (the mirrored model's rows, when
    // one is mirrored) in one transaction.
    bool writeAll(Which, const QStringList &paths);
    // Why the last write failed (read-only folder, full disk ...); empty
    // after a write that worked.
    QString writeError() const;

    // While one lives, the changes of the mirrored lists go into one
    // transaction, on disk when the last batch ends: one write for a command
    // that changes a list more than once (the two texts a drag step swaps).
    class Batch
    {
    public:
        explicit Batch(ListStore &store)
            : m_store(store)
        {
            m_store.beginBatch();
        }
        ~Batch() { m_store.endBatch(); }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        ListStore &m_store;
    };

signals:
    // After each write that failed, with the reason.
    void writeFailed(const QString &reason);
    // After the first write that worked following a failure.
    void writeRecovered();

private:
    friend class ListMirror;

    // Runs one change of a list in one transaction; a list with unwritten
    // changes goes down whole instead.
    bool writeChange(Which which, const std::function<bool()> &work);
    bool writeInBatch(Which which, const std::function<bool()> &work);
    bool failBatch();
    void beginBatch();
    void endBatch();
    bool transaction(const std::function<bool()> &work);
    bool writeWhole(Which which, const QStringList &paths);
    bool insertAll(int list, const QStringList &paths, QVector<qint64> *ids);
    // Opens the database again where it went or was read-only; false when
    // it cannot be written.
    bool readyToWrite(std::optional<Which> changing);
    bool report(bool written);
    // After a change of many entries the log is emptied into the file.
    void settleLargeChange(int entries);
    QStringList mirroredTexts(Which which) const;

    std::unique_ptr<ListDatabase> m_db;
    std::unique_ptr<ListMirror> m_mirrors[2];
    bool m_kept[2] = {false, false};
    bool m_unwritten[2] = {false, false};
    bool m_hasPending[2] = {false, false};
    QStringList m_pending[2];
    bool m_failing = false;
    int m_batchDepth = 0;
    bool m_batchOpen = false;
    bool m_batchFailed = false;
    bool m_inBatch[2] = {false, false};
    QString m_writeError;
};
