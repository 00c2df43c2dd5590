#pragma once

#include "BenchStats.h"

#include <QString>

// What random order in rounds costs with a play list of `files` files.
namespace RoundFigures {

// One draw of the next file, mid-round (half the files heard), at a round's
// start (none heard) and between rounds (all heard), in milliseconds; and
// marking the file heard (its first item found in the play list, the round's
// vectors updated), the store aside.
struct Draws
{
    Samples midRound;
    Samples roundStart;
    Samples betweenRounds;
    Samples mark;
};
Draws draws(int files, int runs);

// The write of one section into the listening store (its own file in
// `folder`, on disk), half a round of `files` already in it, 20 ms apart:
// time until the call returned, bytes the writing thread handed to write()
// for it (median and largest), what the process wrote over all sections
// with the log's checkpoints (mean a section), and the log's growth for one
// section into an emptied log.
struct Write
{
    Samples ms;
    double medianBytes = 0.0;
    double largestBytes = 0.0;
    double meanBytes = 0.0;
    qint64 logGrowth = 0;
    int sections = 0;
    int overOneMs = 0;
};
Write storeWrite(const QString &folder, int files, int sections);

// Heap the round adds for a play list of `files` (half heard, read from the
// store), in bytes, once made, and with a full history of the run beside it;
// and at a round's start (none heard).
struct Memory
{
    double round = 0.0;
    double withHistory = 0.0;
    double roundStart = 0.0;
};
Memory memory(const QString &folder, int files);

// The round made again after a rebuild of the play list, half heard, its
// heard files read from the store: the window thread's cost at each rebuild.
Samples afterRebuild(const QString &folder, int files, int runs);

// A listening store at `path` holding the given files as heard this round.
bool writeRound(const QString &path, const QStringList &heard);

}
