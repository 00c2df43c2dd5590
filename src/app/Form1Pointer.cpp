#include "Form1.h"
#include "SkimSession.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>

namespace {

// A move that a child ignored travels on to its parent; only a move over the
// widget's own area counts for it, so labels and the slider change nothing.
bool overOwnArea(QWidget *w, QEvent *event)
{
    return w->childAt(static_cast<QMouseEvent *>(event)->position().toPoint()) == nullptr;
}

}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView3 && event->type() == QEvent::KeyPress)
        m_session.folderListKey(static_cast<QKeyEvent *>(event)->key());
    if (watched == ListView3->viewport() && event->type() == QEvent::MouseButtonDblClick)
        m_session.removeSelectedFolder();
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()
        && overOwnArea(static_cast<QWidget *>(watched), event)) {
        if (qobject_cast<QPushButton *>(watched))
            hoverOverButton();
        else
            hoverOverPlain();
    }
    if (addingEvent(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    if (overOwnArea(this, event))
        hoverOverPlain();
    QWidget::mouseMoveEvent(event);
}

// The hourglass of long list work is never replaced by hovering.
void Form1::hoverOverButton()
{
    if (!m_pointer.isBusy())
        m_pointer.setKind(PointerState::Custom);
}

void Form1::hoverOverPlain()
{
    if (!m_pointer.isBusy())
        m_pointer.setKind(PointerState::Default);
}

void Form1::applyPointer(int kind)
{
    switch (kind) {
    case PointerState::Hourglass:
        setCursor(Qt::WaitCursor);
        break;
    case PointerState::Custom:
        if (m_handCursor)
            setCursor(*m_handCursor);
        else
            unsetCursor();
        break;
    default:
        unsetCursor();
        break;
    }
}
