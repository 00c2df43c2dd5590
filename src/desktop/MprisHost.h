#pragma once

#include <QString>

// What the media-player interface on the session bus needs of the window.
// The commands are the buttons' own handlers.
class MprisHost
{
public:
    enum class Status { Stopped, Playing, Paused };

    virtual ~MprisHost() = default;

    // As the two toggle buttons' captions show it.
    virtual Status status() const = 0;
    // The file last loaded into the player; empty before the first section.
    virtual QString currentFile() const = 0;
    // Seconds, of the current file.
    virtual double duration() const = 0;
    virtual double position() const = 0;

    // The volume slider, 0 to 100. Setting it runs the slider's own change.
    virtual int volumeLevel() const = 0;
    virtual void setVolumeLevel(int level) = 0;

    // False while a message box or a chooser is open: calls are then dropped,
    // as a hot key is.
    virtual bool acceptsCalls() const = 0;

    virtual void startOrStop() = 0; // "Start Playing" / "Stop Playing"
    virtual void pauseOrResume() = 0; // "Pause" / "Resume"
    virtual void previous() = 0; // "Previous MP3"
    virtual void next() = 0; // "Next MP3"
    virtual void raise() = 0;
    // The same shutdown as the close box.
    virtual void quit() = 0;
};
