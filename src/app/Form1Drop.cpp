#include "Form1.h"
#include "Lifecycle.h"
#include "Lists.h"
#include "SkimSession.h"

#include "CursorFile.h"
#include "WaylandSession.h"
#include "drop/DroppedPaths.h"
#include "drop/FileListDrag.h"
#include "drop/ListDrops.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTreeView>
#include <QtMath>
#include <utility>

namespace {

// Files are only ever read: a drop is taken as a copy, so no drag source
// deletes what it offered. A drag that cannot be a copy is refused.
bool takeAsCopy(QDropEvent *event)
{
    if (!OffersFiles(event->mimeData()) || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}

bool Form1::addingEvent(QObject *watched, QEvent *event)
{
    const bool onFileList = watched == ListView1->viewport();
    if (!onFileList && watched != ListView3->viewport())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        takeAsCopy(static_cast<QDragMoveEvent *>(event));
        return true;
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop:
        if (onFileList)
            ListView1_OLEDragDrop(static_cast<QDropEvent *>(event));
        else
            ListView3_OLEDragDrop(static_cast<QDropEvent *>(event));
        return true;
    default:
        break;
    }
    if (!onFileList)
        return false;
    switch (event->type()) {
    // The second press of a double-click is a press as well.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Qt reports a click only on an entry; one below the last entry is
        // a click on the list all the same. A double-click is one click.
        m_pressBelowEntries = event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && !ListView1->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).isValid();
        m_fileListDrag->ListView1_MouseDown();
        // A drag changes the order at every step; it is saved once, at the end.
        m_session.lifecycle().holdListSaves(m_fileListDrag->isDragging());
        return false;
    case QEvent::MouseMove:
        return ListView1_MouseMove(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        ListView1_MouseUp();
        if (std::exchange(m_pressBelowEntries, false)
            && !ListView1->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).isValid())
            ListView1_Click();
        return false;
    default:
        return false;
    }
}

void Form1::ListView1_OLEDragDrop(QDropEvent *event)
{
    if (takeAsCopy(event))
        m_lists.dropOnFileList(DroppedPaths(event->mimeData()));
}

void Form1::ListView3_OLEDragDrop(QDropEvent *event)
{
    if (takeAsCopy(event))
        m_lists.dropOnFolderList(DroppedPaths(event->mimeData()));
}

// Qt reports the pressed entry once it is selected, before any move.
void Form1::ListView1_ItemClick()
{
    // Read at every item click; without a readable file the pointer stays.
    try {
        ListView1->viewport()->setCursor(loadCursorFile(m_session.programFolder() + QStringLiteral("/drag.ico")));
    } catch (...) {
    }
    m_fileListDrag->ListView1_ItemClick();
}

bool Form1::ListView1_MouseMove(QMouseEvent *event)
{
    if (!m_fileListDrag->isDragging())
        return false;
    const QPoint at = event->position().toPoint();
    const QModelIndex hovered = ListView1->indexAt(at);
    // Near the list's own edges, wherever the window stands.
    const int scroll = m_fileListDrag->ListView1_MouseMove(hovered.isValid() ? hovered.row() + 1 : 0, at.y(),
                                                           ListView1->viewport()->height());
    if (scroll > 0)
        ListView1->scrollTo(m_lists.fileList().index(scroll - 1, 0), QAbstractItemView::EnsureVisible);
    // The view's own drag-selection would move the selection as well.
    return true;
}

void Form1::ListView1_MouseUp()
{
    m_fileListDrag->ListView1_MouseUp();
    ListView1->viewport()->setCursor(Qt::ArrowCursor);
    m_session.lifecycle().holdListSaves(false);
}
