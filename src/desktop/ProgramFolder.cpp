/*
 * Finds the folder holding the program's companion files by probing fixed names beside the
 * executable, falling back to an installed share folder.
 */
#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace ProgramFolder {

QStringList companionsIn(const QString &folder)
{
    static const char *const names[] = {"Samples", "HAND-M.CUR", "drag.ico", "x/o.cjs"};
    QStringList present;
    for (const char *name : names) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name)))
            present.append(QLatin1String(name));
    }
    return present;
}

QString resolve(const QString &executableFolder)
{
    if (!companionsIn(executableFolder).isEmpty())
        return executableFolder;
    // For '/usr/bin', cleanPath gives '/usr/share/tessaloop'.
    const QString installed = QDir::cleanPath(executableFolder + QStringLiteral("/../share/tessaloop"));
    if (QFileInfo(installed).isDir())
        return installed;
    return executableFolder;
}

}
