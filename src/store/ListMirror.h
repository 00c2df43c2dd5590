#pragma once

#include "ListStore.h"

#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QVector>

class QAbstractItemModel;

// Follows one list model and turns each of its changes into the writes of
// that change alone; keeps the database id of every row.
class ListMirror : public QObject
{
    Q_OBJECT

public:
    ListMirror(ListStore &store, ListStore::Which which, QAbstractItemModel *model, QVector<qint64> ids);
    ~ListMirror() override;

    QAbstractItemModel *model() const { return m_model; }
    QStringList texts() const;
    // Every row stands in the database under its id.
    bool allStored() const;
    void setIds(QVector<qint64> ids);

private:
    void rowsInserted(const QModelIndex &parent, int first, int last);
    void rowsRemoved(const QModelIndex &parent, int first, int last);
    void rowsMoved(const QModelIndex &parent, int start, int end, const QModelIndex &destination, int row);
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void modelReset();
    QString text(int row) const;
    // Gives rows first to first + count - 1 their places between their
    // neighbours: new rows are inserted, known ones moved.
    bool place(int first, int count);
    // Every row its place anew, in the model's order.
    bool renumber();

    ListStore &m_store;
    ListStore::Which m_which;
    int m_list;
    QPointer<QAbstractItemModel> m_model;
    QVector<qint64> m_ids;
};
