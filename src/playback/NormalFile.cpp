#include "playback/NormalFile.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

bool isNormalFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0'))
        return false;
    struct stat st;
    return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode);
}
