/*
 * Moves an unusable file out of the program's way with one plain rename, either to a free name
 * stamped with the current time or, for a companion, to the kept name plus a suffix. An empty
 * result means nothing moved.
 */
#include "files/KeepAside.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QString freeBackupName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    QString candidate = base;
    // A dangling link must count as taken too, since exists() follows it and says false. The order
    // tried is base, then base-2, base-3 and so on.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

// rename(2) itself: QFile::rename falls back to copying, and a folder in
// place of a file must move as it is.
bool renamePath(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}

QString keepAside(const QString &path)
{
    const QString backup = freeBackupName(path);
    return renamePath(path, backup) ? backup : QString();
}

QString keepAsideWith(const QString &kept, const QString &companion, const QString &suffix)
{
    const QString backup = kept + suffix;
    if (QFileInfo::exists(backup) || !renamePath(companion, backup))
        return QString();
    return backup;
}
