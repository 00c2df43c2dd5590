#pragma once

class ListJobRunner;
class MessageBoxes;
class PathListModel;
class PlayListRebuilder;

// The commands that empty or shorten the lists. Each does nothing while list
// work runs; otherwise it changes its list and asks for a rebuild of the
// play list.
class ListCommands
{
public:
    ListCommands(PathListModel &fileList, PathListModel &folderList, MessageBoxes &boxes, const ListJobRunner &jobs,
                 PlayListRebuilder &rebuilder);

    // "Clear List" of the file list.
    void clearFileList();
    // "Clear List" of the folder list.
    void clearFolderList();
    // The folder list's selected entry goes; with none, only the rebuild runs.
    void removeSelectedFolder();

private:
    void clearUnderTrap(PathListModel &list, const char *procedure);

    PathListModel &m_fileList;
    PathListModel &m_folderList;
    MessageBoxes &m_boxes;
    const ListJobRunner &m_jobs;
    PlayListRebuilder &m_rebuilder;
};
