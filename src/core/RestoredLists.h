#pragma once

#include "ListStore.h"

#include <QVector>
#include <chrono>
#include <functional>

// The file list and the folder list as the last run left them, read at
// start-up off the window's thread: blank entries are skipped, as the stored
// text forms always were, and file-list entries whose file is gone are left
// out (their ids say which entries leave the store). Folders are taken
// without any test.
struct RestoredLists
{
    PathTable files;
    QVector<qint64> fileIds;
    QVector<qint64> goneFileIds;
    PathTable folders;
    QVector<qint64> folderIds;

    // isPresent is asked for every file entry, waited for no longer than
    // presenceLimit in all (PresenceCheck).
    static RestoredLists read(const ListStore &store, std::function<bool(const QString &)> isPresent,
                              std::chrono::milliseconds presenceLimit);
};
