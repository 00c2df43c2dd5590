#pragma once

#include <QPersistentModelIndex>
#include <QRect>

class PathListModel;

// Moving an entry of the file list by pressing on it and dragging it up or
// down. Each step exchanges the texts of the carried entry and the entry under
// the pointer (a swap, not an insertion); nothing is rebuilt. The carried
// entry is remembered from the last item click, also after the release; once
// that entry has left the list, nothing is carried.
class FileListDrag
{
public:
    // How near (pixels) the pointer must come to the list's top or bottom
    // edge for a step to scroll the entry above or below into view.
    static constexpr int EdgeBand = 16;

    explicit FileListDrag(PathListModel &list);

    // A press on the list, any button, on an entry or not.
    void ListView1_MouseDown();
    // A press landed on an entry, which is now the selected one: carry it.
    void ListView1_ItemClick();
    // A move with the pointer over hoveredPosition (1-based, 0 over no entry),
    // yInList pixels below the top of the list's visible area, which is
    // listHeight high. Returns the position to scroll into view, 0 for none.
    int ListView1_MouseMove(int hoveredPosition, int yInList, int listHeight);
    // A release, any button.
    void ListView1_MouseUp();

    // From a press until the next release.
    bool isDragging() const { return m_dragging; }
    // The carried entry's position, 0 when none.
    int draggedPosition() const;

private:
    PathListModel &m_list;
    bool m_dragging = false;
    QPersistentModelIndex m_dragged;
};
