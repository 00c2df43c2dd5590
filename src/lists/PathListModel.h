#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QStringList>

#include "texts/PathTable.h"

// A list of paths as the window shows it: one text per item, 1-based
// positions, duplicates allowed, items appended at the end. The selection
// lives here too, so the commands can read the selected item without a view.
class PathListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit PathListModel(QStringList headers = {}, QObject *parent = nullptr);

    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // Position 1 to count().
    QString item(int position) const;
    // A copy in QStrings, for small lists and tests; the rest read texts().
    QStringList items() const { return m_items.toStringList(); }
    const PathTable &texts() const { return m_items; }

    void append(const QString &text);
    void appendMany(const QStringList &texts);
    void appendTexts(const PathTable &texts);
    void removeAt(int position);
    // The text becomes entry position (1-based), the ones from there move
    // down; past the end it is appended.
    void insertAt(int position, const QString &text);
    void clear();
    void setItems(const QStringList &texts);
    void setItemText(int position, const QString &text);

    // The column headings; a list has at least one column.
    void setHeaders(const QStringList &headers);

    QItemSelectionModel *selectionModel() { return &m_selection; }
    // The selected item's position, 0 when none.
    int selectedPosition() const;
    // Selects the item at position (0 clears the selection).
    void select(int position);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Emitted after every change of the items (not of the selection).
    void contentChanged();

private:
    QStringList m_headers;
    PathTable m_items;
    QItemSelectionModel m_selection;
};
