#pragma once

#include <QStringList>

// Many sections in a row on the real player and sequencer, as fast as they
// can go: one-second sections of the files in random order, into a fake
// output that takes frames as fast as they come, so each section ends as
// soon as it has been decoded and the next one follows by itself.
namespace SectionSoak {

struct Figures
{
    int sections = 0;    // sections started after the warm-up
    double heapBefore = 0.0; // bytes in use on the heap after the warm-up
    double heapHalfway = 0.0;
    double heapAfter = 0.0;
    int threadsBefore = 0;
    int threadsAfter = 0;
    double seconds = 0.0;
};

// Plays warmUp sections, measures, plays `sections` more and measures again.
// Figures with sections < the number asked when the run stalled.
Figures run(const QStringList &files, int warmUp, int sections);

}
