/*
 * Helpers for the store tests. storedPaths opens a new ListStore on a file and returns one list's
 * paths in stored order; if the store cannot be opened, it returns one marker string holding
 * writeError(). idsOf and pathsOf take one field from each entry, keeping the order.
 */
#pragma once

#include "ListStore.h"

#include <QStringList>
#include <QVector>

// What a fresh store of the file finds: the paths of a list in order.
inline QStringList storedPaths(const QString &path, ListStore::Which which)
{
    ListStore store(path);
    if (!store.open())
        return {QStringLiteral("<cannot be opened: %1>").arg(store.writeError())};
    QStringList out;
    for (const ListStore::Entry &e : store.entries(which))
        out.append(e.path);
    return out;
}

inline QVector<qint64> idsOf(const QVector<ListStore::Entry> &entries)
{
    QVector<qint64> ids;
    for (const ListStore::Entry &e : entries)
        ids.append(e.id);
    return ids;
}

inline QStringList pathsOf(const QVector<ListStore::Entry> &entries)
{
    QStringList paths;
    for (const ListStore::Entry &e : entries)
        paths.append(e.path);
    return paths;
}
