#include "paths/ListContains.h"

#include "PathListModel.h"

bool ListContains(const PathListModel &list, const QString &text)
{
    return ListContains(list.items(), text);
}

bool ListContains(const QStringList &items, const QString &text)
{
    return items.contains(text, Qt::CaseSensitive);
}
