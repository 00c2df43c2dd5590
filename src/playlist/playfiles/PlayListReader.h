#pragma once

#include <QString>
#include <QStringList>

// One play-list file read and its entries looked up.
struct PlayListRead
{
    // The list file, as it was given.
    QString list;
    // Its entries that name existing files (not lists, not folders), as
    // absolute paths, in the list's order: what joins the file list.
    QStringList files;
    // Entries that name nothing that exists, as absolute paths.
    QStringList missing;
    // Entries that name no local file (http:// and the like), as written.
    QStringList remote;
    // Entries that name a play list or a folder: not followed.
    QStringList notFollowed;
    // Entries past MaxEntries, not looked at.
    qsizetype leftOut = 0;
    // Why the file was not read at all; empty when it was.
    QString failure;
};

// Reads a play list (PlayListFiles::isPlayList) and looks up its entries:
// relative entries from the list's folder, file:// URLs decoded. Never
// throws; meant for the worker, as every entry is looked up on the disk.
PlayListRead ReadPlayList(const QString &listPath);
