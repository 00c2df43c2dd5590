#pragma once

#include "playfiles/PlayListReader.h"

#include <QList>
#include <QStringList>

// Paths with every play list among them replaced by the files it names,
// in place and in order; other paths stay as they are.
struct PlayListExpansion
{
    QStringList paths;
    QList<PlayListRead> reads;
    // PlayListReport of the lists read; empty when all was added.
    QString message() const;
};

// Reads each play list among the paths (PlayListFiles::isPlayList and an
// existing file). For the worker: every entry is looked up on the disk.
PlayListExpansion ExpandPlayLists(const QStringList &paths);
