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
    // accepted file beneath it, of any type; the drop's order is kept, and
    // one rebuild follows. A path that cannot be looked at is skipped.
    // Folders are walked and play lists read on the worker.
    void dropOnFileList(const QStringList &paths);

    // Drop on the folder list: a dropped folder becomes a folder-list entry,
    // the same as "Add Folder(s)" makes; a dropped file goes to the file list
    // as a drop there would add it. One rebuild follows.
    void dropOnFolderList(const QStringList &paths);

    // The pattern a dropped folder's files must match: every file.
    static constexpr const char *AllFiles = "*.*";

private:
    PathListModel &m_fileList;
    PathListModel &m_folderList;
    MessageBoxes &m_boxes;
    ListJobRunner &m_runner;
    PlayListRebuilder &m_rebuilder;
};
