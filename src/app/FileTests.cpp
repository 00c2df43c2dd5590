/*
 * Tests paths with stat(), returning false at once for an empty path or one whose encoded name
 * holds a NUL byte, which the C call would cut short.
 */
#include "app/FileTests.h"

#include <QFile>
#include <sys/stat.h>

bool statPath(const QString &path, struct stat &st)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0'))
        return false;
    return ::stat(native.constData(), &st) == 0;
}

bool IsFilePresent(const QString &path)
{
    struct stat st;
    return statPath(path, st);
}
