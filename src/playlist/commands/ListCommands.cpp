/*
 * Empties or shortens the file and folder lists. The two clears share clearUnderTrap, which runs
 * the busy check, the clear and the rebuild as numbered trap steps under the button's procedure;
 * removing a folder follows the same order without a trap.
 */
#include "commands/ListCommands.h"

#include "PathListModel.h"
#include "rebuild/PlayListRebuilder.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "work/ListJobRunner.h"

ListCommands::ListCommands(PathListModel &fileList, PathListModel &folderList, MessageBoxes &boxes,
                           const ListJobRunner &jobs, PlayListRebuilder &rebuilder)
    : m_fileList(fileList)
    , m_folderList(folderList)
    , m_boxes(boxes)
    , m_jobs(jobs)
    , m_rebuilder(rebuilder)
{
}

void ListCommands::clearFileList()
{
    clearUnderTrap(m_fileList, "PushButton11_Click");
}

void ListCommands::clearFolderList()
{
    clearUnderTrap(m_folderList, "PushButton10_Click");
}

void ListCommands::clearUnderTrap(PathListModel &list, const char *procedure)
{
    ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QLatin1String(procedure));
    // While the runner is busy this returns at once, skipping even the rebuild.
    if (trap.test(100, [&] { return m_jobs.isBusy(); }))
        return;
    trap.step(102, [&] { list.clear(); });
    trap.step(104, [&] { m_rebuilder.CorrelateListviewsWrapper(); });
}

void ListCommands::removeSelectedFolder()
{
    if (m_jobs.isBusy())
        return;
    // With nothing selected there is nothing to remove; the rebuild still runs.
    if (!m_folderList.isEmpty() && m_folderList.selectedPosition() > 0)
        m_folderList.removeAt(m_folderList.selectedPosition());
    m_rebuilder.CorrelateListviewsWrapper();
}
