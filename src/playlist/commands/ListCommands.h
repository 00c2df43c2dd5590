#pragma once

class MessageBoxes;
class PathListModel;
class PlayListRebuilder;
class PointerState;

// The commands that empty or shorten the lists. The window calls them from
// its slots. Each does nothing while the hourglass shows; otherwise it changes
// its list and asks for a rebuild of the play list.
class ListCommands
{
public:
    ListCommands(PathListModel &fileList, PathListModel &folderList, PointerState &pointer, MessageBoxes &boxes,
                 PlayListRebuilder &rebuilder);

    // "Clear List" of the file list.
    void PushButton11_Click();
    // "Clear List" of the folder list.
    void PushButton10_Click();
    // Removes the folder list's selected item.
    void ListView3_DblClick();
    // Only Qt::Key_Delete removes; other keys do nothing.
    void ListView3_KeyDown(int key);

private:
    void clearUnderTrap(PathListModel &list, const char *procedure);
    void removeSelectedFolder();

    PathListModel &m_fileList;
    PathListModel &m_folderList;
    PointerState &m_pointer;
    MessageBoxes &m_boxes;
    PlayListRebuilder &m_rebuilder;
};
