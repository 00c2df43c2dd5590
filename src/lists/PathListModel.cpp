/*
 * Keeps a list of path texts for a Qt view and shows it as a one-level table. Positions in the
 * public API are 1-based and map to rows position - 1. Each change to the items goes through the
 * matching begin/end model calls and then emits contentChanged. The model also owns the selection
 * model for the rows.
 */
#include "PathListModel.h"

PathListModel::PathListModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(std::move(headers))
    , m_selection(this)
{
    // An empty header list would leave the table with no columns, so one empty heading is added.
    if (m_headers.isEmpty())
        m_headers.append(QString());
}

QString PathListModel::item(int position) const
{
    if (position < 1 || position > count())
        return QString();
    return m_items.at(position - 1);
}

void PathListModel::append(const QString &text)
{
    // The new row is count(), one past the last, and is inserted before the text is appended.
    beginInsertRows(QModelIndex(), count(), count());
    m_items.append(text);
    endInsertRows();
    emit contentChanged();
}

void PathListModel::appendMany(const QStringList &texts)
{
    appendTexts(PathTable(texts));
}

void PathListModel::appendTexts(const PathTable &texts)
{
    // Nothing is inserted for an empty table, since the range would end before it starts.
    if (texts.isEmpty())
        return;
    // With 3 items and 2 texts the new rows are 3 to 4.
    beginInsertRows(QModelIndex(), count(), count() + static_cast<int>(texts.size()) - 1);
    // Into an empty list the texts are shared, not copied: the restored file
    // list at start-up is the largest, and a copy would double it.
    m_items.append(texts);
    endInsertRows();
    emit contentChanged();
}

void PathListModel::insertAt(int position, const QString &text)
{
    // Out-of-range positions are clamped: 0 or less inserts at the front, and position 7 in a list
    // of 2 gives row 2, an append.
    const int row = qBound(0, position - 1, count());
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, text);
    endInsertRows();
    emit contentChanged();
}

void PathListModel::removeAt(int position)
{
    // Out of range does nothing and emits no signal.
    if (position < 1 || position > count())
        return;
    beginRemoveRows(QModelIndex(), position - 1, position - 1);
    m_items.removeAt(position - 1);
    endRemoveRows();
    emit contentChanged();
}

void PathListModel::clear()
{
    // A reset rather than a remove, and contentChanged is emitted even when the list was already
    // empty.
    setItems({});
}

void PathListModel::setItems(const QStringList &texts)
{
    beginResetModel();
    m_items = PathTable(texts);
    endResetModel();
    emit contentChanged();
}

void PathListModel::setItemText(int position, const QString &text)
{
    if (position < 1 || position > count())
        return;
    // Only column 0 shows the text, so only that cell is reported as changed.
    m_items.replace(position - 1, text);
    const QModelIndex i = index(position - 1, 0);
    emit dataChanged(i, i, {Qt::DisplayRole});
    emit contentChanged();
}

void PathListModel::setHeaders(const QStringList &headers)
{
    // A reset because the number of columns may change; the items are untouched, so contentChanged
    // is not emitted.
    beginResetModel();
    m_headers = headers.isEmpty() ? QStringList{QString()} : headers;
    endResetModel();
}

int PathListModel::selectedPosition() const
{
    const QModelIndexList rows = m_selection.selectedRows();
    // With more than one selected row, the first one listed wins.
    if (!rows.isEmpty())
        return rows.first().row() + 1;
    return 0;
}

void PathListModel::select(int position)
{
    // Position 0, or any other position out of range, clears the selection.
    if (position < 1 || position > count()) {
        m_selection.clear();
        return;
    }
    const QModelIndex i = index(position - 1, 0);
    m_selection.setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int PathListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: valid parents have no children.
    return parent.isValid() ? 0 : count();
}

int PathListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant PathListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    // The tip shows the whole path, however narrow the column.
    if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && index.column() == 0)
        return m_items.at(index.row());
    return {};
}

QVariant PathListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
