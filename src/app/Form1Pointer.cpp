#include "app/Form1.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        if (qobject_cast<QPushButton *>(watched))
            hoverOverButton();
        else
            hoverOverPlain();
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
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
