/*
 * Builds the trash path from XDG_DATA_HOME or the home folder, with the result cleaned.
 */
#include "files/HomeTrash.h"

#include <QDir>

QString homeTrashFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/Trash"));
}
