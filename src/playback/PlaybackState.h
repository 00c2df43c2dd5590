#pragma once

#include <QtGlobal>

// The window's playback state, shared by the sequencer, the transport
// commands and the file-list click.
struct PlaybackState
{
    // A run of sections was started and not stopped; true while paused.
    bool IsPlaying = false;
    // In-order mode plays the current item again instead of moving on. A run
    // begins holding, so the first in-order start plays the first item.
    bool HoldCurrentItem = true;
    // File-list position to play next; 0 for none.
    qint32 PendingItem = 0;
    // Whole seconds at which the current section ends.
    qint32 SectionEnd = 0;
};
