#include "Form1.h"

#include "CommandLinePaths.h"
#include "rebuild/PlayListRebuilder.h"
#include "trap/MessageBoxes.h"

void Form1::addCommandLinePaths(const QStringList &arguments, const QString &workingFolder)
{
    const CommandLinePaths paths = CommandLinePaths::parse(arguments, workingFolder);
    if (!paths.files.isEmpty())
        m_fileList.appendMany(paths.files);
    if (!paths.folders.isEmpty())
        m_folderList.appendMany(paths.folders);
    // The lists are saved by their own change signal, once.
    if (!paths.files.isEmpty() || !paths.folders.isEmpty())
        m_rebuilder->CorrelateListviewsWrapper();
    if (!paths.missing.isEmpty())
        m_boxes.message(CommandLinePaths::skippedMessage(paths.missing));
}
