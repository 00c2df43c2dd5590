#include "Form1.h"
#include "Lists.h"
#include "SkimSession.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <utility>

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
    // Enter presses a focused button, as Space does.
    if (event->type() == QEvent::KeyPress && qobject_cast<QPushButton *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
            static_cast<QPushButton *>(watched)->click();
            return true;
        }
    }
    if (watched == ListView3 && event->type() == QEvent::KeyPress)
        ListView3_KeyDown(static_cast<QKeyEvent *>(event)->key());
    if (watched == ListView3->viewport() && event->type() == QEvent::MouseButtonDblClick)
        ListView3_DblClick();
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

void Form1::hoverOverButton()
{
    if (!std::exchange(m_overButton, true))
        applyPointer();
}

void Form1::hoverOverPlain()
{
    if (std::exchange(m_overButton, false))
        applyPointer();
}

// The hourglass of long list work is never replaced by hovering; once the
// work is over the pointer is the plain one until it moves again.
void Form1::applyPointer()
{
    if (m_lists.isBusy())
        setCursor(Qt::WaitCursor);
    else if (m_overButton && m_handCursor)
        setCursor(*m_handCursor);
    else
        unsetCursor();
}
