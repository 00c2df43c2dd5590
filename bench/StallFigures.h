#pragma once

#include "BenchStats.h"

#include <QString>

// How long the window's thread keeps a 10 ms timer waiting while the player
// meets a file whose reads hang (a FUSE share that stopped answering, through
// the tests' stallfs) and the run moves on past it.
namespace StallFigures {

struct Answers
{
    // Lateness of each tick, milliseconds.
    Samples whileHung;
    // The same with nothing playing, for the machine's own jitter.
    Samples idle;
};

// mp3: a file to serve behind the share and play next to it.
Answers answers(const QString &mp3, int seconds);

}
