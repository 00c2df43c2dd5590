/*
 * Keeps one id per top-level row of a list model, 0 for a row not stored yet, and turns each model
 * signal into writes. Every handler first brings m_ids in line with the model, then gives
 * ListStore::writeChange a function that writes only that change; the store runs it at once, in a
 * transaction or batch, or writes the whole list from texts() instead. place() picks positions
 * from the stored neighbours and falls back to renumber() when there is no room.
 */
#include "ListMirror.h"

#include "ListDatabase.h"
#include "ListPositions.h"

#include <QAbstractItemModel>

ListMirror::ListMirror(ListStore &store, ListStore::Which which, QAbstractItemModel *model, QVector<qint64> ids)
    : m_store(store)
    , m_which(which)
    , m_list(int(which))
    , m_model(model)
    , m_ids(std::move(ids))
{
    // Ids that do not match the rows are dropped: every row then counts as not stored, so the
    // store writes the list whole.
    if (m_ids.size() != m_model->rowCount())
        m_ids = QVector<qint64>(m_model->rowCount(), 0);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ListMirror::rowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ListMirror::rowsRemoved);
    connect(model, &QAbstractItemModel::rowsMoved, this, &ListMirror::rowsMoved);
    connect(model, &QAbstractItemModel::dataChanged, this, &ListMirror::dataChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &ListMirror::modelReset);
}

ListMirror::~ListMirror() = default;

QString ListMirror::text(int row) const
{
    return m_model->data(m_model->index(row, 0)).toString();
}

QStringList ListMirror::texts() const
{
    QStringList out;
    if (!m_model)
        return out;
    const int rows = m_model->rowCount();
    out.reserve(rows);
    for (int row = 0; row < rows; ++row)
        out.append(text(row));
    return out;
}

bool ListMirror::allStored() const
{
    return !m_ids.contains(0);
}

void ListMirror::setIds(QVector<qint64> ids)
{
    m_ids = std::move(ids);
}

void ListMirror::rowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    // New rows start at 0, so place() inserts them and writes their ids back into m_ids.
    m_ids.insert(first, count, 0);
    m_store.writeChange(m_which, [&] { return place(first, count); });
    m_store.settleLargeChange(count);
}

void ListMirror::rowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    // The ids are taken before m_ids drops them.
    const QVector<qint64> gone = m_ids.mid(first, last - first + 1);
    m_ids.remove(first, last - first + 1);
    m_store.writeChange(m_which, [&] {
        ListDatabase &db = *m_store.m_db;
        for (qint64 id : gone) {
            if (!db.remove(id))
                return false;
        }
        return true;
    });
    m_store.settleLargeChange(int(gone.size()));
}

void ListMirror::rowsMoved(const QModelIndex &parent, int start, int end, const QModelIndex &destination, int row)
{
    if (parent.isValid() || destination.isValid())
        return;
    const int count = end - start + 1;
    const QVector<qint64> moved = m_ids.mid(start, count);
    m_ids.remove(start, count);
    // row counts the rows before the move.
    const int first = row > start ? row - count : row;
    for (int i = 0; i < count; ++i)
        m_ids.insert(first + i, moved[i]);
    // Moved rows keep their ids, so place() only gives them new positions.
    m_store.writeChange(m_which, [&] { return place(first, count); });
}

void ListMirror::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (topLeft.parent().isValid() || topLeft.column() > 0)
        return;
    // An empty roles list means every role may have changed.
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole))
        return;
    m_store.writeChange(m_which, [&] {
        ListDatabase &db = *m_store.m_db;
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            if (!db.setText(m_ids[row], text(row)))
                return false;
        }
        return true;
    });
}

void ListMirror::modelReset()
{
    const QVector<qint64> gone = m_ids;
    // Every row of the reset model is new; place() inserts them all once the old ids are removed.
    m_ids = QVector<qint64>(m_model->rowCount(), 0);
    m_store.writeChange(m_which, [&] {
        ListDatabase &db = *m_store.m_db;
        // Only the entries this copy shows: ones another copy added since
        // it started stay.
        for (qint64 id : gone) {
            if (!db.remove(id))
                return false;
        }
        return place(0, int(m_ids.size()));
    });
    m_store.settleLargeChange(int(qMax(gone.size(), m_ids.size())));
}

bool ListMirror::place(int first, int count)
{
    if (count == 0)
        return true;
    ListDatabase &db = *m_store.m_db;
    std::optional<qint64> before, after;
    bool neighboursKnown = true;
    if (first > 0) {
        // A neighbour no longer in the database gives no position; the whole list is then
        // renumbered.
        if (!db.position(m_ids[first - 1], before))
            return false;
        neighboursKnown = before.has_value();
    }
    const int next = first + count;
    if (next < m_ids.size()) {
        if (!db.position(m_ids[next], after))
            return false;
        neighboursKnown = neighboursKnown && after.has_value();
    } else {
        // At the end: after everything stored, another copy's entries too.
        std::optional<qint64> last;
        if (!db.lastPosition(m_list, last))
            return false;
        // Example: the row above stands at 3·Gap but the list's last stored position is 5·Gap; the
        // new rows go after 5·Gap.
        if (last && (!before || *last > *before))
            before = last;
    }
    const std::optional<QVector<qint64>> positions =
        neighboursKnown ? ListPositions::between(before, after, count) : std::nullopt;
    if (!positions)
        return renumber();
    for (int i = 0; i < count; ++i) {
        qint64 &id = m_ids[first + i];
        const bool ok =
            id == 0 ? db.insert(m_list, positions->at(i), text(first + i), id) : db.setPosition(id, positions->at(i));
        if (!ok)
            return false;
    }
    return true;
}

bool ListMirror::renumber()
{
    ListDatabase &db = *m_store.m_db;
    // Only the rows this model shows are touched; stored entries it does not show keep their
    // positions.
    const QVector<qint64> positions = ListPositions::spread(int(m_ids.size()));
    for (int row = 0; row < m_ids.size(); ++row) {
        qint64 &id = m_ids[row];
        const bool ok = id == 0 ? db.insert(m_list, positions[row], text(row), id) : db.setPosition(id, positions[row]);
        if (!ok)
            return false;
    }
    return true;
}
