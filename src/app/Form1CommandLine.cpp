#include "Form1.h"

#include "CommandLinePaths.h"
#include "rebuild/PlayListRebuilder.h"
#include "trap/MessageBoxes.h"

void Form1::addCommandLinePaths(const QStringList &arguments, const QString &workingFolder)
{
    addCommandLinePaths(CommandLinePaths::parse(arguments, workingFolder));
}

void Form1::addCommandLinePaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder)
{
    addCommandLinePaths(CommandLinePaths::parse(arguments, workingFolder));
}

void Form1::addCommandLinePaths(const CommandLinePaths &paths)
{
    if (!paths.files.isEmpty())
        m_fileList.appendMany(paths.files);
    if (!paths.folders.isEmpty())
        m_folderList.appendMany(paths.folders);
    // The lists are saved by their own change signal, once.
    if (!paths.files.isEmpty() || !paths.folders.isEmpty())
        m_rebuilder->CorrelateListviewsWrapper();
    if (paths.skippedAny())
        m_boxes.message(paths.skippedMessage());
}
