/*
 * Sorts a dropped or given path by what statPath reports, and turns folders into folder-list
 * entries ending in "/".
 */
#include "drop/DropEntry.h"

#include "files/FileChecks.h"
#include "files/PseudoFiles.h"
#include "paths/CleanPath.h"

#include <sys/stat.h>

DropKind DropKindOf(const QString &path)
{
    struct stat st;
    if (!statPath(path, st))
        return DropKind::Unreadable;
    // Anything that is neither a folder nor a regular file, the device folder, and any path on a
    // pseudo file system all count as Other, even when they are folders.
    if ((!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) || PseudoFiles::isDeviceFolder(st.st_dev, st.st_ino)
        || PseudoFiles::onPseudoFileSystem(path))
        return DropKind::Other;
    return S_ISDIR(st.st_mode) ? DropKind::Folder : DropKind::File;
}

QString FolderListEntry(const QString &folder)
{
    return CleanPath(folder + QLatin1Char('/'));
}

DropEntry FolderListDropEntry(const QString &path)
{
    const DropKind kind = DropKindOf(path);
    switch (kind) {
    case DropKind::Folder:
        // "/music" gives "/music/"; a file keeps its text as given.
        return {kind, FolderListEntry(path)};
    case DropKind::File:
        return {kind, path};
    case DropKind::Unreadable:
    case DropKind::Other:
        break;
    }
    // The skipped kinds carry an empty text.
    return {kind, QString()};
}
