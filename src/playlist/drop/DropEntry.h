#pragma once

#include <QString>

// How a local path joins the lists when it is dropped on them: the one rule
// for drops and for paths given to the program at its start.

enum class DropKind {
    // Cannot be looked at (gone, or no permission on the way): skipped.
    Unreadable,
    Folder,
    // A regular file of any type: it joins the file list as given.
    File,
    // Exists but holds no music to read: a pipe, a device, a socket, or
    // anything on the kernel's own file systems (/proc, /sys, /dev). Passed
    // over without a message.
    Other,
};

// Follows symbolic links.
DropKind DropKindOf(const QString &path);

// The folder-list entry a folder makes: the same text "Add Folder(s)" gives.
QString FolderListEntry(const QString &folder);

// Where a path dropped on the folder list goes, and as what text: a folder
// as its folder-list entry, anything else to the file list unchanged.
struct DropEntry
{
    DropKind kind = DropKind::Unreadable;
    QString text;
};
DropEntry FolderListDropEntry(const QString &path);
