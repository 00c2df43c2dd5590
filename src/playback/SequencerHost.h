#pragma once

#include "PlayMode.h"

#include <QString>

// What the sequencer needs of whoever runs it: the options it reads at each
// turn, the section timer, and where a started section is told.
class SequencerHost
{
public:
    virtual ~SequencerHost() = default;

    virtual PlayMode playMode() const = 0;
    // The seconds box exactly as typed.
    virtual QString secondsText() const = 0;
    // Starts the 100 ms section timer that calls tmrTimer_Timer.
    virtual void enableSectionTimer() = 0;
    // A section of this file has just started. followsSeam: the section
    // before it ran out by itself (no command moved on).
    virtual void onSectionStarted(const QString &path, bool followsSeam) = 0;
};
