#pragma once

#include "BenchStats.h"

#include <QString>
#include <QStringList>

class SoundServer;

// What the listener hears at the seams and after a command, recorded at the
// benchmark's own sound server (a null sink and parec); the real player and
// sequencer play through pulsesink.
namespace SeamFigures {

struct Seams
{
    int seams = 0;
    // Digital silence at each seam (both channels exactly 0), milliseconds.
    Samples silenceMs;
    // Energy above 6 kHz in a window over each cut (every seam, the first
    // cut in and the last cut out) over that of the steady tone, in dB.
    Samples clickDb;
};

// Plays seams + 1 one-second sections of the tone files, in order.
Seams seams(const SoundServer &server, const QStringList &toneFiles, int seams);

struct Commands
{
    // From the command to the first sound at the sound server, milliseconds.
    Samples next;
    Samples previous;
    Samples start;
    // paplay of a WAV file, from its start to its first sound.
    Samples paplay;
};

// silentFile plays before Next and Previous; toneFile follows; toneWav is
// what paplay plays.
Commands commands(const SoundServer &server, const QString &silentFile, const QString &toneFile,
                  const QString &toneWav, int runs);

}
