#pragma once

#include <QString>

// One entry of a stored list: its id in the database (0: not there) and its
// text.
struct ListEntry
{
    qint64 id = 0;
    QString path;
};
