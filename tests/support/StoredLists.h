#pragma once

#include "ListStore.h"

#include <QStringList>

// A list as the program left it in the list store of the current home.
inline QStringList storedList(ListStore::Which which)
{
    ListStore lists;
    QStringList paths;
    if (lists.open()) {
        for (const ListStore::Entry &e : lists.entries(which))
            paths << e.path;
    }
    return paths;
}
