#include "CommandLinePaths.h"

#include "drop/DropEntry.h"
#include "paths/FileUrl.h"

#include <QDir>

namespace {

// The local path an argument names, or an empty text when it names none
// (a URL of another scheme or of another host).
QString localPath(const QString &argument)
{
    if (!argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return argument;
    return LocalPathOfFileUrl(argument);
}

// An absolute path loses its trailing slashes as a relative one does in
// QDir::cleanPath, so both forms of a path give the same entry.
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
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
        else
            path = withoutTrailingSlashes(path);
        // They join the lists as the same paths dropped on the folder list would.
        const DropEntry entry = FolderListDropEntry(path);
        switch (entry.kind) {
        case DropKind::Folder:
            out.folders.append(entry.text);
            break;
        case DropKind::File:
            out.files.append(entry.text);
            break;
        case DropKind::Unreadable:
            out.missing.append(argument);
            break;
        }
    }
    return out;
}

QString CommandLinePaths::skippedMessage(const QStringList &missing)
{
    return QStringLiteral("These paths do not exist and were not added:\n") + missing.join(QLatin1Char('\n'));
}
