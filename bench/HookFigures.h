#pragma once

#include "BenchStats.h"

#include <QString>

// The hook on songs of known structure (SongMaker), as MP3s made once into
// the data folder: how often its starts fall inside a chorus, against a
// uniformly drawn start and the loudest ten seconds, and what the analysis
// costs.
namespace HookFigures {

struct Figures
{
    int songs = 0;
    int quietChoruses = 0;
    int found = 0;
    int starts = 0;
    int startsInChorus = 0;
    // One occurrence drawn at random per song: the share of songs' draws
    // inside a chorus, as an expectation over the draw (a song without a
    // hook counts with its uniform start).
    double drawnInChorus = 0.0;
    // The baselines on the same songs, for a section of SectionSeconds.
    double uniformInChorus = 0.0;
    double loudestInChorus = 0.0;
    // Processor time (every thread of the process) per minute of audio.
    Samples cpuPerMinute;
    Samples decodeCpuPerMinute;
    Samples cpuFourMinutes; // scaled to a 4-minute file
    double minutes = 0.0;
    QString failures;
};

constexpr double SectionSeconds = 10.0;

// Makes the songs that are missing in folder (lame), then analyses each.
Figures measure(const QString &folder, int songs);

}
