/*
 * Tracks a drag within the file list. A press sets the dragging flag, an item click remembers the
 * selected entry as a persistent index, each move swaps texts with the hovered entry and then
 * carries that entry, and a release clears the flag. Positions are 1-based; model rows are
 * 0-based.
 */
#include "drop/FileListDrag.h"

#include "PathListModel.h"

FileListDrag::FileListDrag(PathListModel &list)
    : m_list(list)
{
}

void FileListDrag::ListView1_MouseDown()
{
    m_dragging = true;
}

void FileListDrag::ListView1_ItemClick()
{
    const int selected = m_list.selectedPosition();
    // selectedPosition is 1-based, so position 3 is model row 2; with no selection nothing is
    // carried.
    m_dragged = selected > 0 ? QPersistentModelIndex(m_list.index(selected - 1, 0)) : QPersistentModelIndex();
}

int FileListDrag::draggedPosition() const
{
    // A persistent index follows its entry through inserts and removals and
    // turns invalid when the entry goes or the list is reset.
    return m_dragged.isValid() ? m_dragged.row() + 1 : 0;
}

int FileListDrag::ListView1_MouseMove(int hoveredPosition, int yInList, int listHeight)
{
    if (!m_dragging)
        return 0;
    const int dragged = draggedPosition();
    if (hoveredPosition < 1 || hoveredPosition > m_list.count() || dragged == 0)
        return 0;
    const QString carried = m_list.item(dragged);
    const QString hovered = m_list.item(hoveredPosition);
    // Hovering over the carried entry, or over one with the same text, makes no step.
    if (carried == hovered)
        return 0;

    m_list.setItemText(dragged, hovered);
    m_list.setItemText(hoveredPosition, carried);
    m_list.select(hoveredPosition);
    // The carried text now sits at the hovered position, so that row is the one carried next.
    m_dragged = QPersistentModelIndex(m_list.index(hoveredPosition - 1, 0));

    // With EdgeBand 16, a y of 10 over position 5 asks for position 4 to be scrolled into view;
    // over position 1 there is no entry above, so 0.
    if (yInList < EdgeBand)
        return hoveredPosition - 1 > 0 ? hoveredPosition - 1 : 0;
    if (yInList >= listHeight - EdgeBand)
        return m_list.count() >= hoveredPosition + 1 ? hoveredPosition + 1 : 0;
    return 0;
}

void FileListDrag::ListView1_MouseUp()
{
    m_dragging = false;
}
