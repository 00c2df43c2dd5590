#pragma once

#include <QObject>
#include <QStringList>

class ListJobRunner;
class MessageBoxes;
class PathListModel;
class PlayListRebuilder;

// Files and folders dropped on the two lists. Only the paths are read: no
// dropped file is ever copied, moved or deleted.
class ListDrops : public QObject
{
    Q_OBJECT

public:
    ListDrops(PathListModel &fileList, PathListModel &folderList, MessageBoxes &boxes, ListJobRunner &runner,
              PlayListRebuilder &rebuilder, QObject *parent = nullptr);

    // Drop on the file list: a dropped file is appended exactly as dropped,
    // a play list gives the files it names, a dropped folder gives every
    // accepted file beneath it that the music rule takes (as "Add All MP3
    // File(s) In Folder" does); the drop's order is kept, and one rebuild
    // follows. A path that cannot be looked at, or that is no regular file or
    // folder (a pipe, a device, the kernel's own file systems), is skipped.
    // Folders are walked and play lists read on the worker.
    void dropOnFileList(const QStringList &paths);

    // Drop on the folder list: a dropped folder becomes a folder-list entry,
    // the same as "Add Folder(s)" makes; a dropped file goes to the file list
    // as a drop there would add it. One rebuild follows.
    void dropOnFolderList(const QStringList &paths);

private:
    PathListModel &m_fileList;
    PathListModel &m_folderList;
    MessageBoxes &m_boxes;
    ListJobRunner &m_runner;
    PlayListRebuilder &m_rebuilder;
};
