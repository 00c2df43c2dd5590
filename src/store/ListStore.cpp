/*
 * Owns the database connection and one ListMirror per list, and decides how each change reaches
 * the database. Per list it records whether the database holds the list, whether it must be
 * written whole from the model, and imported texts held in memory when their import could not be
 * written. Every write first passes readyToWrite(); changes between beginBatch() and endBatch()
 * share one transaction. report() turns each result into writeFailed or writeRecovered.
 */
#include "ListStore.h"

#include "ListDatabase.h"
#include "ListMirror.h"
#include "ListPositions.h"

#include <QAbstractItemModel>
#include <QStandardPaths>

namespace {

// The list number doubles as the index into every per-list array.
int number(ListStore::Which which)
{
    return int(which);
}

constexpr ListStore::Which Both[] = {ListStore::Which::Files, ListStore::Which::Folders};

}

ListStore::ListStore(QString path, QObject *parent)
    : QObject(parent)
    , m_db(std::make_unique<ListDatabase>(std::move(path)))
{
}

ListStore::~ListStore()
{
    // Mirrors go first, before the store's other members.
    for (auto &mirror : m_mirrors)
        mirror.reset();
}

QString ListStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/tessaloop/lists.sqlite");
}

QString ListStore::path() const
{
    return m_db->path();
}

bool ListStore::open()
{
    const bool opened = m_db->open();
    for (ListStore::Which which : Both) {
        // kept starts false, which stands when keeps() sets nothing; the flags are read even after
        // a failed open.
        bool kept = false;
        m_db->keeps(number(which), kept);
        m_kept[number(which)] = kept;
    }
    if (!opened)
        m_writeError = m_db->error();
    return opened;
}

QString ListStore::backupPath() const
{
    return m_db->backupPath();
}

QString ListStore::logBackupPath() const
{
    return m_db->logBackupPath();
}

bool ListStore::checkpoint()
{
    // Never inside a batch, whose transaction may still be open.
    return m_batchDepth == 0 && m_db->checkpoint();
}

void ListStore::settleLargeChange(int entries)
{
    // Past this many entries a change is worth its own copy into the file.
    constexpr int LargeChange = 1000;
    // Example: writing 1000 entries checkpoints, 999 do not; a failed checkpoint is ignored.
    if (entries >= LargeChange)
        checkpoint();
}

bool ListStore::keeps(Which which) const
{
    return m_kept[number(which)];
}

bool ListStore::isNew() const
{
    return !keeps(Which::Files) && !keeps(Which::Folders);
}

QVector<ListStore::Entry> ListStore::entries(Which which) const
{
    PathTable paths;
    QVector<qint64> ids;
    read(which, paths, ids);
    QVector<Entry> out;
    out.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i)
        out.append({ids.at(i), paths.at(i)});
    return out;
}

void ListStore::read(Which which, PathTable &paths, QVector<qint64> &ids) const
{
    const int list = number(which);
    // Imported texts that could not be written are served from memory, with id 0 as they have no
    // row.
    if (m_hasPending[list]) {
        paths = PathTable(m_pending[list]);
        ids = QVector<qint64>(paths.size(), 0);
        return;
    }
    m_db->rows(list, paths, ids);
}

qint64 ListStore::count(Which which) const
{
    const int list = number(which);
    return m_hasPending[list] ? m_pending[list].size() : m_db->count(list);
}

bool ListStore::removeEntries(const QVector<qint64> &ids)
{
    if (ids.isEmpty())
        return true;
    // No list is being changed, so a reopened database gets every unwritten mirrored list whole.
    if (!readyToWrite(std::nullopt))
        return report(false);
    return report(transaction([&] {
        for (qint64 id : ids) {
            if (id != 0 && !m_db->remove(id))
                return false;
        }
        return true;
    }));
}

