#include "formats/FrameSearch.h"

namespace {

// Enough to home in on a frame in any file: each guess by the bytes per
// sample lands far closer than halfway.
constexpr int MostGuesses = 40;
// A walk that runs on longer than this has lost its way.
constexpr int MostSteps = 100000;

}

namespace FrameSearch {

FramePlace frameHolding(FileWindow &file, const FrameReader &reader, FramePlace lower, FramePlace upper, qint64 target,
                        qint64 walkSamples)
{
    if (!lower.found() || target < lower.sample || target >= upper.sample || upper.offset <= lower.offset)
        return {};
    bool halve = false;
    for (int guess = 0; guess < MostGuesses && upper.sample - lower.sample > walkSamples; ++guess) {
        const double bytesPerSample = double(upper.offset - lower.offset) / double(upper.sample - lower.sample);
        // A little before the target, so the frame found there tends to lie
        // before it and the walk from it is short.
        qint64 at = halve ? lower.offset + (upper.offset - lower.offset) / 2
                          : lower.offset + qint64(double(target - lower.sample - walkSamples / 2) * bytesPerSample);
        at = qBound(lower.offset + 1, at, upper.offset - 1);
        const FramePlace found = reader.firstFrom(file, at, upper.offset);
        if (!found.found() || found.sample <= lower.sample || found.sample >= upper.sample) {
            // Nothing begins between the guess and the frame after: halve
            // the span once, then walk.
            if (halve)
                break;
            halve = true;
            continue;
        }
        halve = false;
        if (found.sample <= target)
            lower = found;
        else
            upper = found;
    }
    FramePlace at = lower;
    for (int step = 0; step < MostSteps; ++step) {
        const FramePlace following = reader.next(file, at);
        if (!following.found())
            return {};
        if (following.sample > target)
            return at;
        at = following;
    }
    return {};
}

}
