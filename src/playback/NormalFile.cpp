/*
 * Decides whether a path names a visible regular file, checking its name first and then its stat
 * mode.
 */
#include "playback/NormalFile.h"

#include "app/FileTests.h"

#include <QFileInfo>
#include <sys/stat.h>

bool isNormalFile(const QString &path)
{
    if (QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
        return false;
    struct stat st;
    // A failed stat gives false, and S_ISREG rejects directories, devices and pipes.
    return statPath(path, st) && S_ISREG(st.st_mode);
}
