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
    // Screen y (pixels) above which a step scrolls the entry above the
    // hovered one into view, and from which on it scrolls the one below.
    static constexpr int ScrollUpBelowY = 305;
    static constexpr int ScrollDownFromY = 365;

    explicit FileListDrag(PathListModel &list);

    // A press on the list, any button, on an entry or not.
    void ListView1_MouseDown();
    // A press landed on an entry, which is now the selected one: carry it.
    void ListView1_ItemClick();
    // A move with the pointer over hoveredPosition (1-based, 0 over no entry)
    // at screenY on the screen. Returns the position to scroll into view,
    // 0 for none.
    int ListView1_MouseMove(int hoveredPosition, int screenY);
    // A release, any button.
    void ListView1_MouseUp();

    // The pointer's screen y where the platform keeps the window's place on
    // the screen to itself (Wayland): the window is taken to stand where the
    // program puts it elsewhere, centred on the screen's free area. frame is
    // the window with its decoration, client the window's own area (both
    // only for their sizes and the decoration's height), yInWindow the
    // pointer's height in the window's own area.
    static int centredScreenY(const QRect &available, const QRect &frame, const QRect &client, int yInWindow);

    // From a press until the next release.
    bool isDragging() const { return m_dragging; }
    // The carried entry's position, 0 when none.
    int draggedPosition() const;

private:
    PathListModel &m_list;
    bool m_dragging = false;
    QPersistentModelIndex m_dragged;
};
