#include "app/FileTests.h"

#include <QFile>
#include <sys/stat.h>

bool IsFilePresent(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0'))
        return false;
    return ::stat(native.constData(), &st) == 0;
}
