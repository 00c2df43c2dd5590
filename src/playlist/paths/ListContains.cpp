/*
 * Exact, case-sensitive membership tests, over a list model's texts or a plain string list.
 */
#include "paths/ListContains.h"

#include "PathListModel.h"

bool ListContains(const PathListModel &list, const QString &text)
{
    return list.texts().contains(text);
}

bool ListContains(const QStringList &items, const QString &text)
{
    return items.contains(text, Qt::CaseSensitive);
}
