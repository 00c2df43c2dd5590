#pragma once

#include <QString>

// What the sequencer needs of the window.
class SequencerHost
{
public:
    enum class PlayMode { Random, InOrder, Neither };

    virtual ~SequencerHost() = default;

    // "Play randomly" selected: Random; "Play in order": InOrder.
    virtual PlayMode playMode() const = 0;
    // The seconds box exactly as typed.
    virtual QString secondsText() const = 0;
    // Starts the 100 ms section timer that calls tmrTimer_Timer.
    virtual void enableSectionTimer() = 0;
    // Marks the playing file in the file list, when it stands there.
    virtual void GoToItem(const QString &path) = 0;
};
