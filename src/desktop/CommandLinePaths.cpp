#include "CommandLinePaths.h"

#include "files/FileChecks.h"
#include "paths/CleanPath.h"

#include <QDir>
#include <QUrl>

namespace {

// The local path an argument names, or an empty text when it names none
// (a URL of another scheme or of another host).
QString localPath(const QString &argument)
{
    if (!argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return argument;
    QUrl url(argument);
    if (!url.isValid() || !url.isLocalFile())
        return QString();
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    // Another host's file is not ours to open.
    if (!url.host().isEmpty())
        return QString();
    return url.toLocalFile();
}

QString folderEntry(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path != QLatin1String("/"))
        path += QLatin1Char('/');
    return CleanPath(path);
}

}

CommandLinePaths CommandLinePaths::parse(const QStringList &arguments, const QString &workingFolder)
{
    CommandLinePaths out;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        QString path = localPath(argument);
        if (path.isEmpty()) {
            out.missing.append(argument);
            continue;
        }
        if (QDir::isRelativePath(path))
            path = QDir::cleanPath(workingFolder + QLatin1Char('/') + path);
        if (IsFolder(path))
            out.folders.append(folderEntry(path));
        else if (IsFilePresent(path))
            out.files.append(path);
        else
            out.missing.append(argument);
    }
    return out;
}

QString CommandLinePaths::skippedMessage(const QStringList &missing)
{
    return QStringLiteral("These paths do not exist and were not added:\n") + missing.join(QLatin1Char('\n'));
}