bool ListStore::importLists(const QStringList &files, const QStringList &folders)
{
    const QStringList *lists[2] = {&files, &folders};
    // Both lists go in one transaction; a list the database already keeps is left as it is.
    const bool written = readyToWrite(std::nullopt) && transaction([&] {
                             for (Which which : Both) {
                                 const int list = number(which);
                                 // Another copy may have imported since this one opened.
                                 bool kept = false;
                                 if (!m_db->keeps(list, kept))
                                     return false;
                                 if (kept)
                                     continue;
                                 if (!insertAll(list, *lists[list], nullptr) || !m_db->markKept(list))
                                     return false;
                             }
                             return true;
                         });
    for (Which which : Both) {
        const int list = number(which);
        // On failure a list not kept yet waits in memory as pending and unwritten, so read() and
        // count() still show it.
        if (written) {
            m_kept[list] = true;
            continue;
        }
        if (!m_kept[list]) {
            m_pending[list] = *lists[list];
            m_hasPending[list] = true;
            m_unwritten[list] = true;
        }
    }
    return report(written);
}

void ListStore::mirror(Which which, QAbstractItemModel *model, QVector<qint64> idsOfRows)
{
    const int list = number(which);
    // The old mirror goes first; a null model only detaches the list.
    m_mirrors[list].reset();
    if (!model)
        return;
    m_mirrors[list] = std::make_unique<ListMirror>(*this, which, model, std::move(idsOfRows));
    // Rows the database does not hold under an id are written whole with
    // the next change.
    if (!m_mirrors[list]->allStored())
        m_unwritten[list] = true;
    // The mirror is the context, so the connection ends with the mirror; destroying the model
    // drops its mirror.
    connect(model, &QObject::destroyed, m_mirrors[list].get(), [this, list] { m_mirrors[list].reset(); });
}

bool ListStore::hasUnwritten(Which which) const
{
    const int list = number(which);
    // A list never stored counts too, so its first change writes it whole.
    return m_unwritten[list] || !m_kept[list];
}

bool ListStore::writeAll(Which which, const QStringList &paths)
{
    if (!readyToWrite(which)) {
        m_unwritten[number(which)] = true;
        return report(false);
    }
    return report(writeWhole(which, paths));
}

QString ListStore::writeError() const
{
    return m_writeError;
}

bool ListStore::writeChange(Which which, const std::function<bool()> &work)
{
    const int list = number(which);
    // In a batch the change joins it when its transaction is open, it has failed, or the list has
    // nothing waiting; otherwise the list is written whole on its own.
    if (m_batchDepth > 0 && (m_batchOpen || m_batchFailed || !hasUnwritten(which)))
        return writeInBatch(which, work);
    if (!readyToWrite(which)) {
        m_unwritten[list] = true;
        return report(false);
    }
    // When the list must be written whole the model's texts replace the change and work is not
    // run.
    const bool written = hasUnwritten(which) ? writeWhole(which, mirroredTexts(which)) : transaction(work);
    if (!written)
        m_unwritten[list] = true;
    // Writes work again: the other list's waiting changes go down now too,
    // not only at its next change.
    const Which other = which == Which::Files ? Which::Folders : Which::Files;
    if (written && m_mirrors[number(other)] && m_unwritten[number(other)])
        writeWhole(other, mirroredTexts(other));
    return report(written);
}

bool ListStore::writeInBatch(Which which, const std::function<bool()> &work)
{
    const int list = number(which);
    // Marks the list as touched, so failBatch() knows it lost changes.
    m_inBatch[list] = true;
    // Once the batch failed, or the list waits to be written whole, the change is only recorded by
    // the unwritten flag.
    if (m_batchFailed || hasUnwritten(which)) {
        m_unwritten[list] = true;
        return false;
    }
    if (!m_batchOpen) {
        // The batch transaction opens at its first change.
        if (!readyToWrite(which) || !m_db->begin())
            return failBatch();
        m_batchOpen = true;
    }
    return work() || failBatch();
}

bool ListStore::failBatch()
{
    // The rollback takes every change of the batch, so each list touched in it must be written
    // whole later.
    if (m_batchOpen)
        m_db->rollback();
    m_batchOpen = false;
    m_batchFailed = true;
    for (Which which : Both) {
        if (m_inBatch[number(which)])
            m_unwritten[number(which)] = true;
    }
    return report(false);
}

void ListStore::beginBatch()
{
    ++m_batchDepth;
}

