#include "Form1.h"

#include "CommandLinePaths.h"
#include "playfiles/PlayListAppend.h"
#include "rebuild/PlayListRebuilder.h"
#include "work/ListJobRunner.h"
#include "trap/MessageBoxes.h"

void Form1::addCommandLinePaths(const QStringList &arguments, const QString &workingFolder)
{
    const CommandLinePaths paths = CommandLinePaths::parse(arguments, workingFolder);
    // Play lists are read on the worker; their files join the list afterwards.
    const bool readingLists = !paths.files.isEmpty()
        && AppendExpandingPlayLists(paths.files, m_fileList, m_boxes, *m_listJobs, *m_rebuilder, this);
    if (!paths.files.isEmpty() && !readingLists)
        m_fileList.appendMany(paths.files);
    if (!paths.folders.isEmpty())
        m_folderList.appendMany(paths.folders);
    // The lists are saved by their own change signal, once.
    if ((!paths.files.isEmpty() && !readingLists) || !paths.folders.isEmpty())
        m_rebuilder->CorrelateListviewsWrapper();
    if (!paths.missing.isEmpty())
        m_boxes.message(CommandLinePaths::skippedMessage(paths.missing));
}
