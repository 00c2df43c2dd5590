#pragma once

#include <QString>
#include <QStringList>

// Names (not paths) of the openable files in the folder whose names match
// the wildcard pattern ("*.mp3"), in the order the file system lists them.
// Folders are left out; names starting with "." are kept at this stage, and
// so is every other name the listing filter below decides on. An empty
// result is simply empty. A folder that is gone gives the empty result; any
// other failure to read the folder throws TrapError for the caller's trap.
QStringList ListFiles(const QString &folder, const QString &pattern);

// The listing filter: false for names beginning with "~" and for hidden
// files, whose names begin with "."; true otherwise. The folder plays no
// part here, since the name alone says whether a file is hidden.
bool IsAcceptedFile(const QString &folder, const QString &name);
