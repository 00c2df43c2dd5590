#pragma once

#include <QTimer>
#include <QWidget>
#include <QtTest>

// A control of a window by its designer name, as a user's tool finds it.
template <typename T = QWidget> T *control(const QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// The window's pointer as the user sees it, in the design's numbers: 0 the
// plain arrow, 99 the hand over a button, 11 the hourglass of list work.
inline int pointerKind(const QWidget &window)
{
    if (!window.testAttribute(Qt::WA_SetCursor))
        return 0;
    switch (window.cursor().shape()) {
    case Qt::WaitCursor:
        return 11;
    case Qt::BitmapCursor:
        return 99;
    default:
        return 0;
    }
}

// The window's Timer1, which arms the hot keys at its first tick.
inline QTimer *timer1(const QWidget &window)
{
    return control<QTimer>(window, "Timer1");
}
