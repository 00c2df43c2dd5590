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
    // Dips inside the sections, beyond the seams: the output ran dry.
    int dropouts = 0;
    double recordedSeconds = 0.0;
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

struct StallSearch
{
    int sequences = 0;
    int edits = 0;
    int sections = 0;
    // The longest time the heard position stood still while the run
    // played, seconds, and the edits that came before it.
    double longestStillSeconds = 0.0;
    QStringList before;
    // The player then: its file, position, whether it loaded.
    QString stillState;
};

// Skims the files in 0.25-s sections ("0") while the seconds text is edited
// through "0", "abc", "2.5", "99999" and "5" in a random order, sequences
// times, an edit every editMs; the boxes answer at once.
StallSearch searchStalls(const QStringList &files, int sequences, int editMs, quint32 seed);

}
