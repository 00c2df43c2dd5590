#pragma once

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
