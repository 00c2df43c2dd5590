#pragma once

#include <QtGlobal>
#include <cmath>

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

// Linear amplitude for a volume in hundredths of a decibel: none at -10000.
inline double amplitudeOfVolume(int hundredthsOfDecibel)
{
    if (hundredthsOfDecibel <= -10000)
        return 0.0;
    return std::pow(10.0, qMin(hundredthsOfDecibel, 0) / 2000.0);
}
