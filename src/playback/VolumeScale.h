#pragma once

// The volume slider's level (0 to 100) as the player's Volume in hundredths of
// a decibel: silence at 0, full at 100, and 10 × level − 1000 between.
inline int volumeOfLevel(int level)
{
    if (level <= 0)
        return -10000;
    if (level >= 100)
        return 0;
    return 10 * level - 1000;
}
