#pragma once

#include "commands/RunState.h"

#include <QString>

// The transport buttons' captions as designed; the keys in brackets are the
// X11 hot keys, and HotKeyCaptions puts the desktop's own in their place.
namespace ButtonCaptions {
inline constexpr const char *Start = "Start Playing (Ctrl+Shift+X)";
inline constexpr const char *Stop = "Stop Playing (Ctrl+Shift+X)";
inline constexpr const char *Pause = "Pause (Ctrl+Shift+C)";
inline constexpr const char *Resume = "Resume (Ctrl+Shift+C)";
inline constexpr const char *Previous = "Previous MP3 (Ctrl+Shift+Z)";
inline constexpr const char *Next = "Next MP3 (Ctrl+Shift+B)";

// The start button offers a start only while stopped; the pause button a
// resume only while paused.
inline QString startStop(RunState state)
{
    return QLatin1String(state == RunState::Stopped ? Start : Stop);
}

inline QString pauseResume(RunState state)
{
    return QLatin1String(state == RunState::Paused ? Resume : Pause);
}
}
