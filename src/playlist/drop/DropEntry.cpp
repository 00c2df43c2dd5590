#include "drop/DropEntry.h"

#include "files/FileChecks.h"
#include "paths/CleanPath.h"

#include <sys/stat.h>

DropKind DropKindOf(const QString &path)
{
    struct stat st;
    if (!statPath(path, st))
        return DropKind::Unreadable;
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
        return {kind, FolderListEntry(path)};
    case DropKind::File:
        return {kind, path};
    case DropKind::Unreadable:
        break;
    }
    return {};
}