void ListStore::endBatch()
{
    if (--m_batchDepth > 0)
        return;
    if (m_batchOpen) {
        if (m_db->commit()) {
            m_batchOpen = false;
            report(true);
        } else {
            failBatch();
        }
    }
    m_batchFailed = false;
    m_inBatch[0] = m_inBatch[1] = false;
}

bool ListStore::transaction(const std::function<bool()> &work)
{
    // A write of its own inside a batch: what the batch holds goes first.
    if (m_batchOpen) {
        // Cleared before the commit so later batch changes open a new transaction; set again on
        // failure so failBatch() rolls back.
        m_batchOpen = false;
        if (!m_db->commit()) {
            m_batchOpen = true;
            failBatch();
        }
    }
    if (!m_db->begin())
        return false;
    // A false from work or a failed commit undoes the whole transaction.
    if (work() && m_db->commit())
        return true;
    m_db->rollback();
    return false;
}

bool ListStore::writeWhole(Which which, const QStringList &paths)
{
    const int list = number(which);
    QVector<qint64> ids;
    // Removes every entry of the list and inserts the texts at spread positions, in one
    // transaction.
    const bool written =
        transaction([&] { return m_db->removeList(list) && insertAll(list, paths, &ids) && m_db->markKept(list); });
    if (!written) {
        m_unwritten[list] = true;
        return false;
    }
    m_kept[list] = true;
    m_unwritten[list] = false;
    m_hasPending[list] = false;
    settleLargeChange(int(paths.size()));
    m_pending[list].clear();
    ListMirror *mirror = m_mirrors[list].get();
    // The new ids fit only when the model has as many rows as were written; otherwise (three paths
    // from writeAll() against five rows) the list stays unwritten.
    if (mirror && mirror->model() && mirror->model()->rowCount() == ids.size())
        mirror->setIds(std::move(ids));
    else if (mirror)
        m_unwritten[list] = true;
    return true;
}

bool ListStore::insertAll(int list, const QStringList &paths, QVector<qint64> *ids)
{
    const QVector<qint64> positions = ListPositions::spread(int(paths.size()));
    if (ids)
        ids->resize(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        qint64 id = 0;
        if (!m_db->insert(list, positions[i], paths[i], id))
            return false;
        if (ids)
            (*ids)[i] = id;
    }
    return true;
}

bool ListStore::readyToWrite(std::optional<Which> changing)
{
    // A database deleted while the program runs (with its folder, say) would
    // take every later change with it; one that was read-only may be
    // writable by now. Either is opened again, and a database that is not
    // the one read gets the mirrored lists whole.
    const bool gone = m_db->goneFromItsPath();
    if (gone)
        m_db->close();
    // reopened is true when the database may not be the one last read: deleted, or not writable
    // until now.
    const bool reopened = gone || m_db->access() != ListDatabase::Access::ReadWrite;
    if (gone ? !m_db->open() : !m_db->reopenForWriting())
        return false;
    if (!reopened)
        return true;
    for (Which which : Both) {
        const int list = number(which);
        bool kept = false;
        m_db->keeps(list, kept);
        // A list is written whole when the database is new, or when it lost the list it kept.
        if (gone || (m_kept[list] && !kept))
            m_unwritten[list] = true;
        m_kept[list] = kept;
        // The list being changed goes down whole with its change.
        if (which == changing || !m_unwritten[list] || !m_mirrors[list] || !m_mirrors[list]->model())
            continue;
        writeWhole(which, mirroredTexts(which));
    }
    return true;
}

QStringList ListStore::mirroredTexts(Which which) const
{
    const ListMirror *mirror = m_mirrors[number(which)].get();
    return mirror ? mirror->texts() : QStringList();
}

bool ListStore::report(bool written)
{
    if (written) {
        m_writeError.clear();
        // writeRecovered comes once, at the first success after a failure.
        if (m_failing) {
            m_failing = false;
            emit writeRecovered();
        }
        return true;
    }
    // writeFailed comes with each failure, with the database's error.
    m_writeError = m_db->error();
    m_failing = true;
    emit writeFailed(m_writeError);
    return false;
}
