#pragma once

#include <QGuiApplication>

// A native Wayland window: the compositor keeps the window's place on the
// screen and the keyboard focus to itself.
inline bool onNativeWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
